#pragma once

// The microphone switches of Windows' privacy settings, behind a header with no Windows types.

#include <string>

namespace zp::win32 {

// Where the current user's microphone consent is kept, under HKEY_CURRENT_USER.
inline constexpr wchar_t kMicConsentStore[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\"
    L"microphone";

// Whether this desktop program may use the microphone: neither "Microphone access" (the key's
// own "Value") nor "Let desktop apps access your microphone" (its "NonPackaged" subkey's) is
// "Deny". A switch that was never set, or a Windows without the store, allows it.
[[nodiscard]] bool microphoneAllowed(const std::wstring &storeKey = kMicConsentStore);

} // namespace zp::win32
