#include "core/widgets/tab_order.h"

#include <QList>
#include <QWidget>

namespace zp {

namespace {

bool isTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->isWindow();
}

// The stops of `part` in the order the focus chain holds them now.
QList<QWidget *> stopsOf(QWidget *part)
{
    QList<QWidget *> stops;
    if (isTabStop(part))
        stops.append(part);
    for (QWidget *w = part->nextInFocusChain(); w && w != part; w = w->nextInFocusChain()) {
        if (part->isAncestorOf(w) && isTabStop(w))
            stops.append(w);
    }
    return stops;
}

} // namespace

QWidget *tabStopBefore(QWidget *place)
{
    for (QWidget *w = place->previousInFocusChain(); w && w != place;
         w = w->previousInFocusChain()) {
        if (w->window() != place->window())
            return nullptr;
        if (!place->isAncestorOf(w) && isTabStop(w))
            return w;
    }
    return nullptr;
}

QWidget *lastTabStopOf(QWidget *subtree)
{
    const QList<QWidget *> stops = stopsOf(subtree);
    return stops.isEmpty() ? nullptr : stops.constLast();
}

void tabAfter(QWidget *anchor, QWidget *part)
{
    if (!anchor)
        return;
    for (QWidget *stop : stopsOf(part)) {
        QWidget::setTabOrder(anchor, stop);
        anchor = stop;
    }
}

} // namespace zp
