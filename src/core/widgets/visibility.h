#pragma once

#include <QWidget>

namespace zp {

// Hides `widget` when `shown` is false and shows it again only if this is what hid it, so that
// a section that has nothing to show takes no space, and a widget not yet placed in a page
// never pops up as a window of its own.
inline void showWhen(QWidget *widget, bool shown)
{
    static const char *const kHiddenEmpty = "zpHiddenEmpty";
    if (!shown) {
        if (!widget->isHidden()) {
            widget->setProperty(kHiddenEmpty, true);
            widget->hide();
        }
        return;
    }
    if (widget->property(kHiddenEmpty).toBool()) {
        widget->setProperty(kHiddenEmpty, false);
        widget->show();
    }
}

} // namespace zp
