#include "platform/win32/win_mic_consent.h"

#include <windows.h>

namespace zp::win32 {

namespace {

// Only "Deny" refuses; Windows writes "Allow" or "Deny", and nothing at all until the switch
// is first moved.
bool denies(const std::wstring &key)
{
    wchar_t value[32] = {};
    DWORD bytes = sizeof(value);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Value", RRF_RT_REG_SZ,
                                        nullptr, value, &bytes);
    return status == ERROR_SUCCESS &&
           CompareStringOrdinal(value, -1, L"Deny", -1, TRUE) == CSTR_EQUAL;
}

} // namespace

bool microphoneAllowed(const std::wstring &storeKey)
{
    return !denies(storeKey) && !denies(storeKey + L"\\NonPackaged");
}

} // namespace zp::win32
