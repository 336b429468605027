// The column of a section page: the page scrolls under its key, the column keeps to its maximum
// width in the middle of a wide section and fills a narrow one inside the margins, its parts sit
// 16 apart from the top, and a long page scrolls down to its bottom margin.
#include "kit/keyboard_scroll.h"
#include "kit/theme.h"
#include "kit/widgets/section_column.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {

// A part of a fixed height that takes any width.
class Part final : public QWidget {
public:
    Part(int height, QWidget *parent) : QWidget(parent), m_height(height)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {100, m_height}; }

private:
    int m_height;
};

struct SectionPage {
    QWidget page;
    SectionColumn section;
    KeyboardScrollArea *scroll = nullptr;
    QList<QWidget *> parts;

    SectionPage(QSize size, const QList<int> &heights)
    {
        page.resize(size);
        section = addSectionColumn(&page, QStringLiteral("test-scroll"), 1000);
        for (const int height : heights) {
            parts << new Part(height, section.box);
            section.column->addWidget(parts.last());
        }
        section.column->addStretch(1);
        scroll = page.findChild<KeyboardScrollArea *>(QStringLiteral("test-scroll"));
    }
    // The box in the scrolled content's coordinates.
    [[nodiscard]] QRect boxInContent() const
    {
        return QRect(section.box->mapTo(scroll->widget(), QPoint(0, 0)), section.box->size());
    }
};

} // namespace

class TestSectionColumn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void columnPlacement_data()
    {
        QTest::addColumn<int>("viewportWidth");
        QTest::addColumn<QRect>("box");
        // Parts of 60 and 40, 16 apart: 116 high from the top margin of 24.
        QTest::newRow("wide: its maximum, in the middle") << 1400 << QRect(200, 24, 1000, 116);
        QTest::newRow("the maximum and both margins") << 1048 << QRect(24, 24, 1000, 116);
        QTest::newRow("an odd width left over") << 1249 << QRect(125, 24, 1000, 116);
        QTest::newRow("narrow: fills inside the margins") << 600 << QRect(24, 24, 552, 116);
    }
    void columnPlacement()
    {
        QFETCH(int, viewportWidth);
        QFETCH(QRect, box);
        SectionPage s(QSize(viewportWidth, 700), {60, 40});
        QVERIFY(s.scroll);
        QCOMPARE(s.scroll->parentWidget(), &s.page);
        s.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.page));
        // The scroll bar keeps its width beside the viewport, where the column is laid out.
        s.page.resize(viewportWidth + s.page.width() - s.scroll->viewport()->width(), 700);
        QTRY_COMPARE(s.scroll->viewport()->width(), viewportWidth);
        QTRY_COMPARE(s.boxInContent(), box);
        QCOMPARE(s.scroll->geometry(), s.page.rect());
        QCOMPARE(s.parts.at(0)->geometry(), QRect(0, 0, box.width(), 60));
        QCOMPARE(s.parts.at(1)->geometry(), QRect(0, 76, box.width(), 40));
    }

    // The content is the column and both margins high, so the last part scrolls into view with
    // 32 under it.
    void longPageScrollsToItsBottomMargin()
    {
        SectionPage s(QSize(1400, 600), {400, 400, 400});
        s.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.page));
        const int contentHeight = 24 + 3 * 400 + 2 * 16 + 32;
        QTRY_COMPARE(s.scroll->widget()->height(), contentHeight);
        QCOMPARE(s.scroll->verticalScrollBar()->maximum(),
                 contentHeight - s.scroll->viewport()->height());
        s.scroll->verticalScrollBar()->setValue(s.scroll->verticalScrollBar()->maximum());
        const QWidget *last = s.parts.last();
        const QPoint lastInViewport = last->mapTo(s.scroll->viewport(), QPoint(0, 0));
        QCOMPARE(lastInViewport.y() + last->height(), s.scroll->viewport()->height() - 32);
    }
};

QTEST_MAIN(TestSectionColumn)
#include "test_section_column.moc"
