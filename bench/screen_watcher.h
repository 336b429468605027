#pragma once

// What the X server was given to show, seen from outside the program: every drawing into any
// window of the display is reported by the Damage extension on the root window, with the moment
// it reached this process. Under the benchmark's own display, the program started is the only
// one that draws. Include it after Qt's headers: Xlib's macros take names that Qt uses.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#undef Bool
#undef CursorShape
#undef Expose
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef KeyPress
#undef KeyRelease
#undef None
#undef Status
#undef Unsorted

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zp::bench {

class ScreenWatcher {
public:
    using Clock = std::chrono::steady_clock;

    ScreenWatcher()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        int error = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        m_damage =
            XDamageCreate(m_display, DefaultRootWindow(m_display), XDamageReportRawRectangles);
        XFlush(m_display);
        m_thread = std::thread([this] { run(); });
    }
    ~ScreenWatcher()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_display) {
            XDamageDestroy(m_display, m_damage);
            XCloseDisplay(m_display);
        }
    }
    ScreenWatcher(const ScreenWatcher &) = delete;
    ScreenWatcher &operator=(const ScreenWatcher &) = delete;

    [[nodiscard]] bool works() const { return m_display != nullptr; }

    // The first and the last drawing since `since`; none when nothing was drawn.
    [[nodiscard]] std::optional<Clock::time_point> first(Clock::time_point since) const
    {
        const std::lock_guard lock(m_mutex);
        for (const Clock::time_point t : m_seen)
            if (t >= since)
                return t;
        return std::nullopt;
    }
    [[nodiscard]] std::optional<Clock::time_point> last() const
    {
        const std::lock_guard lock(m_mutex);
        if (m_seen.empty())
            return std::nullopt;
        return m_seen.back();
    }
    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

    // Waits until nothing has been drawn for `quiet` after something was drawn since `since`;
    // returns the moment of the last drawing, none when `limit` passed first.
    [[nodiscard]] std::optional<Clock::time_point> settled(Clock::time_point since,
                                                           std::chrono::milliseconds quiet,
                                                           std::chrono::milliseconds limit) const
    {
        const Clock::time_point end = since + limit;
        while (Clock::now() < end) {
            const std::optional<Clock::time_point> lastSeen = last();
            if (lastSeen && *lastSeen >= since && Clock::now() - *lastSeen >= quiet)
                return lastSeen;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // Nothing drawn for `quiet` from now on (the windows of the last start are gone and their
    // area redrawn, however late the server got to it).
    bool calm(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const
    {
        const Clock::time_point from = Clock::now();
        const Clock::time_point end = from + limit;
        while (Clock::now() < end) {
            const std::optional<Clock::time_point> lastSeen = last();
            if (Clock::now() - std::max(from, lastSeen.value_or(from)) >= quiet)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    void run()
    {
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        while (!m_stop) {
            if (XPending(m_display) == 0 && poll(&fd, 1, 50) <= 0)
                continue;
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == m_damageEvent + XDamageNotify) {
                    const std::lock_guard lock(m_mutex);
                    m_seen.push_back(Clock::now());
                }
            }
        }
    }

    Display *m_display = nullptr;
    Damage m_damage = 0;
    int m_damageEvent = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_seen;
};

} // namespace zp::bench
