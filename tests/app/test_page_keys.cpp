// The page keys in the program, on every page of the window that scrolls: a freshly opened page,
// a button or a text field inside it holding the focus, and after a click on the page.

#include "app/auth_gate.h"
#include "app_fixture.h"
#include "features/shell/shell_state.h"
#include "kit/keyboard_scroll.h"
#include "kit/navigation/navigator.h"
#include "page_area.h"
#include "ui_kit.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

using namespace zp;

using namespace zp::test;

namespace {

enum class Opened { guestHome, dashboard, interview, discussion, explore, post };
enum class Holder { fresh, button, field, click };

// Space kept away from the control it reached, so a pressed button does nothing to the test.
class SpaceCatcher final : public QObject {
public:
    int caught = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent *>(event)->key() != Qt::Key_Space)
            return false;
        ++caught;
        return true;
    }
};

bool isField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) != nullptr;
}

// The first control Tab could reach in the visible part of the page, text fields left out.
QWidget *firstButton(KeyboardScrollArea *area)
{
    const QRect view(QPoint(0, 0), area->viewport()->size());
    for (QWidget *w : area->widget()->findChildren<QWidget *>()) {
        if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus) || isField(w) || !w->isEnabled())
            continue;
        const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        if (view.contains(at))
            return w;
    }
    return nullptr;
}

// A point of the page on no control (a label, a card's body or bare page), inside the view.
std::optional<QPoint> emptySpot(KeyboardScrollArea *area)
{
    QWidget *page = area->widget();
    for (int y = 4; y < area->viewport()->height(); y += 8) {
        for (int x = 4; x < page->width(); x += 16) {
            bool control = false;
            for (QWidget *w = page->childAt(QPoint(x, y)); w && w != page; w = w->parentWidget())
                control = control || w->focusPolicy() != Qt::NoFocus;
            if (!control)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(Opened)
Q_DECLARE_METATYPE(Holder)

class TestPageKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void cleanup()
    {
        m_app.reset();
        zp::Container::setRoot(nullptr);
        m_backend.reset();
    }

    void pageKeys_data();
    void pageKeys();

private:
    KeyboardScrollArea *open(Opened page);
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : m_app.get();
        QTest::keyClick(to, Qt::Key(k), mods);
    }
    // Waits for the scroll that a key started, and gives where it ended.
    int settled(KeyboardScrollArea *area)
    {
        if (!waitUntil(
                [area] { return area->targetOffset() == area->verticalScrollBar()->value(); }))
            return -1;
        return area->verticalScrollBar()->value();
    }

    std::unique_ptr<AppBackend> m_backend;
    std::unique_ptr<MavrelApp> m_app;
};

KeyboardScrollArea *TestPageKeys::open(Opened page)
{
    m_backend = std::make_unique<AppBackend>();
    if (page != Opened::guestHome)
        m_backend->storeSessionOf(dev::SeedStore::kCandidateId);
    m_app = std::make_unique<MavrelApp>(m_backend->c());
    m_app->resize(MavrelApp::kMinimumSize);
    m_app->show();
    QApplication::setActiveWindow(m_app.get());
    if (!QTest::qWaitForWindowActive(m_app.get()))
        return nullptr;
    const AuthGate::Shown want =
        page == Opened::guestHome ? AuthGate::Shown::guest : AuthGate::Shown::shell;
    if (!waitUntil([this, want] { return m_app->gate()->shown() == want; }))
        return nullptr;
    zp::Container &c = m_backend->c();
    const auto go = [&c](Section s) { c.read(shellProvider.notifier()).go(s); };
    switch (page) {
    case Opened::guestHome:
    case Opened::explore:
        if (page == Opened::explore)
            go(Section::explore);
        if (!waitForVisible(QStringLiteral("explore-search"), 10000, m_app.get()))
            return nullptr;
        break;
    case Opened::dashboard:
        if (!waitForVisible(QStringLiteral("dashboard-content"), 10000, m_app.get()))
            return nullptr;
        break;
    case Opened::interview:
        go(Section::interview);
        break;
    case Opened::discussion:
        go(Section::discussion);
        break;
    case Opened::post: {
        go(Section::explore);
        QWidget *view = nullptr;
        if (!waitUntil(
                [&] {
                    for (auto *b : m_app->findChildren<QWidget *>(
                             QRegularExpression(QStringLiteral("^explore-open-")))) {
                        if (b->isVisible() && textOf(b) == QLatin1String("View"))
                            view = b;
                    }
                    return view != nullptr;
                },
                10000))
            return nullptr;
        // Opened with the mouse, as a candidate does: the button takes the focus on the press.
        if (!click(view))
            return nullptr;
        if (!waitForVisible(QStringLiteral("post-detail"), 10000, m_app.get()))
            return nullptr;
        break;
    }
    }
    if (!waitUntil([this] { return !m_app->navigator()->isAnimating(); }, 10000) ||
        !waitUntilLaidOut(m_app.get(), 10000))
        return nullptr;
    KeyboardScrollArea *area = pageScrollArea(m_app.get());
    if (!area || !waitUntil([area] { return area->verticalScrollBar()->maximum() > 0; }))
        return nullptr;
    return area;
}

void TestPageKeys::pageKeys_data()
{
    QTest::addColumn<Opened>("page");
    QTest::addColumn<Holder>("holder");
    const QList<std::pair<const char *, Opened>> pages{
        {"guest home", Opened::guestHome}, {"dashboard", Opened::dashboard},
        {"interview", Opened::interview},  {"discussion", Opened::discussion},
        {"explore", Opened::explore},      {"post", Opened::post}};
    const QList<std::pair<const char *, Holder>> holders{{"fresh", Holder::fresh},
                                                         {"button", Holder::button},
                                                         {"field", Holder::field},
                                                         {"after a click", Holder::click}};
    for (const auto &[pageName, page] : pages) {
        for (const auto &[holderName, holder] : holders) {
            // Only the catalogue has a text field inside the page.
            const bool hasField = page == Opened::guestHome || page == Opened::explore;
            if (holder == Holder::field && !hasField)
                continue;
            QTest::addRow("%s, %s", pageName, holderName) << page << holder;
        }
    }
}

void TestPageKeys::pageKeys()
{
    QFETCH(Opened, page);
    QFETCH(Holder, holder);
    KeyboardScrollArea *area = open(page);
    QVERIFY2(area, "the page did not open, or does not scroll at the smallest window");
    QScrollBar *bar = area->verticalScrollBar();
    const int max = bar->maximum();
    const int pageStep = qRound(KeyboardScrollArea::kPageShare * area->viewport()->height());
    const QPointer<QWidget> shownPage = area;

    SpaceCatcher catcher;
    QWidget *spaceGoesTo = nullptr;
    switch (holder) {
    case Holder::fresh:
        // The page took the keys itself; no control of it or of the window around it has them.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(area));
        break;
    case Holder::button: {
        QWidget *button = firstButton(area);
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), button);
        button->installEventFilter(&catcher);
        spaceGoesTo = button;
        break;
    }
    case Holder::field: {
        QWidget *field = findVisible(QStringLiteral("explore-search"), m_app.get());
        QVERIFY(area->isAncestorOf(field));
        field->setFocus(Qt::MouseFocusReason);
        bar->setValue(std::min(max, 100));
        const int at = bar->value();
        for (int k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Space, Qt::Key_Home, Qt::Key_End}) {
            key(k);
            QCOMPARE(area->targetOffset(), at);
            QCOMPARE(QApplication::focusWidget(), field);
        }
        QCOMPARE(bar->value(), at);
        return;
    }
    case Holder::click: {
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        const std::optional<QPoint> spot = emptySpot(area);
        QVERIFY(spot);
        QTest::mouseClick(area->widget(), Qt::LeftButton, {}, *spot);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(area));
        break;
    }
    }

    key(Qt::Key_Down);
    QCOMPARE(settled(area), std::min(max, KeyboardScrollArea::kLinePx));
    key(Qt::Key_Up);
    QCOMPARE(settled(area), 0);
    key(Qt::Key_PageDown);
    QCOMPARE(settled(area), std::min(max, pageStep));
    key(Qt::Key_PageUp);
    QCOMPARE(settled(area), 0);
    key(Qt::Key_End);
    // The end as it is now: a card that came after the page opened may have moved it.
    QCOMPARE(settled(area), bar->maximum());
    key(Qt::Key_Home);
    QCOMPARE(settled(area), 0);

    key(Qt::Key_Space);
    if (spaceGoesTo) {
        // A focused button keeps its Space; the page stays put.
        QCOMPARE(catcher.caught, 1);
        QCOMPARE(settled(area), 0);
        return;
    }
    QCOMPARE(settled(area), std::min(max, pageStep));
    key(Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(settled(area), 0);
    // Space scrolled: it pressed nothing that leaves the page (the back pill of a post page).
    QVERIFY(shownPage && shownPage->isVisible());
}

QTEST_MAIN(TestPageKeys)
#include "test_page_keys.moc"
