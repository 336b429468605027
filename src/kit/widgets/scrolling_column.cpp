/*
 * Builds nested layouts that keep a width-limited column centred in a scroll area, and returns the
 * owner's layout, the content widget and the column for the caller to fill.
 */
#include "kit/widgets/scrolling_column.h"

#include "kit/keyboard_scroll.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

ScrollingColumn addScrollingColumn(QWidget *owner, int maxWidth, int spacing,
                                   Qt::Alignment alignment)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *area = new KeyboardScrollArea(owner);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    outer->addWidget(area, 1);
    auto *page = new QWidget(area);
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 20, 24, 24);
    auto *content = new QWidget(page);
    content->setMaximumWidth(maxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    pageRow->addStretch(1);
    // With no horizontal alignment, 1020 px inside the margins give a column limited to 600 its
    // full 600 and each side 210; a limit of 2000 leaves it about 1000 and the sides 10 each.
    pageRow->addWidget(content, 100, alignment);
    pageRow->addStretch(1);
    area->setChild(page);
    return {outer, content, column};
}

} // namespace zp
