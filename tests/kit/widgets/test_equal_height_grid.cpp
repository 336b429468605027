/*
 * Pins down how the equal height grid turns a width and a list of tiles into columns, cell
 * rectangles and a total height. The column rule is tested first as a pure function, then through
 * real grids filled with tiles of known height, whose rows must be as tall as their tallest tile.
 * Most tests never show the grid: they ask heightForWidth and then call setGeometry on the layout
 * themselves. The scrolling test is the exception, since its page height is settled by a shown
 * scroll area.
 */
#include "kit/theme.h"
#include "kit/widgets/equal_height_grid.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {

// A tile whose natural height is given, so rows can be checked against their tallest tile.
class Tile final : public QWidget {
public:
    explicit Tile(int height) : m_height(height) {}
    // The height is what the tests read back. The width of 100 must not limit a cell: a single
    // tile in a 240 px grid is expected to fill all 240.
    QSize sizeHint() const override { return {100, m_height}; }

private:
    int m_height;
};

} // namespace

class TestEqualHeightGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // The rule is called with tile widths of 230 and 400, a gap of 16 and a limit of 4 columns.
    // Two tiles of 230 and one gap take exactly 476, so 475 drops to one column. At 1200 one
    // column would be wider than 400 and so would two of 592, so even a single child gets a third
    // of the row.
    void columnRule_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("children");
        QTest::addColumn<int>("columns");
        QTest::newRow("1200, one child: need 3") << 1200.0 << 1 << 3;
        QTest::newRow("1200, two children in three") << 1200.0 << 2 << 3;
        QTest::newRow("1200, three") << 1200.0 << 3 << 3;
        QTest::newRow("1200, five capped at four") << 1200.0 << 5 << 4;
        QTest::newRow("1000, eight: fit 4") << 1000.0 << 8 << 4;
        QTest::newRow("400: fit 1") << 400.0 << 4 << 1;
        QTest::newRow("240: one column") << 240.0 << 1 << 1;
        QTest::newRow("100: never below one") << 100.0 << 3 << 1;
        QTest::newRow("fit wins over need") << 500.0 << 1 << 2;              // fit 2, need 2
        QTest::newRow("2000, one child: fit caps need") << 2000.0 << 1 << 4; // need 5, max 4
        QTest::newRow("476 exact: two of 230") << 476.0 << 2 << 2;
        QTest::newRow("475: one short") << 475.0 << 2 << 1;
    }
    void columnRule()
    {
        QFETCH(qreal, width);
        QFETCH(int, children);
        QFETCH(int, columns);
        QCOMPARE(EqualHeightGridLayout::columnsFor(width, children, 230, 400, 16, 4), columns);
    }

    void cellGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<QList<QRect>>("cells");
        QTest::newRow("one child at 1200 is a third")
            << 1200 << QList<int>{50} << QList<QRect>{QRect(0, 0, 389, 50)};
        // Four columns leave (1200 - 3 * 16) / 4 = 288 for each. The first row is as tall as its
        // tallest tile, 70, so the second starts at 70 + 16 = 86 and takes only its own tile's 30.
        QTest::newRow("five at 1200: a second row with one tile")
            << 1200 << QList<int>{40, 70, 50, 60, 30}
            << QList<QRect>{QRect(0, 0, 288, 70), QRect(304, 0, 288, 70), QRect(608, 0, 288, 70),
                            QRect(912, 0, 288, 70), QRect(0, 86, 288, 30)};
        QTest::newRow("240 at full width")
            << 240 << QList<int>{44} << QList<QRect>{QRect(0, 0, 240, 44)};
        // Each cell is (1000 - 2 * 16) / 3 = 322.67 wide. The middle one runs from 338.67 to
        // 661.33, which rounds to 339 and 661, so it is 322 wide between two of 323.
        QTest::newRow("three at 1000 spread fractions")
            << 1000 << QList<int>{10, 10, 10}
            << QList<QRect>{QRect(0, 0, 323, 10), QRect(339, 0, 322, 10), QRect(677, 0, 323, 10)};
    }
    void cellGeometry()
    {
        QFETCH(int, width);
        QFETCH(QList<int>, heights);
        QFETCH(QList<QRect>, cells);
        EqualHeightGrid grid;
        for (int h : heights)
            grid.addWidget(new Tile(h));
        const int height = grid.heightForWidth(width);
        grid.resize(width, height);
        grid.layout()->activate();
        // Places the tiles directly, since the grid is never shown and no resize event can be
        // counted on to do it.
        grid.layout()->setGeometry(QRect(0, 0, width, height));
        QCOMPARE(height, cells.last().bottom() + 1);
        for (int i = 0; i < cells.size(); ++i)
            QCOMPARE(grid.widgetAt(i)->geometry(), cells[i]);
    }

    void exactTileWidthIsAThird()
    {
        // (1200 - 2 * 16) / 3 = 389.33: the cell edges round from exact positions.
        const qreal cell = (1200 - 2 * 16) / 3.0;
        QVERIFY(qAbs(cell - 389.333) < 0.001);
        EqualHeightGrid grid;
        for (int i = 0; i < 3; ++i)
            grid.addWidget(new Tile(20));
        grid.layout()->setGeometry(QRect(0, 0, 1200, 20));
        // Adding up rounded widths would give 3 * 389 + 2 * 16 = 1199 and leave a pixel free at
        // the right; rounding each edge from its exact position ends at 1200.
        QCOMPARE(grid.widgetAt(2)->geometry().right() + 1, 1200);
        QCOMPARE(grid.widgetAt(1)->geometry().left(), qRound(cell + 16));
    }

    void emptyGridTakesNoSpace()
    {
        EqualHeightGrid grid;
        QCOMPARE(grid.sizeHint(), QSize(0, 0));
        QCOMPARE(grid.heightForWidth(800), 0);
    }

    void minimumSize_data()
    {
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<int>("minimumHeight");
        QTest::newRow("empty") << QList<int>{} << 0;
        QTest::newRow("one tile") << QList<int>{50} << 50;
        // Not the eight tiles stacked in one column: the height comes from heightForWidth.
        QTest::newRow("eight tiles: the tallest")
            << QList<int>{40, 70, 50, 60, 30, 40, 40, 40} << 70;
    }
    void minimumSize()
    {
        QFETCH(QList<int>, heights);
        QFETCH(int, minimumHeight);
        EqualHeightGrid grid;
        for (int h : heights) {
            auto *tile = new Tile(h);
            // Tile gives no minimum size hint, so without an explicit minimum the layout would
            // have no height to report.
            tile->setMinimumHeight(h);
            grid.addWidget(tile);
        }
        // The minimum width is 0 for any number of tiles, so a parent may make the grid as narrow
        // as it likes and the columns adapt.
        QCOMPARE(grid.layout()->minimumSize(), QSize(0, minimumHeight));
    }

    // A scrolling page ends at the grid's last row: no blank space below it at any width.
    void pageEndsAtTheLastRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<int>("pageHeight");
        // 8 tiles of 100: four columns make 2 rows (216), two make 4 (448), one makes 8 (912).
        QTest::newRow("1000 wide: two rows") << 1000 << 150 << 216;
        QTest::newRow("500 wide: four rows") << 500 << 150 << 448;
        QTest::newRow("300 wide: one column") << 300 << 150 << 912;
        QTest::newRow("taller view than the grid") << 1000 << 600 << 600;
    }
    void pageEndsAtTheLastRow()
    {
        QFETCH(int, width);
        QFETCH(int, viewHeight);
        QFETCH(int, pageHeight);
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        // With both bars off and no frame, the viewport is exactly as wide as the area, so the
        // column count follows from the row's width. The vertical bar still keeps its range, which
        // is read below.
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *grid = new EqualHeightGrid;
        for (int i = 0; i < 8; ++i)
            grid->addWidget(new Tile(100));
        column->addWidget(grid);
        // Takes up the spare height when the view is taller than the grid: in the 600 px row the
        // grid needs 216 and the stretch gets the other 384.
        column->addStretch(1);
        area.setWidget(page);
        area.resize(width, viewHeight);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_COMPARE(page->height(), pageHeight);
        // What can be scrolled is exactly the part of the page outside the view: 216 - 150 = 66 in
        // the first row, and 0 when the page fills the view.
        QCOMPARE(area.verticalScrollBar()->maximum(), pageHeight - viewHeight);
    }

    void marginsCountInTheHeight()
    {
        EqualHeightGrid grid;
        auto *tile = new Tile(100);
        tile->setMinimumHeight(100);
        grid.addWidget(tile);
        grid.layout()->setContentsMargins(10, 5, 10, 7);
        // Top and bottom margins add to the tile: 5 + 100 + 7 = 112. The minimum width is likewise
        // just the side margins, 10 + 10.
        QCOMPARE(grid.heightForWidth(1000), 112);
        QCOMPARE(grid.layout()->minimumSize(), QSize(20, 112));
        grid.layout()->setGeometry(QRect(0, 0, 1000, 112));
        QCOMPARE(grid.widgetAt(0)->geometry().topLeft(), QPoint(10, 5));
    }

    void hiddenTilesTakeNoCell()
    {
        EqualHeightGrid grid;
        for (int h : {50, 90, 60})
            grid.addWidget(new Tile(h));
        grid.widgetAt(1)->hide();
        // Two tiles left: they share the row as two would, and the tall hidden one counts not.
        QCOMPARE(grid.heightForWidth(1000), 60);
        grid.layout()->setGeometry(QRect(0, 0, 1000, 60));
        // The third tile moves up into the second cell of three, at 339, and its height is the
        // larger of 50 and 60, with the hidden 90 ignored.
        QCOMPARE(grid.widgetAt(2)->geometry(), QRect(339, 0, 322, 60));
    }

    void wrappedTextGrowsTheRow()
    {
        EqualHeightGrid grid;
        auto *label =
            new QLabel(QStringLiteral("A description long enough to wrap onto several "
                                      "lines when the tile is narrow, and less when wide."));
        label->setWordWrap(true);
        grid.addWidget(label);
        grid.addWidget(new Tile(10));
        // At 476 the label gets 230 px, at 1200 about 389, so it needs more lines in the narrow
        // grid. This holds only if the row asks the label for its height at the cell's width
        // instead of using its size hint.
        QVERIFY(grid.heightForWidth(476) > grid.heightForWidth(1200));
    }
};

QTEST_MAIN(TestEqualHeightGrid)
#include "test_equal_height_grid.moc"
