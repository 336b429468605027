#pragma once

class QLayout;
class QStackedWidget;
class QWidget;

namespace zp {

// Empties a layout, nested layouts included. Widgets are hidden at once and deleted later: a
// child may be the one whose signal is being handled, and deleting it now is a use-after-free.
void clearLayout(QLayout *layout);

namespace detail {
void removeAndDeleteLater(QLayout *layout, QWidget *widget);
} // namespace detail

// Takes `widget` (may be null) out of the layout, leaves it as clearLayout's do and clears the
// pointer, so that a new one can take its place.
template <typename W> void removeFromLayout(QLayout *layout, W *&widget)
{
    detail::removeAndDeleteLater(layout, widget);
    widget = nullptr;
}

// Puts `next` in the layout in place of `current` (either may be null) and makes it current; the
// old widget goes as clearLayout's do.
void replaceInLayout(QLayout *layout, QWidget *&current, QWidget *next);

// The same for a stack's one page: `next` is shown before `current` leaves, so the stack is never
// seen empty.
void replaceInStack(QStackedWidget *stack, QWidget *&current, QWidget *next);

} // namespace zp
