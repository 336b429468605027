#include "kit/keyboard_scroll.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {

// Keys that reach the page's host, i.e. that the area let through.
class KeySpy final : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->key(); }
};

struct Page {
    KeySpy window;
    KeyboardScrollArea *area = nullptr;
    QWidget *content = nullptr;
    QLineEdit *field = nullptr;
    AppButton *button = nullptr;
    int presses = 0;

    explicit Page(int contentHeight = 3000, bool withChild = true)
    {
        window.resize(420, 420);
        area = new KeyboardScrollArea(&window);
        area->setGeometry(0, 0, 400, 400);
        if (withChild) {
            content = new QWidget;
            content->setMinimumHeight(contentHeight);
            auto *col = new QVBoxLayout(content);
            field = new QLineEdit;
            button = new AppButton(QStringLiteral("Start"));
            button->setOnPressed([this] { ++presses; });
            col->addWidget(field);
            col->addWidget(button);
            col->addStretch();
            area->setChild(content);
        }
    }
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    [[nodiscard]] int offset() const { return area->verticalScrollBar()->value(); }
    [[nodiscard]] int viewport() const { return area->viewport()->height(); }
    void key(int k, Qt::KeyboardModifiers mods = {}, bool autoRepeat = false)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QKeyEvent press(QEvent::KeyPress, k, mods, QString(), autoRepeat);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, QString(), autoRepeat);
        QApplication::sendEvent(target, &release);
    }
    void settle() { QTRY_COMPARE(area->targetOffset(), offset()); }
};

} // namespace

class TestKeyboardScroll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void keyMap_data()
    {
        using I = KeyboardScrollArea::ScrollKeyIntent;
        using S = KeyboardScrollArea::Step;
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("needsFocus");
        const auto row = [](const char *name, int key, Qt::KeyboardModifiers mods,
                            std::optional<I> intent) {
            QTest::newRow(name) << key << int(mods) << intent.has_value()
                                << int(intent ? intent->step : S::line)
                                << (intent ? intent->direction : 0)
                                << (intent && intent->needsFocus);
        };
        row("down", Qt::Key_Down, {}, I{S::line, 1, false});
        row("up", Qt::Key_Up, {}, I{S::line, -1, false});
        row("page down", Qt::Key_PageDown, {}, I{S::page, 1, false});
        row("page up", Qt::Key_PageUp, {}, I{S::page, -1, false});
        row("space", Qt::Key_Space, {}, I{S::page, 1, true});
        row("shift space", Qt::Key_Space, Qt::ShiftModifier, I{S::page, -1, true});
        row("home", Qt::Key_Home, {}, I{S::edge, -1, false});
        row("end", Qt::Key_End, {}, I{S::edge, 1, false});
        row("keypad down", Qt::Key_Down, Qt::KeypadModifier, I{S::line, 1, false});
        row("ctrl down", Qt::Key_Down, Qt::ControlModifier, std::nullopt);
        row("alt page down", Qt::Key_PageDown, Qt::AltModifier, std::nullopt);
        row("meta space", Qt::Key_Space, Qt::MetaModifier, std::nullopt);
        row("shift down", Qt::Key_Down, Qt::ShiftModifier, std::nullopt);
        row("shift end", Qt::Key_End, Qt::ShiftModifier, std::nullopt);
        row("letter", Qt::Key_J, {}, std::nullopt);
    }
    void keyMap()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, mapped);
        QFETCH(int, step);
        QFETCH(int, direction);
        QFETCH(bool, needsFocus);
        const auto intent = KeyboardScrollArea::intentFor(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(intent.has_value(), mapped);
        if (intent) {
            QCOMPARE(int(intent->step), step);
            QCOMPARE(intent->direction, direction);
            QCOMPARE(intent->needsFocus, needsFocus);
        }
    }

    void freshPageScrolls()
    {
        Page page;
        QVERIFY(page.show());
        QCOMPARE(QApplication::focusWidget(), page.area); // autofocus on first show
        page.key(Qt::Key_Down);
        QTRY_COMPARE(page.offset(), 64);
        page.key(Qt::Key_PageDown);
        QTRY_COMPARE(page.offset(), 64 + qRound(0.85 * page.viewport()));
        page.key(Qt::Key_Space, Qt::ShiftModifier);
        QTRY_COMPARE(page.offset(), 64);
        page.key(Qt::Key_Space);
        QTRY_COMPARE(page.offset(), 64 + qRound(0.85 * page.viewport()));
        page.key(Qt::Key_End);
        QTRY_COMPARE(page.offset(), page.area->verticalScrollBar()->maximum());
        page.key(Qt::Key_Home);
        QTRY_COMPARE(page.offset(), 0);
        QVERIFY(page.window.keys.isEmpty()); // every key was consumed
    }

    void focusDecidesWhoGetsTheKey_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("presses");
        QTest::newRow("field keeps down") << "field" << int(Qt::Key_Down) << false << 0;
        QTest::newRow("field keeps space") << "field" << int(Qt::Key_Space) << false << 0;
        QTest::newRow("field keeps end") << "field" << int(Qt::Key_End) << false << 0;
        QTest::newRow("field keeps home") << "field" << int(Qt::Key_Home) << false << 0;
        QTest::newRow("button: down scrolls") << "button" << int(Qt::Key_Down) << true << 0;
        QTest::newRow("button: page down scrolls")
            << "button" << int(Qt::Key_PageDown) << true << 0;
        QTest::newRow("button: space presses") << "button" << int(Qt::Key_Space) << false << 1;
        QTest::newRow("area: space scrolls") << "area" << int(Qt::Key_Space) << true << 0;
    }
    void focusDecidesWhoGetsTheKey()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, scrolls);
        QFETCH(int, presses);
        Page page;
        QVERIFY(page.show());
        page.area->verticalScrollBar()->setValue(200);
        QWidget *target = focus == QLatin1String("field")    ? static_cast<QWidget *>(page.field)
                          : focus == QLatin1String("button") ? static_cast<QWidget *>(page.button)
                                                             : static_cast<QWidget *>(page.area);
        // The field and button sit at the top; bring them back into view but start mid-page.
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        page.area->verticalScrollBar()->setValue(200);
        if (key == Qt::Key_Space && focus == QLatin1String("button")) {
            QTest::keyClick(page.button, Qt::Key_Space);
        } else {
            page.key(key);
        }
        if (scrolls)
            QTRY_VERIFY(page.offset() != 200);
        else
            QCOMPARE(page.area->targetOffset(), 200);
        QCOMPARE(page.presses, presses);
    }

    void pageDownNearTheEndStopsAtTheEnd()
    {
        Page page;
        QVERIFY(page.show());
        QScrollBar *bar = page.area->verticalScrollBar();
        bar->setValue(bar->maximum() - 100);
        page.key(Qt::Key_PageDown);
        QTRY_COMPARE(page.offset(), bar->maximum());
    }

    void heldKeyRepeatsUntilTheEnd()
    {
        Page page(700);
        QVERIFY(page.show());
        QScrollBar *bar = page.area->verticalScrollBar();
        const int max = bar->maximum();
        QVERIFY(max > 64 * 3 && max < 64 * 10);
        for (int i = 0; i < 12; ++i) {
            page.key(Qt::Key_Down, {}, i > 0);
            page.settle();
        }
        QCOMPARE(page.offset(), max);
    }

    void stepsDuringAnimationStartFromThePresentOffset()
    {
        Page page;
        QVERIFY(page.show());
        page.key(Qt::Key_Down);
        page.key(Qt::Key_Down);
        // The second step started from wherever the first had got to, not from 64.
        QVERIFY(page.area->targetOffset() <= 128);
        page.settle();
        QVERIFY(page.offset() >= 64 && page.offset() <= 128);
    }

    void shortContentConsumesKeys()
    {
        Page page(100);
        QVERIFY(page.show());
        QCOMPARE(page.area->verticalScrollBar()->maximum(), 0);
        page.key(Qt::Key_PageDown);
        page.key(Qt::Key_End);
        QCOMPARE(page.offset(), 0);
        QVERIFY(page.window.keys.isEmpty());
    }

    void withoutChildKeysPassThrough()
    {
        Page page(0, false);
        QVERIFY(page.show());
        page.area->setFocus();
        page.key(Qt::Key_Down);
        page.key(Qt::Key_Space);
        QCOMPARE(page.window.keys, (QList<int>{Qt::Key_Down, Qt::Key_Space}));
    }

    void modifiedKeysPassThrough()
    {
        Page page;
        QVERIFY(page.show());
        page.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(page.offset(), 0);
        QCOMPARE(page.window.keys, QList<int>{Qt::Key_Down});
    }

    void pressClaimsFocusOnlyWhenFree()
    {
        Page page;
        QVERIFY(page.show());
        page.field->setFocus();
        QTest::mouseClick(page.content, Qt::LeftButton, {}, QPoint(200, 300));
        QCOMPARE(QApplication::focusWidget(), page.field); // a text field keeps it
        page.field->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QTest::mouseClick(page.content, Qt::LeftButton, {}, QPoint(200, 300));
        QCOMPARE(QApplication::focusWidget(), page.area);
        QVERIFY(!(page.area->focusPolicy() & Qt::TabFocus));
    }

    void openDialogKeepsItsFocus()
    {
        QWidget owner;
        owner.resize(300, 300);
        owner.show();
        QDialog dialog(&owner);
        auto *edit = new QLineEdit(&dialog);
        dialog.setModal(true);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        auto *area = new KeyboardScrollArea(&owner);
        area->setChild(new QWidget);
        area->show();
        QCOMPARE(QApplication::focusWidget(), edit);
    }
};

QTEST_MAIN(TestKeyboardScroll)
#include "test_keyboard_scroll.moc"
