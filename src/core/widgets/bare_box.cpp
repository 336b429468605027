#include "core/widgets/bare_box.h"

#include <QWidget>

namespace zp {

QWidget *bareBox(QBoxLayout::Direction direction, int spacing, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QBoxLayout(direction, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

} // namespace zp
