#pragma once

// The microphone switches of Windows' privacy settings, behind a header with no Windows types.

#include <string>

namespace zp::win32 {

// Where the microphone consent is kept: the device's under HKEY_LOCAL_MACHINE, the current
// user's under HKEY_CURRENT_USER.
inline constexpr wchar_t kMicConsentStore[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\"
    L"microphone";

// Whether this desktop program may use the microphone: none of "Microphone access" for the whole
// device (the machine's key, its own "Value"), "Microphone access" for this user (the user's key)
// and "Let desktop apps access your microphone" (the user's "NonPackaged" subkey) is "Deny". A
// switch that was never set, or a Windows without the store, allows it.
[[nodiscard]] bool microphoneAllowed(const std::wstring &storeKey = kMicConsentStore);

} // namespace zp::win32
