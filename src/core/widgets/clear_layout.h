#pragma once

class QLayout;
class QStackedWidget;
class QWidget;

namespace zp {

// Empties a layout, nested layouts included. Widgets are hidden at once and deleted later: a
// child may be the one whose signal is being handled, and deleting it now is a use-after-free.
void clearLayout(QLayout *layout);

// Puts `next` in the layout in place of `current` (either may be null) and makes it current; the
// old widget goes as clearLayout's do.
void replaceInLayout(QLayout *layout, QWidget *&current, QWidget *next);

// The same for a stack's one page: `next` is shown before `current` leaves, so the stack is never
// seen empty.
void replaceInStack(QStackedWidget *stack, QWidget *&current, QWidget *next);

} // namespace zp
