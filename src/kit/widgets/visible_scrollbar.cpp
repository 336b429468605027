/*
 * Creates at most one helper per scroll area, which turns every range change of the vertical bar
 * into a dynamic property that style sheets can select on.
 */
#include "kit/widgets/visible_scrollbar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace zp {

VisibleScrollbar *VisibleScrollbar::attach(QAbstractScrollArea *area)
{
    if (auto *existing = area->findChild<VisibleScrollbar *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new VisibleScrollbar(area);
}

VisibleScrollbar::VisibleScrollbar(QAbstractScrollArea *area) : QObject(area)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] { refresh(bar); });
    refresh(bar);
}

void VisibleScrollbar::refresh(QScrollBar *bar)
{
    // A bar with nothing to scroll keeps its place but shows no thumb.
    const bool scrollable = bar->maximum() > bar->minimum();
    // An unset property also reads as false, so isValid() lets the first call through even when
    // there is nothing to scroll.
    if (bar->property("scrollable").isValid() && bar->property("scrollable").toBool() == scrollable)
        return;
    bar->setProperty("scrollable", scrollable);
    // Qt does not re-evaluate property selectors when a dynamic property changes; unpolishing and
    // polishing again makes it do so.
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);
    bar->update();
}

} // namespace zp
