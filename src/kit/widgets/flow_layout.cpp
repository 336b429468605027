/*
 * Sets items side by side in runs and starts a new run when the next item does not fit. arrange()
 * serves both heightForWidth(), which measures, and setGeometry(), which places, so both wrap at
 * the same points. It first splits the visible items into runs, then goes through the runs,
 * aligning each one across the width and its items within its height. The setters and changes to
 * the item list call invalidate(), so that sizes are asked for again.
 */
#include "kit/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace zp {

FlowLayout::FlowLayout(QWidget *parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::setRunSpacing(int runSpacing)
{
    m_runSpacing = runSpacing;
    invalidate();
}

void FlowLayout::setRunAlignment(Qt::Alignment alignment)
{
    m_runAlignment = alignment;
    invalidate();
}

void FlowLayout::setFillsRuns(bool fill)
{
    m_fillsRuns = fill;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    // The zero height does no harm: arrange() reads only the position and width of the area.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // One run holding everything.
    int w = 0;
    int h = 0;
    int visible = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // Spacing is added from the second visible item on: widths 50, 60 and 70 with spacing 8
        // give 196.
        w += s.width() + (visible++ > 0 ? m_spacing : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize size(0, 0);
    for (QLayoutItem *item : m_items) {
        // Width and height are maximised separately, enough for the narrowest case of one item per
        // run.
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem *item;
        QSize size;
    };
    std::vector<std::vector<Placed>> runs(1);
    int runWidth = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // The minimum is applied last, so it wins over a smaller maximum.
        QSize s = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the area is cut down to it; the inner max covers an area narrower
        // than the margins.
        s.setWidth(std::min(s.width(), std::max(0, area.width())));
        const int needed = runs.back().empty() ? s.width() : runWidth + m_spacing + s.width();
        // With width 200, spacing 8 and items of 90, 90 and 60, the second needs 188 and stays,
        // while the third would need 256 and opens a new run. The check for an empty run keeps the
        // first item from leaving an empty run before it.
        if (!runs.back().empty() && needed > area.width()) {
            runs.emplace_back();
            runWidth = s.width();
        } else {
            runWidth = needed;
        }
        runs.back().push_back({item, s});
    }
    // The list starts with one empty run so that back() is valid. It is dropped when no item is
    // visible, which leaves only the margins as height and keeps run.size() - 1 below from
    // wrapping round.
    if (runs.back().empty())
        runs.pop_back();

    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    int y = area.top();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto &run = runs[r];
        int width = 0;
        int height = 0;
        for (const Placed &p : run) {
            width += p.size.width();
            height = std::max(height, p.size.height());
        }
        width += m_spacing * int(run.size() - 1);
        if (apply) {
            int x = area.left();
            // The layout's own alignment() shifts the whole run: centred, a run of 188 in an area
            // of 200 starts 6 px in.
            if (h & Qt::AlignHCenter)
                x += (area.width() - width) / 2;
            else if (h & Qt::AlignRight)
                x += area.width() - width;
            for (const Placed &p : run) {
                QSize size = p.size;
                // Items grow to the run's height but not past their own maximum. This comes before
                // the vertical alignment, which then places an item that stayed lower.
                if (m_fillsRuns)
                    size.setHeight(
                        std::max(size.height(), std::min(height, p.item->maximumSize().height())));
                int top = y;
                if (m_runAlignment & Qt::AlignVCenter)
                    top += (height - size.height()) / 2;
                else if (m_runAlignment & Qt::AlignBottom)
                    top += height - size.height();
                p.item->setGeometry(QRect(QPoint(x, top), size));
                x += size.width() + m_spacing;
            }
        }
        y += height + (r + 1 < runs.size() ? m_runSpacing : 0);
    }
    // y started below the top margin, so only the bottom one is still to be added.
    return y - rect.top() + contentsMargins().bottom();
}

} // namespace zp
