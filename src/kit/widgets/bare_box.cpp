/*
 * Makes a widget that owns a margin-free box layout, using the QHBoxLayout and QVBoxLayout
 * subclasses for the two usual directions and a plain QBoxLayout for the reversed ones.
 */
#include "kit/widgets/bare_box.h"

#include <QWidget>

namespace zp {

QWidget *bareBox(QBoxLayout::Direction direction, int spacing, QWidget *parent)
{
    auto *box = new QWidget(parent);
    QBoxLayout *layout = nullptr;
    if (direction == QBoxLayout::LeftToRight)
        layout = new QHBoxLayout(box);
    else if (direction == QBoxLayout::TopToBottom)
        layout = new QVBoxLayout(box);
    else
        layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

} // namespace zp
