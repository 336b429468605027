#pragma once

#include <QString>

#include <array>
#include <string>

namespace zp {

// The Secret Service client (libsecret, and through it gio and gcrypt) is a module of its own,
// loaded when a sealed file is first read or written: a start that has none never maps it.
struct KeyringModule {
    int version;
    // The key of that name, made and stored in the default keyring when there is none. False
    // with `why` set when no service answers, the keyring is locked or the stored key is damaged;
    // the user is never prompted.
    bool (*lookUpKey)(const QString &keyName, std::array<unsigned char, 32> &key, std::string &why);
};

inline constexpr int kKeyringModuleVersion = 1;
inline constexpr char kKeyringModuleEntry[] = "zp_keyring_module";

// The module beside the program (or in the build tree), loaded once; null when it cannot be
// loaded, which is written to the log once.
[[nodiscard]] const KeyringModule *keyringModule();

} // namespace zp
