#include "kit/widgets/tab_order.h"

#include <QList>
#include <QWidget>

namespace zp {

namespace {

bool isTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && !w->isWindow();
}

// The stops of `part` in the order the focus chain holds them now. The walk ends once every stop
// inside the part was met, so it costs the part, not the whole window around it.
QList<QWidget *> stopsOf(QWidget *part)
{
    QList<QWidget *> stops;
    if (isTabStop(part))
        stops.append(part);
    // Widgets of a child window (a menu) are in that window's chain, not this one.
    const QWidget *window = part->window();
    qsizetype left = 0;
    for (const QWidget *w : part->findChildren<QWidget *>()) {
        if (isTabStop(w) && w->window() == window)
            ++left;
    }
    for (QWidget *w = part->nextInFocusChain(); left > 0 && w && w != part;
         w = w->nextInFocusChain()) {
        if (isTabStop(w) && part->isAncestorOf(w)) {
            stops.append(w);
            --left;
        }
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
