#pragma once

#include <QLayout>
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

// setVisible, except that a widget shown inside a parent not on screen is not laid out yet: Qt
// would lay it out at the placeholder size of a widget never shown, and the parent's showing
// lays it out again at its real size.
inline void setShown(QWidget &widget, bool shown)
{
    QLayout *layout = widget.layout();
    const QWidget *parent = widget.parentWidget();
    if (!shown || !widget.isHidden() || !parent || parent->isVisible() || !layout ||
        !layout->isEnabled()) {
        widget.setVisible(shown);
        return;
    }
    layout->setEnabled(false);
    widget.setVisible(true);
    layout->setEnabled(true);
}

} // namespace zp
