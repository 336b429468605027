/*
 * Turns the backend's sign-in answers into records and decides which access tokens are accepted.
 * AuthResult checks its token before reading the user, so no result is returned with a token that
 * isUsableToken refuses.
 */
#include "data/session_records.h"

#include <algorithm>

namespace zp {

bool isUsableToken(QStringView token)
{
    return !token.isEmpty() && token.size() <= kMaxTokenLength &&
           std::all_of(token.begin(), token.end(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

OtpSent OtpSent::fromJson(const Json &json)
{
    const JsonFields f(json, "OtpSent");
    OtpSent sent;
    (void)f.whole("expires_in");
    sent.resendIn = f.whole("resend_in");
    sent.devCode = f.optText("dev_code");
    return sent;
}

AuthResult AuthResult::fromJson(const Json &json)
{
    const JsonFields f(json, "AuthResult");
    AuthResult result;
    result.accessToken = f.text("access_token");
    // Thrown as its own type, so a caller can tell a refused token from other malformed answers.
    if (!isUsableToken(result.accessToken)) {
        throw UnusableToken("AuthResult", "access_token", "not a usable token");
    }
    result.user = f.nested<AuthUser>("user");
    (void)f.optFlag("is_new_user");
    result.needsName = f.flagOr("needs_name", false);
    result.deviceSecret = f.optText("device_secret");
    return result;
}

} // namespace zp
