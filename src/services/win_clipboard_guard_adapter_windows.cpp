#include "services/win_clipboard_guard_adapter.h"

namespace zp {

WinClipboardGuardAdapter::WinClipboardGuardAdapter(Clock &clock) : m_timer(clock.createTimer())
{
    // The timer is owned here, so it is the connection's context.
    QObject::connect(m_timer.get(), &Timer::timeout, m_timer.get(), [this] { m_guard.tick(); });
}

void WinClipboardGuardAdapter::start()
{
    if (m_guard.running())
        return;
    m_guard.start();
    m_timer->start(std::chrono::milliseconds(kTickMs));
}

void WinClipboardGuardAdapter::stop()
{
    m_timer->stop();
    m_guard.stop();
}

std::unique_ptr<ClipboardGuard> createClipboardGuard(Clock &clock)
{
    return std::make_unique<WinClipboardGuardAdapter>(clock);
}

} // namespace zp
