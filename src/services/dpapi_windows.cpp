/*
 * Binds the system's data-protection functions and hands them to the wrapper as two callbacks, or
 * falls back when binding fails.
 */
#include "services/dpapi.h"

#include "platform/win32/windows_dpapi.h"

namespace zp {

std::unique_ptr<SecretProtector> makeWindowsDpapi()
{
    // CryptProtectData, CryptUnprotectData and LocalFree are bound at run time.
    std::optional<zp::win32::WindowsDpapi> bound = zp::win32::WindowsDpapi::bind();
    if (!bound) {
        return std::make_unique<NoProtector>();
    }
    // Both callbacks share this one binding, which lives until the last of them is destroyed.
    auto dpapi = std::make_shared<const zp::win32::WindowsDpapi>(*bound);
    return std::make_unique<WindowsDpapi>(
        [dpapi](const std::vector<std::uint8_t> &in) { return dpapi->protect(in); },
        [dpapi](const std::vector<std::uint8_t> &in) { return dpapi->unprotect(in); });
}

} // namespace zp
