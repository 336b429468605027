#pragma once

#include <QPoint>

class QMenu;
class QWidget;

namespace zp {

// Opens `menu` with its top left at `at` (in `face`'s coordinates), never narrower than the face
// it drops from: a list narrower than its face looks cut off.
void popUpFrom(QMenu *menu, QWidget *face, QPoint at);

} // namespace zp
