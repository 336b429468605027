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

// Whether an access token can go into the "Authorization" header as it is: visible ASCII only
// (no space, no line break, nothing a header could be split at) and of a length a server takes.
inline constexpr qsizetype kMaxTokenLength = 4096;
[[nodiscard]] bool isUsableToken(QStringView token);

// An answer whose access token is not usable: the session it offers is refused.
class UnusableToken final : public JsonParseError {
public:
    using JsonParseError::JsonParseError;
};

// A signed-in session as the backend hands it out; its token is always usable.
struct AuthResult {
    QString accessToken;
    AuthUser user;
    bool needsName = false;
    std::optional<QString> deviceSecret; // lets this computer sign in later without a code

    [[nodiscard]] static AuthResult fromJson(const Json &json);
};

} // namespace zp
