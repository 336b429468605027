#pragma once

#include "data/json_readers.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zp {

// Records of the update offer.

// Whether the app's own version is older than the given one ("1.3.1" < "1.3.2").
[[nodiscard]] bool isOlderVersion(const QString &version);
// The same comparison for any own version; exposed for the table tests.
[[nodiscard]] bool isVersionOlder(const QString &own, const QString &other);

struct UpdateInfo {
    bool updateAvailable = false;
    bool mandatory = false;
    std::optional<QString> version;
    QStringList notes;
    std::optional<QString> url;
    std::optional<QString> sha256;
    qint64 size = 0;
    std::optional<QString> signature;

    friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;

    [[nodiscard]] static UpdateInfo fromJson(const Json &json);
};

} // namespace zp
