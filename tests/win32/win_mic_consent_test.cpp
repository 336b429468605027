// The microphone consent as Windows keeps it, written to Wine's registry under a key of the
// test's own, so that the prefix's real store is never touched.

#include "platform/win32/win_mic_consent.h"
#include "win32_test.h"

#include <windows.h>

#include <optional>
#include <string>

namespace {

const std::wstring kStore = L"Software\\ZorimPelvarTest\\ConsentStore\\microphone";

void setValue(const std::wstring &key, const std::optional<std::wstring> &value)
{
    if (!value) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Value");
        return;
    }
    const LSTATUS status =
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Value", REG_SZ, value->c_str(),
                        DWORD((value->size() + 1) * sizeof(wchar_t)));
    ZP_REQUIRE(status == ERROR_SUCCESS);
}

struct Row {
    const char *name;
    std::optional<std::wstring> global;
    std::optional<std::wstring> desktopApps;
    bool allowed;
};

} // namespace

ZP_TEST(theSwitchesOfThePrivacySettings)
{
    const Row rows[] = {
        {"never set", std::nullopt, std::nullopt, true},
        {"both allowed", L"Allow", L"Allow", true},
        {"all apps denied", L"Deny", L"Allow", false},
        {"desktop apps denied", L"Allow", L"Deny", false},
        {"desktop apps denied, global never set", std::nullopt, L"Deny", false},
        {"all apps denied, desktop apps never set", L"Deny", std::nullopt, false},
        {"written in another case", L"DENY", L"Allow", false},
        {"another value allows", L"Prompt", L"Allow", true},
    };
    for (const Row &row : rows) {
        setValue(kStore, row.global);
        setValue(kStore + L"\\NonPackaged", row.desktopApps);
        if (zp::win32::microphoneAllowed(kStore) != row.allowed)
            ::zp::wintest::fail(__FILE__, __LINE__, row.name);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\ZorimPelvarTest");
}

ZP_TEST(aStoreThatDoesNotExistAllows)
{
    ZP_CHECK(zp::win32::microphoneAllowed(L"Software\\ZorimPelvarTest\\Missing\\microphone"));
}

ZP_TEST(theSystemStoreIsRead)
{
    // The real key of the prefix: denied there, refused here; then back as it was.
    const std::wstring key = zp::win32::kMicConsentStore;
    setValue(key + L"\\NonPackaged", L"Deny");
    ZP_CHECK(!zp::win32::microphoneAllowed());
    setValue(key + L"\\NonPackaged", std::nullopt);
    ZP_CHECK(zp::win32::microphoneAllowed());
}
