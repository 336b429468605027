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
