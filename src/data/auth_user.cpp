/*
 * Reads the signed-in user from JSON, with exam, phone and consent version optional, and picks one
 * contact text from phone or e-mail.
 */
#include "data/auth_user.h"

namespace zp {

AuthUser AuthUser::fromJson(const Json &json)
{
    const JsonFields f(json, "AuthUser");
    AuthUser user;
    user.id = f.whole("id");
    user.email = f.text("email");
    user.fullName = f.text("full_name");
    user.role = f.text("role");
    user.targetExam = f.optText("target_exam");
    user.phone = f.optText("phone");
    user.consentVersion = f.optWhole("consent_version");
    return user;
}

QString AuthUser::contact() const
{
    if (!phone || phone->isEmpty()) {
        return email;
    }
    // Only this exact form is split; another phone is returned as stored.
    if (phone->size() == 13 && phone->startsWith(QStringLiteral("977"))) {
        return QStringLiteral("+977 ") + phone->right(10);
    }
    return *phone;
}

} // namespace zp
