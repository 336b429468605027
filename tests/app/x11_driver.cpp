/*
 * Finds a window on an X server and drives it with made-up input, through plain Xlib calls and
 * three XTest functions looked up at run time. The connection, the function pointers and the
 * current window are kept together in one Impl; the window comes from a title search or from a
 * known id. Geometry is read afresh from the server for each click or grab, so a window that has
 * moved is still hit. Check isOpen() before anything else: methods such as click() use the display
 * and the pointers unchecked.
 */
#include "x11_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <vector>

using namespace zp;

namespace {
// XTest from the runtime library (its development headers are not needed for three calls).
using FakeKey = int (*)(Display *, unsigned int, Bool, unsigned long);
using FakeButton = int (*)(Display *, unsigned int, Bool, unsigned long);
using FakeMotion = int (*)(Display *, int, int, int, unsigned long);
struct XTest {
    FakeKey key = nullptr;
    FakeButton button = nullptr;
    FakeMotion motion = nullptr;
};
// A library or symbol that cannot be loaded leaves null pointers, which make isOpen() report
// false. The handle is never closed, which keeps the pointers valid.
XTest loadXTest()
{
    XTest x;
    if (void *lib = dlopen("libXtst.so.6", RTLD_NOW)) {
        x.key = reinterpret_cast<FakeKey>(dlsym(lib, "XTestFakeKeyEvent"));
        x.button = reinterpret_cast<FakeButton>(dlsym(lib, "XTestFakeButtonEvent"));
        x.motion = reinterpret_cast<FakeMotion>(dlsym(lib, "XTestFakeMotionEvent"));
    }
    return x;
}
} // namespace

struct X11Driver::Impl {
    Display *display = nullptr;
    XTest xtest = loadXTest();
    Window window = 0;

    ~Impl()
    {
        if (display)
            XCloseDisplay(display);
    }

    QString titleOf(Window w) const
    {
        char *name = nullptr;
        if (XFetchName(display, w, &name) && name) {
            QString title = QString::fromUtf8(name);
            XFree(name);
            return title;
        }
        return {};
    }

    // Walks the tree depth first: a window's own title is compared before those of its
    // descendants, and the first exact match wins. With the depth of 2 that findWindow() passes,
    // three levels below the root are looked at. A window that is not viewable is skipped with
    // everything below it, as nothing inside an unmapped parent can be viewable.
    bool search(Window root, const QString &title, int depth)
    {
        Window rootOut = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, root, &rootOut, &parent, &children, &count))
            return false;
        std::vector<Window> list(children, children + count);
        if (children)
            XFree(children);
        for (Window w : list) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, w, &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            if (titleOf(w) == title) {
                window = w;
                return true;
            }
            if (depth > 0 && search(w, title, depth - 1))
                return true;
        }
        return false;
    }

    void sendKey(unsigned int keycode, bool press)
    {
        xtest.key(display, keycode, press ? True : False, CurrentTime);
        XSync(display, False);
    }
};

X11Driver::X11Driver(const QString &displayName) : d(std::make_unique<Impl>())
{
    const QByteArray name = displayName.toLocal8Bit();
    d->display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
}

X11Driver::~X11Driver() = default;

bool X11Driver::isOpen() const
{
    return d->display && d->xtest.key && d->xtest.button && d->xtest.motion;
}

bool X11Driver::findWindow(const QString &title)
{
    // Cleared first, so that a failed search leaves no window selected and geometry() gives an
    // empty rectangle, not that of the previous window.
    d->window = 0;
    return d->search(DefaultRootWindow(d->display), title, 2);
}

void X11Driver::useWindow(unsigned long window)
{
    d->window = Window(window);
}

namespace {

// The windows of a root window property of type WINDOW, in its order.
std::vector<Window> windowsOf(Display *display, Window owner, const char *name)
{
    std::vector<Window> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, owner, XInternAtom(display, name, False), 0, 1 << 16, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32) {
            // Xlib hands out format 32 items as C longs, which are 64 bits wide on common 64-bit
            // Unix systems, so the data must not be read as 32-bit integers.
            const auto *windows = reinterpret_cast<const unsigned long *>(data);
            out.assign(windows, windows + count);
        }
        XFree(data);
    }
    return out;
}

} // namespace

QString X11Driver::windowManager() const
{
    // The window manager names itself on a window of its own, which names itself back.
    const Window root = DefaultRootWindow(d->display);
    const std::vector<Window> check = windowsOf(d->display, root, "_NET_SUPPORTING_WM_CHECK");
    // Exactly one window has to be listed, and its own property has to hold that same window;
    // anything else counts as no window manager.
    if (check.size() != 1 || windowsOf(d->display, check[0], "_NET_SUPPORTING_WM_CHECK") != check)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QString name;
    if (XGetWindowProperty(d->display, check[0], XInternAtom(d->display, "_NET_WM_NAME", False), 0,
                           256, False, XInternAtom(d->display, "UTF8_STRING", False), &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    return name.isEmpty() ? QStringLiteral("unnamed") : name;
}

// Climbs from the window towards the root and returns the place of the first window on the way
// that is listed. With a list of {10, 20} and a handle 21 inside 20, the first pass finds nothing
// and the second returns 1.
int X11Driver::stackingIndex(unsigned long window) const
{
    const std::vector<Window> stacking =
        windowsOf(d->display, DefaultRootWindow(d->display), "_NET_CLIENT_LIST_STACKING");
    // An editor's handle may be an inner window of the client the window manager lists.
    for (Window current = Window(window); current != None;) {
        for (std::size_t i = 0; i < stacking.size(); ++i) {
            if (stacking[i] == current)
                return int(i);
        }
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d->display, current, &root, &parent, &children, &count))
            return -1;
        if (children)
            XFree(children);
        current = parent == root ? None : parent;
    }
    return -1;
}

void X11Driver::close()
{
    // This is only a request, which the program handles as it likes, so the window may still exist
    // on return. With no event mask the server delivers it to the client that created the window.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = d->window;
    event.xclient.message_type = XInternAtom(d->display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d->display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d->display, d->window, False, NoEventMask, &event);
    XSync(d->display, False);
}

void X11Driver::focus()
{
    // What a window manager does for the window it activates.
    XSetInputFocus(d->display, d->window, RevertToParent, CurrentTime);
    XFlush(d->display);
}

QRect X11Driver::geometry() const
{
    XWindowAttributes a;
    if (!d->window || !XGetWindowAttributes(d->display, d->window, &a))
        return {};
    Window child = 0;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to root coordinates.
    XTranslateCoordinates(d->display, d->window, DefaultRootWindow(d->display), 0, 0, &x, &y,
                          &child);
    return QRect(x, y, a.width, a.height);
}

QImage X11Driver::grab() const
{
    const QRect g = geometry();
    if (g.isEmpty())
        return {};
    // From the root window, so that pop-ups over the window are in the picture too.
    XImage *image = XGetImage(d->display, DefaultRootWindow(d->display), g.x(), g.y(),
                              unsigned(g.width()), unsigned(g.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(g.width(), g.height(), QImage::Format_RGB32);
    for (int y = 0; y < g.height(); ++y) {
        // Format_RGB32 expects 0xFF in the top byte, so a pixel 0x336699 is stored as 0xFF336699.
        for (int x = 0; x < g.width(); ++x)
            out.setPixel(x, y, QRgb(XGetPixel(image, x, y) | 0xFF000000u));
    }
    XDestroyImage(image);
    return out;
}

void X11Driver::click(QPoint pos)
{
    const QRect g = geometry();
    // Screen -1 means the one the pointer is on. The sync makes the server handle the move before
    // the button goes down.
    d->xtest.motion(d->display, -1, g.x() + pos.x(), g.y() + pos.y(), CurrentTime);
    XSync(d->display, False);
    d->xtest.button(d->display, Button1, True, CurrentTime);
    d->xtest.button(d->display, Button1, False, CurrentTime);
    XSync(d->display, False);
}

// The key goes to whatever has the input focus, not to the chosen window as such, so that window
// has to be focused beforehand.
void X11Driver::key(const char *keysymName)
{
    const KeySym sym = XStringToKeysym(keysymName);
    const unsigned int code = XKeysymToKeycode(d->display, sym);
    d->sendKey(code, true);
    d->sendKey(code, false);
}

void X11Driver::type(const QString &text)
{
    for (const QChar ch : text) {
        // For a letter or digit the keysym name is the character itself, so a one-character C
        // string will do; a space has a name of its own.
        char name[2] = {char(ch.toLatin1()), 0};
        if (ch == QLatin1Char(' '))
            key("space");
        else
            key(name);
    }
}
