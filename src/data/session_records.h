#pragma once

#include "data/auth_user.h"
#include "data/json_readers.h"

#include <QString>

#include <optional>

namespace zp {

// A 426 answer: the app is too old; the version the backend names, if any.
struct OutdatedApp {
    std::optional<QString> latestVersion;
};

// The answer of asking for a sign-in code.
struct OtpSent {
    qint64 resendIn = 0;            // seconds before another code may be asked for
    std::optional<QString> devCode; // the code itself; only a development server sends it

    [[nodiscard]] static OtpSent fromJson(const Json &json);
};

// A signed-in session as the backend hands it out.
struct AuthResult {
    QString accessToken;
    AuthUser user;
    bool needsName = false;
    std::optional<QString> deviceSecret; // lets this computer sign in later without a code

    [[nodiscard]] static AuthResult fromJson(const Json &json);
};

} // namespace zp
