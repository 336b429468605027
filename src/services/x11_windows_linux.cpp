#include "services/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zp::x11 {

namespace {

// The default Xlib handler ends the program on any error; a window that is gone is no reason.
int errorCount = 0;
int countError(Display *, XErrorEvent *)
{
    ++errorCount;
    return 0;
}

// One short-lived connection, with errors counted rather than fatal.
class Connection {
public:
    Connection() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display) {
            errorCount = 0;
            m_previous = XSetErrorHandler(&countError);
        }
    }
    ~Connection()
    {
        if (m_display) {
            XSync(m_display, False);
            XSetErrorHandler(m_previous);
            XCloseDisplay(m_display);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    [[nodiscard]] Display *get() const { return m_display; }
    // Everything sent so far was carried out without an error.
    [[nodiscard]] bool clean() const
    {
        XSync(m_display, False);
        return errorCount == 0;
    }

private:
    Display *m_display;
    XErrorHandler m_previous = nullptr;
};

bool hasClass(Display *display, Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

// The window the window manager knows for `window`: its highest ancestor below the root that
// names its class, else the root's child it lies in. None when it does not exist.
Window topLevel(Display *display, Window window)
{
    Window current = window;
    Window named = None;
    Window lastBelowRoot = None;
    for (int depth = 0; depth < 64 && current != None; ++depth) {
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (hasClass(display, current))
            named = current;
        lastBelowRoot = current;
        if (parent == root || parent == None)
            break;
        current = parent;
    }
    return named != None ? named : lastBelowRoot;
}

} // namespace

bool windowExists(std::uint64_t window)
{
    Connection c;
    if (!c.get() || window == 0)
        return false;
    XWindowAttributes attributes{};
    const Status ok = XGetWindowAttributes(c.get(), Window(window), &attributes);
    return ok != 0 && c.clean();
}

bool place(std::uint64_t window, const Rect &rect)
{
    Connection c;
    if (!c.get() || window == 0 || rect.width <= 0 || rect.height <= 0)
        return false;
    const Window top = topLevel(c.get(), Window(window));
    if (top == None)
        return false;
    XMoveResizeWindow(c.get(), top, rect.x, rect.y, unsigned(rect.width), unsigned(rect.height));
    XMapWindow(c.get(), top);
    return c.clean();
}

bool raise(std::uint64_t window)
{
    Connection c;
    if (!c.get() || window == 0)
        return false;
    const Window top = topLevel(c.get(), Window(window));
    if (top == None)
        return false;
    XRaiseWindow(c.get(), top);
    XWindowAttributes attributes{};
    // Focus can only go to a window that is shown.
    if (XGetWindowAttributes(c.get(), top, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(c.get(), top, RevertToParent, CurrentTime);
    return c.clean();
}

bool windowManagerRunning()
{
    Connection c;
    if (!c.get())
        return false;
    const Atom check = XInternAtom(c.get(), "_NET_SUPPORTING_WM_CHECK", False);
    // The root names the manager's window, and that window names itself.
    const auto named = [&](Window owner) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        Window found = None;
        if (XGetWindowProperty(c.get(), owner, check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (type == XA_WINDOW && format == 32 && count == 1)
                found = Window(*reinterpret_cast<unsigned long *>(data));
            XFree(data);
        }
        return found;
    };
    const Window manager = named(DefaultRootWindow(c.get()));
    return manager != None && named(manager) == manager && c.clean();
}

bool geometry(std::uint64_t window, Rect *out)
{
    Connection c;
    if (!c.get() || window == 0 || !out)
        return false;
    const Window top = topLevel(c.get(), Window(window));
    if (top == None)
        return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(c.get(), top, &attributes))
        return false;
    Window child = None;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(c.get(), top, attributes.root, 0, 0, &x, &y, &child);
    *out = Rect{x, y, attributes.width, attributes.height};
    return c.clean();
}

} // namespace zp::x11
