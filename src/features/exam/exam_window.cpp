/*
 * Turns the app's window into a narrow strip at the right edge of its monitor and back again.
 * Entering saves the window's bounds, then docks the strip natively, places it there if docking
 * yields nothing, or falls back to a fixed size when the monitor is unknown. While the strip is
 * up, other windows can be put into the area it leaves free; leaving undocks it, restores the
 * bounds and starts two delayed redraw rounds. The window layer works in logical pixels, the
 * native calls and SplitLayout in physical ones, so a value crossing over has to be divided by the
 * scale.
 */
#include "features/exam/exam_window.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

constexpr QSizeF kPanelMinimum(300, 400);
constexpr QSizeF kNormalMinimum(960, 640);
constexpr QSizeF kFallbackPanel(400, 580);
constexpr double kDefaultWidth = 1280;
constexpr double kDefaultHeight = 800;

// Physical to logical pixels, origin included: at scale 1.5 a width of 2880 becomes 1920.
QRectF divided(const QRectF &r, double scale)
{
    return {r.x() / scale, r.y() / scale, r.width() / scale, r.height() / scale};
}

[[nodiscard]] QCoro::Task<> waitFor(Clock &clock, int ms)
{
    // The coroutine's frame owns the timer, which therefore lives until the wait is over.
    std::unique_ptr<Timer> timer = clock.createTimer();
    timer->setSingleShot(true);
    timer->start(std::chrono::milliseconds(ms));
    co_await qCoro(timer.get(), &Timer::timeout);
}

} // namespace

QRectF restoredBounds(const std::optional<QRectF> &saved, const std::optional<QRectF> &workArea)
{
    // Both sides must reach the minimum: a saved 1000 x 600 is dropped because of its height.
    if (saved && saved->width() >= kNormalMinimum.width() &&
        saved->height() >= kNormalMinimum.height())
        return *saved;
    if (!workArea) {
        const QPointF corner = saved ? saved->topLeft() : QPointF(0, 0);
        return {corner, QSizeF(kDefaultWidth, kDefaultHeight)};
    }
    // A work area of 1920 x 1040 at (0, 0) gives 1280 x 800 at (320, 120); one of 1024 x 700 is
    // filled completely.
    const double width = std::min(kDefaultWidth, workArea->width());
    const double height = std::min(kDefaultHeight, workArea->height());
    return {workArea->left() + (workArea->width() - width) / 2,
            workArea->top() + (workArea->height() - height) / 2, width, height};
}

double SplitLayout::panelWidth() const
{
    const double w = area.width();
    // The cap is applied last and so beats minWidth. Width 1920 gives 480; 1000 gives 320 instead
    // of 250; 700 gives 280, since 40 % is less than 320.
    return std::floor(std::min(std::max(fraction * w, minWidth), maxFraction * w));
}

QRectF SplitLayout::panel() const
{
    const double width = panelWidth();
    // QRectF::right() is x plus width, without QRect's off-by-one, so the strip ends exactly at
    // the area's edge and meets left() without a gap.
    return {area.right() - width, area.top(), width, area.height()};
}

QRectF SplitLayout::left() const
{
    return {area.left(), area.top(), area.width() - panelWidth(), area.height()};
}

WindowManagerExamWindow::WindowManagerExamWindow(WindowLayer &window, NativeWindows &natives,
                                                 Clock &clock, QObject *parent)
    : QObject(parent), m_window(window), m_natives(natives), m_clock(clock),
      m_redrawTimer(clock.createTimer())
{
    m_redrawTimer->setSingleShot(true);
    connect(m_redrawTimer.get(), &Timer::timeout, this, &WindowManagerExamWindow::redrawRound);
}

QCoro::Task<> WindowManagerExamWindow::enterHud()
{
    m_inHud = true;
    m_redrawTimer->stop();
    if (m_window.isMaximized())
        m_window.unmaximize();
    // Read after unmaximising and before the size changes, so that exitHud() gets the normal
    // window's rectangle and not the strip's.
    m_savedBounds = m_window.bounds();
    // Lowered before any sizing: the 960 x 640 that exitHud() sets would keep the window from
    // shrinking to a strip.
    m_window.setMinimumSize(kPanelMinimum);
    m_window.setTitleBarHidden(true);
    m_window.setResizable(false);
    m_window.setMinimizable(false);
    m_window.setPreventClose(true);
    m_hwnd = m_natives.ownWindow();

    const std::optional<MonitorAreas> areas =
        m_hwnd != 0 ? m_natives.monitorOf(m_hwnd) : std::nullopt;
    if (!areas) {
        m_layout.reset();
        m_window.setSize(kFallbackPanel);
        m_window.alignTopRight();
        m_window.setAlwaysOnTop(true);
    } else {
        const double scale = m_window.devicePixelRatio();
        // Kept in logical pixels for restoredBounds() on the way out.
        m_workArea = divided(areas->work, scale);
        m_layout = SplitLayout{areas->work};
        // With a work area 1920 wide at scale 2, the strip is 480 physical but 240 logical pixels,
        // so the minimum width drops from 300 to 240.
        const double panelWidth = m_layout->panelWidth();
        // The minimum is logical: above 100 % scale the strip can be narrower than 300 of them.
        const double logicalWidth = std::floor(panelWidth / scale);
        if (logicalWidth < kPanelMinimum.width())
            m_window.setMinimumSize(QSizeF(logicalWidth, kPanelMinimum.height()));
        m_docked = m_natives.dockRight(m_hwnd, panelWidth).has_value();
        if (!m_docked)
            m_natives.place(m_hwnd, m_layout->panel(), true);
    }
    m_window.focus();
    co_return;
}

std::optional<QRectF> WindowManagerExamWindow::freeArea()
{
    if (!m_layout)
        return std::nullopt;
    // When docked, the monitor is asked afresh and its whole work area is used, which relies on
    // docking having taken the strip out of it. Otherwise the free part is computed from the
    // layout.
    if (m_docked) {
        if (const auto areas = m_natives.monitorOf(m_hwnd))
            return areas->work;
    }
    return m_layout->left();
}

QCoro::Task<> WindowManagerExamWindow::placeBeside(WId window)
{
    const std::optional<QRectF> area = freeArea();
    if (!area)
        co_return;
    m_natives.place(window, *area, false);
    m_natives.bringToFront(window);

    // Some programs move themselves once more while they finish opening; place them again.
    QPointer<WindowManagerExamWindow> self(this);
    // The object may be destroyed during the wait, so members are touched only after the check of
    // self. The area is asked for again because the panel may have been left meanwhile, in which
    // case nothing is placed.
    co_await waitFor(m_clock, kPlaceAgainMs);
    if (!self)
        co_return;
    if (const std::optional<QRectF> again = freeArea())
        m_natives.place(window, *again, false);
}

QCoro::Task<> WindowManagerExamWindow::exitHud()
{
    // The docked and the placed strip were made topmost natively, which the window layer's own
    // stay-on-top flag does not know of: undocking gives both the strip and that state up.
    if (m_layout)
        m_natives.undock(m_hwnd);
    m_docked = false;
    // From here on freeArea() returns nothing, so a placeBeside() still waiting leaves its window
    // alone.
    m_layout.reset();
    m_inHud = false;
    m_window.setAlwaysOnTop(false);
    m_window.setPreventClose(false);
    m_window.setMinimizable(true);
    m_window.setResizable(true);
    m_window.setTitleBarHidden(false);
    m_window.setMinimumSize(kNormalMinimum);
    const QRectF bounds = restoredBounds(m_savedBounds, m_workArea);
    m_window.setBounds(bounds);
    m_window.focus();
    startRedraws(bounds);
    co_return;
}

void WindowManagerExamWindow::startRedraws(const QRectF &bounds)
{
    // The window sometimes keeps the panel's content size after leaving it; a one-pixel resize
    // and back makes it lay out and draw at the restored size.
    m_redrawBounds = bounds;
    m_redrawRound = 0;
    m_redrawTimer->start(std::chrono::milliseconds(kFirstRedrawMs));
}

// Returning early also ends the rounds, because only the last lines start the timer again.
void WindowManagerExamWindow::redrawRound()
{
    // A panel entered meanwhile must keep its own bounds.
    if (m_inHud || m_docked || m_window.isMaximized() || m_window.isMinimized())
        return;
    try {
        m_window.setBounds(m_redrawBounds.adjusted(0, 0, 1, 0));
        m_window.setBounds(m_redrawBounds);
    } catch (...) {
        return; // a redraw is cosmetic: a failing window layer ends the rounds quietly
    }
    // The first round makes the counter 1 and starts the second; that one makes it 2 and stops.
    // They run about 250 and 1450 ms after leaving.
    if (++m_redrawRound == 1)
        m_redrawTimer->start(std::chrono::milliseconds(kSecondRedrawMs));
}

} // namespace zp
