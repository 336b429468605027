#pragma once

// The window manager's side of the app's one window, in logical pixels: bounds, minimum size,
// title bar, resizing, minimising, closing, stay-on-top and focus.

#include <QObject>
#include <QRectF>
#include <QSizeF>

namespace zp {

class WindowLayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool isMaximized() const = 0;
    [[nodiscard]] virtual bool isMinimized() const = 0;
    virtual void unmaximize() = 0;
    [[nodiscard]] virtual QRectF bounds() const = 0;
    virtual void setBounds(const QRectF &bounds) = 0;
    virtual void setSize(const QSizeF &size) = 0;
    // Top-right corner of the window's screen.
    virtual void alignTopRight() = 0;
    virtual void setMinimumSize(const QSizeF &size) = 0;
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setMinimizable(bool minimizable) = 0;
    // While on, a close request does not close the window but emits closeRequested().
    virtual void setPreventClose(bool prevent) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void focus() = 0;
    // Physical pixels per logical pixel of the app's view.
    [[nodiscard]] virtual double devicePixelRatio() const = 0;

Q_SIGNALS:
    void closeRequested();
};

} // namespace zp
