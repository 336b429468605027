/*
 * Opens a menu below or over a widget without blocking; the minimum width is set first because
 * popup() sizes the menu as it opens.
 */
#include "kit/widgets/face_menu.h"

#include <QMenu>
#include <QWidget>

namespace zp {

void popUpFrom(QMenu *menu, QWidget *face, QPoint at)
{
    menu->setMinimumWidth(face->width());
    menu->popup(face->mapToGlobal(at));
}

} // namespace zp
