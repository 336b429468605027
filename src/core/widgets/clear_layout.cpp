#include "core/widgets/clear_layout.h"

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
        delete item;
    }
}

void replaceInLayout(QLayout *layout, QWidget *&current, QWidget *next)
{
    if (current == next)
        return;
    if (current) {
        layout->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = next;
    if (next)
        layout->addWidget(next);
}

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
