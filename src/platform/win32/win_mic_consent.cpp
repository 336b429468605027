#include "platform/win32/win_mic_consent.h"

#include <windows.h>

namespace zp::win32 {

namespace {

// Only "Deny" refuses; Windows writes "Allow" or "Deny", and nothing at all until the switch
// is first moved.
bool denies(HKEY root, const std::wstring &key)
{
    wchar_t value[32] = {};
    DWORD bytes = sizeof(value);
    const LSTATUS status =
        RegGetValueW(root, key.c_str(), L"Value", RRF_RT_REG_SZ, nullptr, value, &bytes);
    return status == ERROR_SUCCESS &&
           CompareStringOrdinal(value, -1, L"Deny", -1, TRUE) == CSTR_EQUAL;
}

} // namespace

bool microphoneAllowed(const std::wstring &storeKey)
{
    // The device's switch turns the microphone off for every user, whatever their own say.
    return !denies(HKEY_LOCAL_MACHINE, storeKey) && !denies(HKEY_CURRENT_USER, storeKey) &&
           !denies(HKEY_CURRENT_USER, storeKey + L"\\NonPackaged");
}

} // namespace zp::win32
