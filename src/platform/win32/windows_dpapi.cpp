/*
 * Encrypts and decrypts byte vectors with DPAPI functions that are looked up at run time. bind()
 * yields an object only when it has resolved the three entry points, so protect() and unprotect()
 * do not test their pointers. Both go through run(), which copies the input into a buffer that
 * wipes itself, makes the call and copies the result out before Windows' own buffer is wiped and
 * freed. A failed call or allocation comes back as an empty optional.
 */
#include "platform/win32/windows_dpapi.h"

#include <windows.h>

#include <dpapi.h>

#include <algorithm>
#include <array>

namespace zp::win32 {
namespace {

using CryptProtectDataFn = BOOL(WINAPI *)(DATA_BLOB *, LPCWSTR, DATA_BLOB *, PVOID,
                                          CRYPTPROTECT_PROMPTSTRUCT *, DWORD, DATA_BLOB *);
using CryptUnprotectDataFn = BOOL(WINAPI *)(DATA_BLOB *, LPWSTR *, DATA_BLOB *, PVOID,
                                            CRYPTPROTECT_PROMPTSTRUCT *, DWORD, DATA_BLOB *);
using LocalFreeFn = HLOCAL(WINAPI *)(HLOCAL);

// A library that did not load gives null here, so bind() has only the function pointers to check.
void *lookUp(HMODULE module, const char *name)
{
    return module ? reinterpret_cast<void *>(GetProcAddress(module, name)) : nullptr;
}

// The caller's plain text or blob, copied into a buffer of its own that is wiped, whatever its
// length, before it is released on every path.
class InputBuffer {
public:
    // At least one byte is allocated, so data() points at real storage even for empty input. The
    // vector must not grow afterwards: a reallocation would leave an unwiped copy behind.
    explicit InputBuffer(const std::vector<std::uint8_t> &data)
        : m_bytes(std::max<size_t>(data.size(), 1), 0)
    {
        std::copy(data.begin(), data.end(), m_bytes.begin());
    }
    ~InputBuffer() { SecureZeroMemory(m_bytes.data(), m_bytes.size()); }
    InputBuffer(const InputBuffer &) = delete;
    InputBuffer &operator=(const InputBuffer &) = delete;

    BYTE *data() { return m_bytes.data(); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Windows' output buffer: wiped, then given back with LocalFree, on every path.
class OutputBuffer {
public:
    explicit OutputBuffer(LocalFreeFn localFree) : m_localFree(localFree) {}
    ~OutputBuffer()
    {
        if (!blob.pbData)
            return;
        SecureZeroMemory(blob.pbData, blob.cbData);
        m_localFree(blob.pbData);
    }
    // A copy would wipe and free the same Windows buffer twice.
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;

    DATA_BLOB blob{};

private:
    LocalFreeFn m_localFree;
};

// Serves both directions: the two signatures differ only in the second parameter, and nullptr fits
// either type.
template <typename Fn>
std::optional<std::vector<std::uint8_t>> run(Fn fn, LocalFreeFn localFree,
                                             const std::vector<std::uint8_t> &data) noexcept
{
    // DATA_BLOB counts in a DWORD; a larger size would be cut, 4294967296 bytes to 0 for instance.
    if (data.size() > MAXDWORD)
        return std::nullopt;
    try {
        InputBuffer input(data);
        std::array<BYTE, WindowsDpapi::kEntropy.size()> entropyBytes{};
        std::copy(WindowsDpapi::kEntropy.begin(), WindowsDpapi::kEntropy.end(),
                  entropyBytes.begin());

        DATA_BLOB inBlob{DWORD(data.size()), input.data()};
        DATA_BLOB entropy{DWORD(entropyBytes.size()), entropyBytes.data()};
        OutputBuffer output(localFree);
        if (!fn(&inBlob, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                &output.blob))
            return std::nullopt;
        return std::vector<std::uint8_t>(output.blob.pbData,
                                         output.blob.pbData + output.blob.cbData);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// A blob opens only with the entropy it was made with, so changing the constant makes existing
// blobs unreadable; this catches a change of length only.
static_assert(WindowsDpapi::kEntropy.size() == 31);
static_assert(CRYPTPROTECT_UI_FORBIDDEN == 1);

std::optional<WindowsDpapi> WindowsDpapi::bind()
{
    return bind(Libraries{});
}

std::optional<WindowsDpapi> WindowsDpapi::bind(const Libraries &libraries)
{
    // From System32 only: by bare name the program's own folder would be searched first, where
    // anyone who can write there could plant a crypt32.dll. Libraries stay loaded for the life
    // of the process.
    HMODULE crypt = LoadLibraryExW(libraries.crypt, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE kernel = LoadLibraryExW(libraries.kernel, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    void *protectFn = lookUp(crypt, "CryptProtectData");
    void *unprotectFn = lookUp(crypt, "CryptUnprotectData");
    void *localFreeFn = lookUp(kernel, "LocalFree");
    if (!protectFn || !unprotectFn || !localFreeFn)
        return std::nullopt;
    // All three are void pointers, so the compiler would not notice a swapped order.
    return WindowsDpapi(protectFn, unprotectFn, localFreeFn);
}

std::optional<std::vector<std::uint8_t>>
WindowsDpapi::protect(const std::vector<std::uint8_t> &plain) const noexcept
{
    return run(reinterpret_cast<CryptProtectDataFn>(m_protect),
               reinterpret_cast<LocalFreeFn>(m_localFree), plain);
}

std::optional<std::vector<std::uint8_t>>
WindowsDpapi::unprotect(const std::vector<std::uint8_t> &blob) const noexcept
{
    return run(reinterpret_cast<CryptUnprotectDataFn>(m_unprotect),
               reinterpret_cast<LocalFreeFn>(m_localFree), blob);
}

} // namespace zp::win32
