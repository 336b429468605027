#pragma once

class QLayout;
class QWidget;

namespace zp {

// Empties a layout, nested layouts included. Widgets are hidden at once and deleted later: a
// child may be the one whose signal is being handled, and deleting it now is a use-after-free.
void clearLayout(QLayout *layout);

// Puts `next` in the layout in place of `current` (either may be null) and makes it current; the
// old widget goes as clearLayout's do.
void replaceInLayout(QLayout *layout, QWidget *&current, QWidget *next);

} // namespace zp
