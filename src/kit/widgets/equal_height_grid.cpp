/*
 * Arranges tiles in rows of equal columns, each row as high as its tallest tile. layoutIn() serves
 * both heightForWidth(), which measures, and setGeometry(), which places, so the two agree on
 * columns and row heights. The measured height is cached for one width until invalidate() drops
 * it, which is why adding or taking an item calls invalidate(). EqualHeightGrid wraps the layout
 * in a widget and, unlike the layout, also deletes the tiles when cleared.
 */
#include "kit/widgets/equal_height_grid.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zp {

EqualHeightGridLayout::EqualHeightGridLayout(qreal minTileWidth, qreal maxTileWidth, qreal gap,
                                             int maxColumns, QWidget *parent)
    : QLayout(parent), m_minTileWidth(minTileWidth), m_maxTileWidth(maxTileWidth), m_gap(gap),
      m_maxColumns(maxColumns)
{
    setContentsMargins(0, 0, 0, 0);
}

EqualHeightGridLayout::~EqualHeightGridLayout()
{
    // The layout owns its items and frees them here; the widgets in them belong to their parent
    // widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

int EqualHeightGridLayout::columnsFor(qreal width, int count, qreal minTileWidth,
                                      qreal maxTileWidth, qreal gap, int maxColumns)
{
    // A row of n columns has n - 1 gaps, so adding one gap to the width makes this a plain
    // division. With tiles of 230 to 400, gap 16 and width 1000, fit is floor(1016 / 246) = 4 and
    // need is ceil(1016 / 416) = 3. With a limit of 4 columns, one tile gets 3 columns and six
    // tiles get 4.
    const int fit = int(std::floor((width + gap) / (minTileWidth + gap)));
    const int need = int(std::ceil((width + gap) / (maxTileWidth + gap)));
    // The outer max gives one column even when the width is below a single tile's minimum, so
    // layoutIn() never divides by zero.
    return std::max(1, std::min(fit, std::min(maxColumns, std::max(need, count))));
}

int EqualHeightGridLayout::columnsFor(qreal width) const
{
    const auto shown = std::count_if(m_items.cbegin(), m_items.cend(),
                                     [](const QLayoutItem *item) { return !item->isEmpty(); });
    return columnsFor(width, int(shown), m_minTileWidth, m_maxTileWidth, m_gap, m_maxColumns);
}

void EqualHeightGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *EqualHeightGridLayout::itemAt(int index) const
{
    // value() returns null for an index out of range, which is how callers of a QLayout find the
    // end.
    return m_items.value(index);
}

QLayoutItem *EqualHeightGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize EqualHeightGridLayout::sizeHint() const
{
    if (m_items.isEmpty())
        return {0, 0};
    // Natural size: the tiles side by side at their largest width.
    const int columns = std::min<int>(int(m_items.size()), m_maxColumns);
    // Four tiles of at most 400 with gap 16 give 4 * 400 + 3 * 16 = 1648.
    const int width = int(std::ceil(columns * m_maxTileWidth + (columns - 1) * m_gap));
    return {width, heightForWidth(width)};
}

QSize EqualHeightGridLayout::minimumSize() const
{
    if (m_items.isEmpty())
        return {0, 0};
    // The real height follows the width (heightForWidth); a minimum that stacked every tile in
    // one column would stretch a scrolling page far below its last row.
    int height = 0;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            height = std::max(height, item->minimumSize().height());
    const QMargins m = contentsMargins();
    // The width asks for the margins alone, so the grid can be squeezed below minTileWidth; it
    // then falls back to one column.
    return {m.left() + m.right(), height + m.top() + m.bottom()};
}

int EqualHeightGridLayout::heightForWidth(int width) const
{
    // Asked many times per layout pass with the same width; every tile is measured once.
    if (width != m_cachedWidth) {
        const QMargins m = contentsMargins();
        // The margins come off the width here just as setGeometry() takes them off its rectangle,
        // so measuring and placing see the same width.
        m_cachedHeight =
            layoutIn(QRect(0, 0, std::max(0, width - m.left() - m.right()), 0), false) + m.top() +
            m.bottom();
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

void EqualHeightGridLayout::invalidate()
{
    // -1 marks the cache as empty. Without this a tile whose content changed would keep the old
    // height.
    m_cachedWidth = -1;
    QLayout::invalidate();
}

void EqualHeightGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    layoutIn(rect.marginsRemoved(contentsMargins()), true);
}

int EqualHeightGridLayout::layoutIn(const QRect &rect, bool apply) const
{
    // A hidden tile takes no cell.
    QList<QLayoutItem *> items;
    items.reserve(m_items.size());
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            items.append(item);
    const int n = int(items.size());
    if (n == 0)
        return 0;
    const int columns =
        columnsFor(rect.width(), n, m_minTileWidth, m_maxTileWidth, m_gap, m_maxColumns);
    // Width 1000 in 3 columns with gap 16 gives cells of 322.67. The left edges round to 0, 339
    // and 677, the right edges to 323, 661 and 1000, so the widths are 323, 322 and 323 and the
    // last cell ends exactly at the edge.
    const qreal cellWidth = (rect.width() - (columns - 1) * m_gap) / columns;
    // Edges are rounded from exact positions, so fractions never add up into a drift.
    const auto exactLeft = [&](int column) { return rect.left() + column * (cellWidth + m_gap); };
    const auto left = [&](int column) { return qRound(exactLeft(column)); };
    const auto right = [&](int column) { return qRound(exactLeft(column) + cellWidth); };
    int y = rect.top();
    for (int start = 0; start < n; start += columns) {
        const int end = std::min(n, start + columns);
        int rowHeight = 0;
        for (int i = start; i < end; ++i) {
            QLayoutItem *item = items[i];
            // Each tile is measured at the rounded width it will be given, so its text wraps the
            // same way once placed.
            const int w = right(i - start) - left(i - start);
            const int h =
                item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (int i = start; i < end; ++i) {
                const int l = left(i - start);
                items[i]->setGeometry(QRect(l, y, right(i - start) - l, rowHeight));
            }
        }
        y += rowHeight;
        // The gap goes between rows only, so the last row adds none to the height.
        if (end < n)
            y += qRound(m_gap);
    }
    return y - rect.top();
}

EqualHeightGrid::EqualHeightGrid(QWidget *parent) : EqualHeightGrid(230, 400, 16, 4, parent) {}

EqualHeightGrid::EqualHeightGrid(qreal minTileWidth, qreal maxTileWidth, qreal gap, int maxColumns,
                                 QWidget *parent)
    : QWidget(parent),
      m_layout(new EqualHeightGridLayout(minTileWidth, maxTileWidth, gap, maxColumns, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void EqualHeightGrid::addWidget(QWidget *child)
{
    m_layout->addWidget(child);
}

void EqualHeightGrid::clear()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // Tiles are deleted at once, not later, so this must not be called while handling a signal
        // from one of them.
        delete item->widget();
        delete item;
    }
}

QWidget *EqualHeightGrid::widgetAt(int index) const
{
    // Gives null past the end. The index counts hidden tiles too, although they take no cell.
    QLayoutItem *item = m_layout->itemAt(index);
    return item ? item->widget() : nullptr;
}

} // namespace zp
