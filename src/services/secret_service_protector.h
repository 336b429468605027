#pragma once

#include "data/secret_file.h"

#include <QLatin1StringView>

#include <array>

namespace zp {

// Seals secrets with a random key that the desktop's Secret Service keeps for this user
// (libsodium secretbox: a random nonce followed by the ciphertext and its tag).
class SecretServiceProtector final : public SecretProtector {
public:
    static constexpr int kKeyBytes = 32;
    using Key = std::array<unsigned char, kKeyBytes>;
    static constexpr QLatin1StringView kDefaultKeyName{"file-key"};

    explicit SecretServiceProtector(const Key &key);
    ~SecretServiceProtector() override;
    SecretServiceProtector(const SecretServiceProtector &) = delete;
    SecretServiceProtector &operator=(const SecretServiceProtector &) = delete;

    [[nodiscard]] std::optional<QByteArray> protect(const QByteArray &plain) override;
    [[nodiscard]] std::optional<QByteArray> unprotect(const QByteArray &sealed) override;
    [[nodiscard]] bool protects() const override { return true; }

    // The key of that name from the Secret Service, made and stored there when it has none.
    // None when no service answers, the keyring is locked or the stored key is damaged; the
    // user is never prompted.
    [[nodiscard]] static std::optional<Key> lookUpKey(const QString &keyName = kDefaultKeyName);

private:
    Key m_key;
};

} // namespace zp
