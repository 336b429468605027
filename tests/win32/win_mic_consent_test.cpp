// The microphone consent as Windows keeps it, for the device and for the user, written to the
// registry of the suite's own Wine prefix: under a key of the test's own, then the real store.

#include "platform/win32/win_mic_consent.h"
#include "win32_test.h"

#include <windows.h>

#include <optional>
#include <string>

namespace {

const std::wstring kStore = L"Software\\ZorimPelvarTest\\ConsentStore\\microphone";

void setValue(HKEY root, const std::wstring &key, const std::optional<std::wstring> &value)
{
    if (!value) {
        RegDeleteKeyValueW(root, key.c_str(), L"Value");
        return;
    }
    const LSTATUS status = RegSetKeyValueW(root, key.c_str(), L"Value", REG_SZ, value->c_str(),
                                           DWORD((value->size() + 1) * sizeof(wchar_t)));
    ZP_REQUIRE(status == ERROR_SUCCESS);
}

void setValue(const std::wstring &key, const std::optional<std::wstring> &value)
{
    setValue(HKEY_CURRENT_USER, key, value);
}

struct Row {
    const char *name;
    std::optional<std::wstring> device;
    std::optional<std::wstring> global;
    std::optional<std::wstring> desktopApps;
    bool allowed;
};

} // namespace

ZP_TEST(theSwitchesOfThePrivacySettings)
{
    const Row rows[] = {
        {"never set", std::nullopt, std::nullopt, std::nullopt, true},
        {"all allowed", L"Allow", L"Allow", L"Allow", true},
        {"all apps denied", std::nullopt, L"Deny", L"Allow", false},
        {"desktop apps denied", std::nullopt, L"Allow", L"Deny", false},
        {"desktop apps denied, global never set", std::nullopt, std::nullopt, L"Deny", false},
        {"all apps denied, desktop apps never set", std::nullopt, L"Deny", std::nullopt, false},
        {"written in another case", std::nullopt, L"DENY", L"Allow", false},
        {"another value allows", std::nullopt, L"Prompt", L"Allow", true},
        {"the device denied, the user allowing", L"Deny", L"Allow", L"Allow", false},
        {"the device denied, the user never set", L"Deny", std::nullopt, std::nullopt, false},
        {"the device denied in another case", L"deny", L"Allow", L"Allow", false},
        {"the device allowed, the user denying", L"Allow", L"Deny", L"Allow", false},
    };
    for (const Row &row : rows) {
        setValue(HKEY_LOCAL_MACHINE, kStore, row.device);
        setValue(kStore, row.global);
        setValue(kStore + L"\\NonPackaged", row.desktopApps);
        if (zp::win32::microphoneAllowed(kStore) != row.allowed)
            ::zp::wintest::fail(__FILE__, __LINE__, row.name);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\ZorimPelvarTest");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\ZorimPelvarTest");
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
    // The device's own switch, in the machine's store of the prefix.
    setValue(HKEY_LOCAL_MACHINE, key, L"Deny");
    ZP_CHECK(!zp::win32::microphoneAllowed());
    setValue(HKEY_LOCAL_MACHINE, key, std::nullopt);
    ZP_CHECK(zp::win32::microphoneAllowed());
}
