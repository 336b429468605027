// WindowsDpapi against Wine's crypt32. Wine's blobs use a fixed key, so neither their layout nor
// the isolation between users can be checked here; what is checked is our side of the calls.

#include "platform/win32/windows_dpapi.h"
#include "win32_test.h"

#include <windows.h>

#include <dpapi.h>

#include <string>

using zp::win32::WindowsDpapi;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

WindowsDpapi bound()
{
    auto dpapi = WindowsDpapi::bind();
    if (!dpapi)
        throw std::runtime_error("DPAPI could not be bound");
    return *dpapi;
}

// A blob made by Windows directly, with the entropy given (none for an empty text).
Bytes protectDirectly(const Bytes &plain, std::string_view entropyText)
{
    Bytes input = plain;
    Bytes entropyBytes(entropyText.begin(), entropyText.end());
    DATA_BLOB in{DWORD(input.size()), input.data()};
    DATA_BLOB entropy{DWORD(entropyBytes.size()), entropyBytes.data()};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, entropyText.empty() ? nullptr : &entropy, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw std::runtime_error("CryptProtectData failed");
    Bytes blob(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return blob;
}

} // namespace

ZP_TEST(bindsFromTheSystemLibraries)
{
    ZP_CHECK(WindowsDpapi::bind().has_value());
}

ZP_TEST(bindingFailsWhenALibraryOrFunctionIsMissing)
{
    // No such library.
    ZP_CHECK(!WindowsDpapi::bind({L"zp-no-such-crypt.dll", L"kernel32.dll"}).has_value());
    ZP_CHECK(!WindowsDpapi::bind({L"crypt32.dll", L"zp-no-such-kernel.dll"}).has_value());
    // Libraries that exist but do not hold the functions.
    ZP_CHECK(!WindowsDpapi::bind({L"user32.dll", L"kernel32.dll"}).has_value());
    ZP_CHECK(!WindowsDpapi::bind({L"crypt32.dll", L"user32.dll"}).has_value());
}

ZP_TEST(libraryBesideTheProgramIsNotTaken)
{
    // The planted library is there and loadable by bare name from the program's folder...
    HMODULE planted = LoadLibraryW(L"zp-planted-crypt.dll");
    ZP_REQUIRE(planted != nullptr);
    ZP_CHECK(GetProcAddress(planted, "CryptProtectData") != nullptr);
    FreeLibrary(planted);
    // ...but the binding looks in the system folder only.
    ZP_CHECK(!WindowsDpapi::bind({L"zp-planted-crypt.dll", L"kernel32.dll"}).has_value());
}

ZP_TEST(roundTripGivesTheBytesBack)
{
    const WindowsDpapi dpapi = bound();
    const Bytes texts[] = {bytesOf("eyJhbGciOiJIUzI1NiJ9.session-token"), bytesOf("x"),
                           bytesOf("{\"9801234567\":\"s3cr3t\",\"9812345678\":\"other\"}"),
                           Bytes{0x00, 0xFF, 0x00, 0x80}, Bytes(4096, 0x5A)};
    for (const Bytes &plain : texts) {
        const auto blob = dpapi.protect(plain);
        ZP_REQUIRE(blob.has_value());
        ZP_CHECK(*blob != plain);
        const auto back = dpapi.unprotect(*blob);
        ZP_REQUIRE(back.has_value());
        ZP_CHECK(*back == plain);
    }
}

ZP_TEST(emptyInputIsProtectedAndComesBackEmpty)
{
    const WindowsDpapi dpapi = bound();
    const auto blob = dpapi.protect({});
    ZP_REQUIRE(blob.has_value());
    ZP_CHECK(!blob->empty());
    const auto back = dpapi.unprotect(*blob);
    ZP_REQUIRE(back.has_value());
    ZP_CHECK(back->empty());
}

ZP_TEST(blobsOfAnotherInstanceAreReadable)
{
    // Each store has its own protector; what one wrote the other reads.
    const auto blob = bound().protect(bytesOf("device secret"));
    ZP_REQUIRE(blob.has_value());
    const auto back = bound().unprotect(*blob);
    ZP_REQUIRE(back.has_value());
    ZP_CHECK(*back == bytesOf("device secret"));
}

ZP_TEST(usesTheApplicationEntropy)
{
    const WindowsDpapi dpapi = bound();
    const Bytes plain = bytesOf("token");
    // A blob made with our entropy by Windows itself is ours.
    const auto back = dpapi.unprotect(protectDirectly(plain, WindowsDpapi::kEntropy));
    ZP_REQUIRE(back.has_value());
    ZP_CHECK(*back == plain);
    // Another entropy, or none, is refused.
    ZP_CHECK(!dpapi.unprotect(protectDirectly(plain, "MirthPolkaVendorKits/holders/q8")));
    ZP_CHECK(!dpapi.unprotect(protectDirectly(plain, "")));
}

ZP_TEST(foreignCorruptedAndTruncatedBlobsAreRefused)
{
    const WindowsDpapi dpapi = bound();
    const auto blob = dpapi.protect(bytesOf("session token of the candidate"));
    ZP_REQUIRE(blob.has_value());

    ZP_CHECK(!dpapi.unprotect({}).has_value());
    ZP_CHECK(!dpapi.unprotect(bytesOf("not dpapi output at all")).has_value());

    Bytes truncated(blob->begin(), blob->begin() + blob->size() / 2);
    ZP_CHECK(!dpapi.unprotect(truncated).has_value());
    Bytes lastByteGone(blob->begin(), blob->end() - 1);
    ZP_CHECK(!dpapi.unprotect(lastByteGone).has_value());

    // Wine does not refuse every flipped byte (see the note at the top), so a byte of the signed
    // tail is flipped.
    Bytes corrupted = *blob;
    corrupted[corrupted.size() - 5] ^= 0x01;
    ZP_CHECK(!dpapi.unprotect(corrupted).has_value());
    Bytes zeroed(blob->size(), 0);
    ZP_CHECK(!dpapi.unprotect(zeroed).has_value());
}
