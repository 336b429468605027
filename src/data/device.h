#pragma once

#include "data/private_file.h"
#include "data/secret_file.h"
#include "data/token_store.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace zp {

// A new random device id: a version 4 UUID in lower-case 8-4-4-4-12 form.
[[nodiscard]] QString newDeviceId();

// Whether a stored device id is acceptable: 8 to 64 ASCII letters, digits or hyphens.
[[nodiscard]] bool isValidDeviceId(const QString &id);

// This computer's identity towards the backend, and the device secrets it holds per phone.
// No operation ever fails.
class DeviceStore {
public:
    virtual ~DeviceStore() = default;

    [[nodiscard]] virtual QString id() = 0;
    [[nodiscard]] virtual std::optional<QString> secretFor(const QString &phone) = 0;
    virtual void keepSecret(const QString &phone, const QString &secret) = 0;
    virtual void forgetSecret(const QString &phone) = 0;
};

// The id in the plain file "device_id" and the secrets, a JSON object phone -> secret, in the
// protected file "device_keys", both in the application-support folder. Each operation runs to
// its end before the next one starts, so two updates never overwrite each other.
class FileDeviceStore final : public DeviceStore {
public:
    static constexpr QLatin1StringView kIdFileName{"device_id"};
    static constexpr QLatin1StringView kKeysFileName{"device_keys"};
    // Copies of undecodable key files kept: "device_keys.bad", then ".bad.1" up to ".bad.4";
    // once all are taken, the oldest goes (private_file::moveAside).
    static constexpr QLatin1StringView kSpoiledSuffix = private_file::kAsideSuffix;
    static constexpr int kSpoiledCopies = private_file::kAsideCopies;
    // Far above any id; a larger file is not read, and replaced.
    static constexpr qint64 kMaxIdFileBytes = 1024;

    FileDeviceStore(FolderLookup folder, std::unique_ptr<SecretProtector> protector);

    [[nodiscard]] QString id() override;
    [[nodiscard]] std::optional<QString> secretFor(const QString &phone) override;
    void keepSecret(const QString &phone, const QString &secret) override;
    void forgetSecret(const QString &phone) override;

private:
    struct Keys {
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        // The file exists but could not be decoded: it is moved aside under a free name before a
        // new one is written, so a failed read never erases the other phones' secrets.
        bool spoiled = false;
    };

    [[nodiscard]] std::optional<SecretFile> keysFile();
    [[nodiscard]] Keys readKeys();
    void writeKeys(const Keys &keys);

    FolderLookup m_folder;
    std::unique_ptr<SecretProtector> m_protector;
    std::optional<QString> m_id;
};

} // namespace zp
