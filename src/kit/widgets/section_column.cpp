/*
 * Builds a scroll area that fills the page and, inside it, a width-limited box whose column is
 * returned for the caller to add parts to.
 */
#include "kit/widgets/section_column.h"

#include "kit/keyboard_scroll.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

SectionColumn addSectionColumn(QWidget *page, const QString &scrollKey, int maxWidth)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new KeyboardScrollArea(page);
    scroll->setObjectName(scrollKey);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 32);
    auto *box = new QWidget(content);
    box->setMaximumWidth(maxWidth);
    // Expanding lets the box grow past its size hint up to `maxWidth`.
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes the width first; what it leaves is shared by the sides.
    centre->addStretch(0);
    // With 1000 px inside the margins and a limit of 700, the box gets 700 and each side 150. The
    // alignment is vertical only, so the width limit still holds.
    centre->addWidget(box, 1, Qt::AlignTop);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll->setChild(content);
    return {box, column};
}

} // namespace zp
