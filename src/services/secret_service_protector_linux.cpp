// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "services/secret_service_protector.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <sodium.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zp {

Q_LOGGING_CATEGORY(lcSecrets, "zp.secrets")

namespace {

using Key = SecretServiceProtector::Key;

// A hung keyring daemon must not hold the window for GDBus' default 25 s.
constexpr int kCallTimeoutMs = 5000;

// The search and the creation both use this schema, and the search matches on its name too.
// Changing the name or the attribute would hide keys already stored, and a second key would be
// made.
const SecretSchema *keySchema()
{
    static const SecretSchema schema = {
        "org.zorimpelvar.FileKey",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &schema;
}

struct GObjectFree {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectFree>;

struct GErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
struct HashFree {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct ListFree {
    // Frees the list nodes and drops the reference held on each item, as the search hands over
    // both.
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
struct ValueFree {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};

// Always returns false, so a failing step can set the reason and leave in one statement. The error
// may be null, and then `what` stands alone.
bool unavailable(std::string &why, const char *what, const GError *error)
{
    why = what;
    if (error) {
        why += ": ";
        why += error->message;
    }
    return false;
}

// Writes `key` only when the text is valid, so a damaged item leaves it untouched and the caller
// can try the next one.
bool keyFromText(const char *text, gsize length, Key &key)
{
    const QByteArray encoded(text, static_cast<qsizetype>(length));
    QByteArray raw = QByteArray::fromBase64(encoded);
    // fromBase64 skips characters it does not know, so the size alone would let damaged text
    // through. Encoding the bytes again must give the same text: 32 bytes make exactly 44
    // characters, padding included.
    const bool valid = raw.size() == qsizetype(key.size()) && raw.toBase64() == encoded;
    if (valid)
        std::copy(raw.cbegin(), raw.cend(), key.begin());
    sodium_memzero(raw.data(), static_cast<size_t>(raw.size()));
    return valid;
}

// The key of that name, made and stored in the default keyring when there is none. False with
// `why` set when no service answers, the keyring is locked or the stored key is damaged; the user
// is never prompted.
bool lookUpStoredKey(const QString &keyName, Key &key, std::string &why)
{
    // Returns 1 when the library is already initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        return unavailable(why, "libsodium could not be initialised", nullptr);
    GError *rawError = nullptr;
    const GPtr<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &rawError));
    std::unique_ptr<GError, GErrorFree> error(rawError);
    if (!service)
        return unavailable(why, "no service", error.get());
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service.get()), kCallTimeoutMs);

    const QByteArray name = keyName.toUtf8();
    const std::unique_ptr<GHashTable, HashFree> attributes(
        secret_attributes_build(keySchema(), "key", name.constData(), nullptr));

    // No SECRET_SEARCH_UNLOCK: a locked keyring is not opened, since that would prompt.
    rawError = nullptr;
    // Asks for all matches, so that one locked or damaged item does not hide a usable one, and
    // loads their secrets along with them.
    const std::unique_ptr<GList, ListFree> items(secret_service_search_sync(
        service.get(), keySchema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
        &rawError));
    error.reset(rawError);
    // Checked before the list: a failed search also gives no items, and taking that for "no key
    // yet" would create a second key.
    if (error)
        return unavailable(why, "search failed", error.get());
    if (items) {
        for (GList *node = items.get(); node; node = node->next) {
            auto *item = static_cast<SecretItem *>(node->data);
            if (secret_item_get_locked(item))
                continue;
            const std::unique_ptr<SecretValue, ValueFree> value(secret_item_get_secret(item));
            if (!value)
                continue;
            gsize length = 0;
            const gchar *text = secret_value_get(value.get(), &length);
            if (keyFromText(text, length, key))
                return true;
        }
        // The key exists but is locked away or damaged: making another one would orphan every
        // file sealed with it.
        return unavailable(why, "stored key locked or damaged", nullptr);
    }

    // GLib expects the error pointer to be null on entry. The previous error already belongs to
    // `error`, so clearing this one leaks nothing.
    rawError = nullptr;
    const GPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &rawError));
    error.reset(rawError);
    // The collection can be null without an error, when no default keyring is set, so the result
    // is tested and not the error.
    if (!collection || secret_collection_get_locked(collection.get()))
        return unavailable(why, "no unlocked default keyring", error.get());

    randombytes_buf(key.data(), key.size());
    QByteArray encoded =
        QByteArray(reinterpret_cast<const char *>(key.data()), qsizetype(key.size())).toBase64();
    const std::unique_ptr<SecretValue, ValueFree> value(
        secret_value_new(encoded.constData(), encoded.size(), "text/plain"));
    // The secret value holds its own copy of the text, so this one can be wiped before the item is
    // stored.
    sodium_memzero(encoded.data(), static_cast<size_t>(encoded.size()));

    rawError = nullptr;
    const GPtr<SecretItem> created(secret_item_create_sync(
        collection.get(), keySchema(), attributes.get(), "Zorim Pelvar file key", value.get(),
        SECRET_ITEM_CREATE_NONE, nullptr, &rawError));
    error.reset(rawError);
    if (!created) {
        // A key that was not stored must not be used: whatever it sealed could not be opened in
        // the next session.
        sodium_memzero(key.data(), key.size());
        return unavailable(why, "key could not be stored", error.get());
    }
    return true;
}

} // namespace

SecretServiceProtector::SecretServiceProtector(const Key &key) : m_key(key)
{
    // The key may come from elsewhere than lookUpKey, so the library is initialised here too;
    // qFatal ends the program on failure.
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
    // Room for the nonce (24 bytes), the tag (16) and the ciphertext, which is as long as the
    // plain text: 10 bytes become 50, and empty input becomes 40.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // Each call draws a new nonce, as one must not repeat under the same key. It is stored in
    // front because unprotect needs it again.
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
    // Keeps the subtraction below from going negative. Exactly 40 bytes pass and can open to an
    // empty text, which differs from none.
    if (sealed.size() < kOverhead) {
        return {};
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray plain(sealed.size() - kOverhead, Qt::Uninitialized);
    // The tag is verified before anything is decrypted, so altered data or another key gives none,
    // never partial text. The length passed leaves out the nonce but includes the tag.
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
    // Left uninitialised, and returned only after the lookup has filled it.
    Key key;
    std::string why;
    if (lookUpStoredKey(keyName, key, why))
        return key;
    qCInfo(lcSecrets, "Secret Service not usable (%s); secrets are kept in owner-only files",
           why.c_str());
    return {};
}

} // namespace zp
