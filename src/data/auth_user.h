#pragma once

#include "data/json_readers.h"

#include <QString>

#include <optional>

namespace zp {

// The signed-in user.
struct AuthUser {
    qint64 id = 0;
    QString email;
    QString fullName;
    QString role;
    std::optional<QString> targetExam;
    std::optional<QString> phone;
    // The version of the recording consent the user accepted.
    std::optional<qint64> consentVersion;

    [[nodiscard]] static AuthUser fromJson(const Json &json);

    bool operator==(const AuthUser &) const = default;

    [[nodiscard]] bool hasName() const { return !fullName.trimmed().isEmpty(); }
    [[nodiscard]] bool isAdmin() const { return role == QStringLiteral("admin"); }
    // The e-mail without a phone; a Nepali number "977XXXXXXXXXX" as "+977 XXXXXXXXXX".
    [[nodiscard]] QString contact() const;
};

} // namespace zp
