#pragma once

#include <QWidget>
#include <QWindow>

namespace zp {

// Turns one hint of a top-level window (frameless, stay on top, its buttons) on or off on the
// native window it already has, which the platform changes in place. QWidget::setWindowFlag
// would make a new native window, one that neither the window manager nor Qt takes for the
// active window, so the keys would stop reaching it.
inline void setWindowHint(QWidget &window, Qt::WindowType hint, bool on)
{
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(hint, on);
    if (flags == window.windowFlags())
        return;
    QWindow *native = window.windowHandle();
    if (!window.isWindow() || !window.testAttribute(Qt::WA_WState_Created) || !native) {
        // Nothing native yet, so nothing to make again: the flags apply when it is made.
        window.setWindowFlags(flags);
        return;
    }
    window.overrideWindowFlags(flags);
    native->setFlags(flags);
}

// Activates the top-level window and gives it the keyboard focus. On an X server without a window
// manager Qt's request carries the time of the last event it saw, which the server ignores once
// the candidate has typed into another program since; the program then sets the focus itself.
void giveWindowFocus(QWidget &window);

} // namespace zp
