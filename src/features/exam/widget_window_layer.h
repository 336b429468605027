/*
 * Declares the window layer over a widget that somebody else owns; its overrides forward to that
 * widget, and one event filter watches its close events.
 */
#pragma once

#include "features/exam/window_layer.h"

#include <QPointer>
#include <QWidget>

namespace zp {

// WindowLayer over a top-level QWidget.
class WidgetWindowLayer final : public WindowLayer {
    Q_OBJECT
public:
    // Installs this object as an event filter on the window, so it must exist for as long as
    // closing is to be prevented.
    explicit WidgetWindowLayer(QWidget *window, QObject *parent = nullptr);

    bool isMaximized() const override;
    bool isMinimized() const override;
    void unmaximize() override;
    QRectF bounds() const override;
    void setBounds(const QRectF &bounds) override;
    void setSize(const QSizeF &size) override;
    void alignTopRight() override;
    void setMinimumSize(const QSizeF &size) override;
    void setTitleBarHidden(bool hidden) override;
    void setResizable(bool resizable) override;
    void setMinimizable(bool minimizable) override;
    void setPreventClose(bool prevent) override;
    void setAlwaysOnTop(bool onTop) override;
    void focus() override;
    double devicePixelRatio() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // On the window's one native window, changed in place.
    void setFlag(Qt::WindowType flag, bool on);

    // Becomes null when the widget is destroyed, which the methods check before using it.
    QPointer<QWidget> m_window;
    // Read by eventFilter() when a close event arrives.
    bool m_preventClose = false;
};

} // namespace zp
