/*
 * Empties layouts and swaps the widgets in layouts and stacks. A widget that goes is first
 * detached, then hidden, because it lives on until the event loop handles deleteLater() and would
 * otherwise stay visible.
 */
#include "kit/widgets/clear_layout.h"

#include <QLayout>
#include <QStackedWidget>
#include <QWidget>

namespace zp {

void clearLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt() hands the item over, so it is freed here. A nested layout is its own item, so
        // this deletes the emptied inner layout too; a widget's item does not take the widget with
        // it.
        delete item;
    }
}

namespace detail {
void removeAndDeleteLater(QLayout *layout, QWidget *widget)
{
    if (!widget)
        return;
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}
} // namespace detail

void replaceInLayout(QLayout *layout, QWidget *&current, QWidget *next)
{
    // Without this check the same widget would be scheduled for deletion and then added again.
    if (current == next)
        return;
    detail::removeAndDeleteLater(layout, current);
    current = next;
    if (next)
        layout->addWidget(next);
}

// `next` must be a widget other than `current`, and not null: it is added without a check, and
// `current` is deleted at the end.
void replaceInStack(QStackedWidget *stack, QWidget *&current, QWidget *next)
{
    stack->addWidget(next);
    stack->setCurrentWidget(next);
    if (current) {
        stack->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = next;
}

} // namespace zp
