#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

namespace zp {

// Drives another program's window on an X server: finds it by title, grabs it and gives it
// clicks and keys through the XTest extension, as a person would.
class X11Driver final {
public:
    // The server of that display name ("" = DISPLAY).
    explicit X11Driver(const QString &displayName = {});
    ~X11Driver();
    [[nodiscard]] bool isOpen() const;

    // The top-level window with this title, once mapped; false when none.
    [[nodiscard]] bool findWindow(const QString &title);
    // Drives the window with this X id (the program's own, say) from now on.
    void useWindow(unsigned long window);
    // The name of the window manager that runs on the server, empty when none does.
    [[nodiscard]] QString windowManager() const;
    // Where the client window that holds `window` lies in the window manager's stacking order,
    // 0 the lowest; -1 when it is not listed.
    [[nodiscard]] int stackingIndex(unsigned long window) const;
    [[nodiscard]] QRect geometry() const;
    void focus();
    // Asks the window to close, as its title bar's close button does.
    void close();
    [[nodiscard]] QImage grab() const;

    void click(QPoint windowPos);
    // Printable ASCII and the names "Return", "Up", "Escape".
    void type(const QString &text);
    void key(const char *keysymName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zp
