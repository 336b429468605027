/*
 * Replaces the windows of the exam screens with three fakes that touch no real window. Each
 * appends the calls it gets to a public list and answers from public fields, which a test sets
 * beforehand and may change midway. The window layer and the native windows write rectangles
 * through the same text(), so their logs can be compared in one format. In the native fake,
 * `docked` links dockRight(), monitorOf() and undock().
 */
#pragma once

#include "features/exam/exam_window.h"
#include "features/exam/window_layer.h"
#include "gate.h"
#include "services/native_windows.h"

#include <QList>
#include <QStringList>

#include <exception>

namespace zp {

namespace test {

// An exam window that records "enterHud" and "exitHud" and moves nothing; the windows it was
// asked to place beside the panel are kept apart. enterHud can be held or made to fail.
class FakeExamWindow final : public ExamWindow {
public:
    QStringList steps;
    QList<WId> placed;
    Gate *enterGate = nullptr;
    std::exception_ptr enterError;

    [[nodiscard]] QCoro::Task<> enterHud() override
    {
        // Recorded before the wait, so a test can see that the call arrived while the gate still
        // holds it.
        steps << QStringLiteral("enterHud");
        co_await pass(enterGate);
        // Read after the gate opens, so a test may set the error while the call is held. The fake
        // has to outlive a held call for the same reason.
        if (enterError)
            std::rethrow_exception(enterError);
    }
    [[nodiscard]] QCoro::Task<> placeBeside(WId window) override
    {
        placed << window;
        co_return;
    }
    [[nodiscard]] QCoro::Task<> exitHud() override
    {
        steps << QStringLiteral("exitHud");
        co_return;
    }
};

// Records every window-layer call as text, in order.
class FakeWindowLayer final : public WindowLayer {
public:
    QStringList log;
    QRectF rect{100, 80, 1000, 700};
    bool maximized = false;
    bool minimized = false;
    double ratio = 1.0;
    // Holds the last value given to setPreventClose(). requestClose() does not look at it and
    // emits either way.
    bool preventClose = false;

    // The close button of the window while the close is held.
    void requestClose() { Q_EMIT closeRequested(); }

    // The starting `rect` reads "100,80 1000x700".
    static QString text(const QRectF &r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    bool isMaximized() const override { return maximized; }
    bool isMinimized() const override { return minimized; }
    // Leaves `rect` alone, so bounds() answers the same before and after.
    void unmaximize() override
    {
        maximized = false;
        log << QStringLiteral("unmaximize");
    }
    QRectF bounds() const override { return rect; }
    void setBounds(const QRectF &b) override
    {
        rect = b;
        log << QStringLiteral("bounds ") + text(b);
    }
    void setSize(const QSizeF &s) override
    {
        // Changes only the extent; the top left corner stays where it was.
        rect.setSize(s);
        log << QStringLiteral("size %1x%2").arg(s.width()).arg(s.height());
    }
    // Logged only: `rect` keeps its position, so bounds() does not show the move.
    void alignTopRight() override { log << QStringLiteral("topRight"); }
    void setMinimumSize(const QSizeF &s) override
    {
        log << QStringLiteral("min %1x%2").arg(s.width()).arg(s.height());
    }
    void setTitleBarHidden(bool on) override { log << flag("titleBarHidden", on); }
    void setResizable(bool on) override { log << flag("resizable", on); }
    void setMinimizable(bool on) override { log << flag("minimizable", on); }
    void setPreventClose(bool on) override
    {
        preventClose = on;
        log << flag("preventClose", on);
    }
    void setAlwaysOnTop(bool on) override { log << flag("onTop", on); }
    void focus() override { log << QStringLiteral("focus"); }
    double devicePixelRatio() const override { return ratio; }

private:
    // flag("onTop", true) gives "onTop on".
    static QString flag(const char *name, bool on)
    {
        return QLatin1String(name) + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
};

// Native windows with a scripted monitor and app bar, recording the calls that change windows.
class FakeNativeWindows final : public NativeWindows {
public:
    QStringList log;
    WId own = 42;
    // The work area is 40 shorter than the monitor at the bottom, so a test can tell which of the
    // two was used.
    std::optional<MonitorAreas> monitor = MonitorAreas{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    bool dockGranted = true;
    // The work area Windows reports once the strip is reserved.
    std::optional<QRectF> workWhileDocked;

    // Without a monitor this is an empty rectangle rather than nullopt, unlike monitorOf().
    std::optional<QRectF> workArea() override { return monitor ? monitor->work : QRectF(); }
    bool windowExists(WId w) override { return w != 0; }
    bool bringToFront(WId w) override
    {
        log << QStringLiteral("front %1").arg(w);
        return true;
    }
    bool place(WId w, const QRectF &r, bool topmost) override
    {
        log << QStringLiteral("place %1 %2%3")
                   .arg(w)
                   .arg(FakeWindowLayer::text(r), topmost ? QStringLiteral(" topmost") : QString());
        return true;
    }
    bool move(WId w, const QRectF &r) override
    {
        log << QStringLiteral("move %1 %2").arg(w).arg(FakeWindowLayer::text(r));
        return true;
    }
    std::optional<MonitorAreas> monitorOf(WId) override
    {
        // The narrower work area shows only between a granted dock and undock(), and only if the
        // test has set one; the monitor's own rectangle stays the same.
        if (monitor && docked && workWhileDocked)
            return MonitorAreas{monitor->monitor, *workWhileDocked};
        return monitor;
    }
    // Logs the request even when it refuses it, and refuses a second dock until undock(). With the
    // default monitor a width of 400 gives x = 1920 - 400 = 1520, y = 0 and a height of 1040. A
    // granted dock needs `monitor` to be set.
    std::optional<QRectF> dockRight(WId w, double width) override
    {
        log << QStringLiteral("dock %1 %2").arg(w).arg(width);
        if (!dockGranted || docked)
            return std::nullopt;
        docked = true;
        return QRectF(monitor->monitor.right() - width, 0, width, monitor->work.height());
    }
    // Clears the dock whichever window is named, and logs the call even if nothing was docked.
    void undock(WId w) override
    {
        docked = false;
        log << QStringLiteral("undock %1").arg(w);
    }
    WId ownWindow() override { return own; }

    bool docked = false;
};

} // namespace test

} // namespace zp
