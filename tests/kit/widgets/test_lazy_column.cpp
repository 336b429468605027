#include "kit/theme.h"
#include "kit/widgets/lazy_column.h"
#include "ui_kit.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {

// A card of a fixed height with one button, so Tab has a stop in it.
class Card final : public QWidget {
public:
    Card(qint64 key, int height, QWidget *parent) : QWidget(parent), m_height(height)
    {
        setObjectName(QStringLiteral("card-%1").arg(key));
        auto *button = new QPushButton(QStringLiteral("Open %1").arg(key), this);
        button->setObjectName(QStringLiteral("open-%1").arg(key));
        button->setFocusPolicy(Qt::TabFocus);
        (new QVBoxLayout(this))->addWidget(button);
    }
    QSize sizeHint() const override { return {200, m_height}; }

private:
    int m_height;
};

QList<qint64> keysUpTo(int n)
{
    QList<qint64> keys;
    for (int i = 1; i <= n; ++i)
        keys.append(i);
    return keys;
}

// A 400 x 300 view over the column, as a page would hold it.
struct Page {
    QScrollArea area;
    LazyColumn *column = nullptr;
    int made = 0;

    explicit Page(int cardHeight = 100)
    {
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        column = new LazyColumn(
            10,
            [this, cardHeight](qint64 key, QWidget *parent) {
                ++made;
                return new Card(key, cardHeight, parent);
            },
            page);
        layout->addWidget(column);
        layout->addStretch(1);
        area.setWidget(page);
        area.resize(400, 300);
    }
    bool show()
    {
        area.show();
        QApplication::setActiveWindow(&area);
        return QTest::qWaitForWindowActive(&area);
    }
    QWidget *shownCard(qint64 key) const
    {
        QWidget *card = column->cardOf(key);
        return card && card->isVisible() ? card : nullptr;
    }
};

} // namespace

class TestLazyColumn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void makesOnlyWhatIsNearTheView()
    {
        Page page;
        page.column->setKeys(keysUpTo(10000));
        QVERIFY(page.show());
        // Every card in view, then a view's worth above and below: at most 3 x 300 / 110 + 1.
        QTRY_VERIFY(page.shownCard(3));
        QVERIFY(test::waitUntilLaidOut(&page.area));
        QVERIFY(page.made >= 3 && page.made <= 10);
        // The whole list's height, from the cards measured.
        QCOMPARE(page.column->height(), 10000 * 100 + 9999 * 10);
        QScrollBar *bar = page.area.verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY(page.shownCard(10000));
        QVERIFY(!page.shownCard(1));
        QVERIFY(page.made <= 20);
        QCOMPARE(page.shownCard(10000)->geometry(),
                 QRect(0, 9999 * 110, page.column->width(), 100));
    }

    void keysChangeWithoutRemaking()
    {
        Page page;
        page.column->setKeys(keysUpTo(50));
        QVERIFY(page.show());
        QTRY_VERIFY(page.shownCard(2));
        QPointer<QWidget> second = page.column->cardOf(2);
        const int made = page.made;
        // A filter: the same cards, other places; the ones left out are hidden, not made again.
        page.column->setKeys({2, 1});
        QCOMPARE(page.column->cardOf(2), second.data());
        QCOMPARE(second->y(), 0);
        QCOMPARE(page.shownCard(1)->y(), 110);
        QVERIFY(!page.shownCard(3));
        QCOMPARE(page.made, made);
        QTRY_COMPARE(page.column->height(), 210);
        // Cleared: made again on the next placing.
        page.column->clear();
        QVERIFY(second.isNull() || second->isHidden());
        QTRY_VERIFY(page.shownCard(2));
        QVERIFY(page.column->cardOf(2) != second.data());
    }

    void tabFollowsTheColumn()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("Before"), &window);
        before->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(before);
        auto *column = new LazyColumn(
            0, [](qint64 key, QWidget *parent) { return new Card(key, 40, parent); }, &window);
        layout->addWidget(column);
        auto *after = new QPushButton(QStringLiteral("After"), &window);
        after->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(after);
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Made after the buttons, in an order of their own.
        column->setKeys({3, 1, 2});
        QTRY_VERIFY(column->cardOf(2) && column->cardOf(2)->isVisible());
        before->setFocus(Qt::TabFocusReason);
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{QStringLiteral("open-3"), QStringLiteral("open-1"),
                                     QStringLiteral("open-2"), QString()}));
        QCOMPARE(QApplication::focusWidget(), after);
    }
};

QTEST_MAIN(TestLazyColumn)
#include "test_lazy_column.moc"
