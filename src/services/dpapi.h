#pragma once

#include "data/secret_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zp {

// One call of the Win32 data-protection layer: the output bytes, or none on failure.
using DpapiCall =
    std::function<std::optional<std::vector<std::uint8_t>>(const std::vector<std::uint8_t> &)>;

// Windows data protection for the current user, over the Qt-free Win32 layer (its calls are
// handed in, so the wrapping is tested anywhere).
class WindowsDpapi final : public SecretProtector {
public:
    WindowsDpapi(DpapiCall protect, DpapiCall unprotect);

    [[nodiscard]] std::optional<QByteArray> protect(const QByteArray &plain) override;
    [[nodiscard]] std::optional<QByteArray> unprotect(const QByteArray &sealed) override;
    [[nodiscard]] bool protects() const override { return true; }

private:
    DpapiCall m_protect;
    DpapiCall m_unprotect;
};

// WindowsDpapi bound to crypt32 at run time, or NoProtector when its functions cannot be bound
// (Windows only).
[[nodiscard]] std::unique_ptr<SecretProtector> makeWindowsDpapi();

} // namespace zp
