#pragma once

#include "platform/win32/win_clipboard_guard.h"
#include "services/clipboard_guard.h"

namespace zp {

// The guard over the Win32 clipboard (platform/win32/win_clipboard_guard.h), ticked by a timer.
class WinClipboardGuardAdapter final : public ClipboardGuard {
public:
    explicit WinClipboardGuardAdapter(Clock &clock);

    void start() override;
    void stop() override;
    [[nodiscard]] int wipes() const override { return m_guard.wipes(); }

private:
    zp::win32::WinClipboardGuard m_guard;
    std::unique_ptr<Timer> m_timer;
};

} // namespace zp
