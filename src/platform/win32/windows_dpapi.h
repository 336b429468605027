#pragma once

// The Windows data-protection API (DPAPI) over plain bytes: data protected here can be read back
// only by the same Windows user account. The functions are bound at run time, so a Windows without
// them yields no protector rather than a program that does not start. No Qt types.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zp::win32 {

class WindowsDpapi final {
public:
    // Optional entropy given to every call; not a secret (the user's master key protects).
    static constexpr std::string_view kEntropy = "MirthPolkaVendorKits/holders/q7";

    // Where the three functions are looked up, in the system folder only; other names only to
    // exercise a failed binding.
    struct Libraries {
        const wchar_t *crypt = L"crypt32.dll";
        const wchar_t *kernel = L"kernel32.dll";
    };

    // CryptProtectData, CryptUnprotectData and LocalFree bound once; none when any of them cannot
    // be.
    [[nodiscard]] static std::optional<WindowsDpapi> bind();
    [[nodiscard]] static std::optional<WindowsDpapi> bind(const Libraries &libraries);

    // The protected bytes, or none when Windows refuses.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>>
    protect(const std::vector<std::uint8_t> &plain) const noexcept;
    // The plain bytes, or none for bytes that are not this user's DPAPI output with our entropy.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>>
    unprotect(const std::vector<std::uint8_t> &blob) const noexcept;

private:
    WindowsDpapi(void *protectFn, void *unprotectFn, void *localFreeFn)
        : m_protect(protectFn), m_unprotect(unprotectFn), m_localFree(localFreeFn)
    {}

    // The function pointers as bound; their Windows types are known only to the .cpp.
    void *m_protect;
    void *m_unprotect;
    void *m_localFree;
};

} // namespace zp::win32
