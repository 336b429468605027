#include "services/secret_service_protector.h"

#include "services/keyring_module.h"
#include "services/module_loader.h"

#include <QLoggingCategory>

#include <sodium.h>

namespace zp {

Q_LOGGING_CATEGORY(lcSecrets, "zp.secrets")

namespace {

const KeyringModule *load()
{
    QString error;
    const KeyringModule *module =
        loadModule<KeyringModule>(QStringLiteral("zorim-pelvar-keyring"), kKeyringModuleEntry,
                                  kKeyringModuleVersion, moduleFolders(), error);
    if (!module) {
        qCWarning(lcSecrets).noquote()
            << QStringLiteral("The keyring module could not be loaded: ") + error;
    }
    return module;
}

} // namespace

const KeyringModule *keyringModule()
{
    static const KeyringModule *const module = load();
    return module;
}

SecretServiceProtector::SecretServiceProtector(const Key &key) : m_key(key)
{
    if (sodium_init() < 0) {
        qFatal("libsodium could not be initialised");
    }
}

SecretServiceProtector::~SecretServiceProtector()
{
    sodium_memzero(m_key.data(), m_key.size());
}

std::optional<QByteArray> SecretServiceProtector::protect(const QByteArray &plain)
{
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char *>(plain.constData()),
                              static_cast<unsigned long long>(plain.size()), nonce,
                              m_key.data()) != 0) {
        return {};
    }
    return sealed;
}

std::optional<QByteArray> SecretServiceProtector::unprotect(const QByteArray &sealed)
{
    constexpr qsizetype kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < kOverhead) {
        return {};
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - kOverhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
            m_key.data()) != 0) {
        return {};
    }
    return plain;
}

std::optional<SecretServiceProtector::Key> SecretServiceProtector::lookUpKey(const QString &keyName)
{
    const KeyringModule *keyring = keyringModule();
    Key key;
    std::string why = "no keyring module";
    if (keyring && keyring->lookUpKey(keyName, key, why))
        return key;
    qCInfo(lcSecrets, "Secret Service not usable (%s); secrets are kept in owner-only files",
           why.c_str());
    return {};
}

} // namespace zp
