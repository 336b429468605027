#include "x11_close.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zp::test {

namespace {

int errors = 0;
int countError(Display *, XErrorEvent *)
{
    ++errors;
    return 0;
}

// The highest ancestor below the root that names its class: the one the manager would close.
Window topLevel(Display *display, Window window)
{
    Window named = None;
    for (Window current = window; current != None;) {
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        XClassHint hint{};
        if (XGetClassHint(display, current, &hint)) {
            XFree(hint.res_name);
            XFree(hint.res_class);
            named = current;
        }
        current = (parent == root) ? None : parent;
    }
    return named;
}

} // namespace

bool askWindowToClose(std::uint64_t window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    errors = 0;
    const XErrorHandler previous = XSetErrorHandler(&countError);
    const Window top = topLevel(display, Window(window));
    bool sent = false;
    if (top != None) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = top;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        sent = XSendEvent(display, top, False, NoEventMask, &event) != 0;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return sent && errors == 0;
}

} // namespace zp::test
