/*
 * Paints one translucent rounded box that holds a place in a layout, with a fixed height and a
 * width that is either fixed or left to the layout.
 */
#include "kit/widgets/skeleton_block.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>

namespace zp {

SkeletonBlock::SkeletonBlock(std::optional<int> width, int height, int radius, QWidget *parent)
    : QWidget(parent), m_width(width), m_height(height), m_radius(radius)
{
    setFixedHeight(height);
    if (width) {
        setFixedWidth(*width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

// Without a width the hint is 0 wide; the Expanding policy is what makes the block fill its row.
QSize SkeletonBlock::sizeHint() const
{
    return {m_width.value_or(0), m_height};
}

void SkeletonBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painting::roundedBox(p, rect(), m_radius, withAlpha(Palette::raised, 0.7), std::nullopt);
}

} // namespace zp
