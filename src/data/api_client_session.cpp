// The session endpoints of ApiClient.
#include "data/api_client.h"

namespace zp {

namespace {

// The keys that close both sign-in bodies, in their order; no host name, no key.
void describeDevice(Json &body, const AppConfig &config, const QString &deviceName)
{
    // Both sign-in calls come through here, so a key added to this function reaches the two
    // endpoints at once.
    body["platform"] = AppConfig::kPlatform;
    body["app_version"] = config.appVersion.toStdString();
    // An empty name leaves the key out instead of sending an empty string.
    if (!deviceName.isEmpty()) {
        body["device_name"] = deviceName.toStdString();
    }
}

} // namespace

// First step of signing in by code. The phone and device id sent here go out again in verifyCode,
// next to the code itself.
QCoro::Task<OtpSent> ApiClient::sendCode(QString deviceId, QString phone)
{
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    body["device_id"] = deviceId.toStdString();
    Request request = Request::withBody("POST", QStringLiteral("/auth/otp/send"), std::move(body));
    return fetchRecord<OtpSent>(std::move(request));
}

// Second step: trades the code for an AuthResult, the same record that deviceSignIn and
// refreshSession return, so callers can treat all three alike.
QCoro::Task<AuthResult> ApiClient::verifyCode(QString code, QString deviceId, QString deviceName,
                                              QString phone)
{
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    body["code"] = code.toStdString();
    body["device_id"] = deviceId.toStdString();
    // Comes after the body's own keys, because the device keys are meant to close it.
    describeDevice(body, m_config, deviceName);
    Request request =
        Request::withBody("POST", QStringLiteral("/auth/otp/verify"), std::move(body));
    return fetchRecord<AuthResult>(std::move(request));
}

// Signs in without a code: "device_secret" stands where verifyCode sends "code", and the rest of
// the body is built alike.
QCoro::Task<AuthResult> ApiClient::deviceSignIn(QString deviceId, QString deviceName,
                                                QString deviceSecret, QString phone)
{
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    body["device_id"] = deviceId.toStdString();
    body["device_secret"] = deviceSecret.toStdString();
    describeDevice(body, m_config, deviceName);
    Request request =
        Request::withBody("POST", QStringLiteral("/auth/device/signin"), std::move(body));
    return fetchRecord<AuthResult>(std::move(request));
}

// Sends the given token in a header, with no body.
QCoro::Task<AuthResult> ApiClient::refreshSession(QString token)
{
    Request request = Request::call("POST", QStringLiteral("/auth/refresh"));
    // A token that fails isUsableToken never gets into a header. The request still goes out, just
    // without this one, and the server's answer decides the outcome.
    if (isUsableToken(token)) {
        request.headers.append({kAuthorization, "Bearer " + token.toUtf8()});
    }
    return fetchRecord<AuthResult>(std::move(request));
}

// The answer's content is of no use here, so fetchIgnored is called and the task yields nothing.
QCoro::Task<void> ApiClient::signOutOnServer()
{
    return fetchIgnored(Request::call("POST", QStringLiteral("/auth/logout")));
}

// A PATCH with the name as its only key; the caller gets the user back as the server now holds it.
QCoro::Task<AuthUser> ApiClient::setName(QString fullName)
{
    Json body = Json::object();
    body["full_name"] = fullName.toStdString();
    Request request = Request::withBody("PATCH", QStringLiteral("/auth/me"), std::move(body));
    return fetchRecord<AuthUser>(std::move(request));
}

// Returns the updated user, so the caller need not fetch it again to see the consent.
QCoro::Task<AuthUser> ApiClient::acceptRecordingConsent()
{
    Json body = Json::object();
    // Must stay a number: the string "1" would be another JSON type.
    body["version"] = 1; // the consent text's version, a number on the wire
    Request request = Request::withBody("POST", QStringLiteral("/auth/consent"), std::move(body));
    return fetchRecord<AuthUser>(std::move(request));
}

} // namespace zp
