/*
 * Signs users in by a one-time code or by a device secret, and serves refresh, logout, name and
 * consent. The send handler leaves a code under the phone in store.pendingCodes; verify must find
 * it there, creates the user if the phone is new, and issues the device secret that the device
 * sign-in asks for later. Successful sign-ins and refreshes end in authResult(), which opens a
 * session in the shared store. Refusals leave the handlers as HttpError.
 */
#include "route_helpers.h"
#include "routes.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace dev {

namespace {

const QString kBadPhone = QStringLiteral("Enter a valid Nepali mobile number.");
const QString kBadCode = QStringLiteral("The code is wrong or has expired. Please try again.");
const QString kUnknownDevice =
    QStringLiteral("This computer is not recognised for this number. Sign in with a code.");

// Takes the ten-digit form without a country code: 9801234567 passes, 9779801234567 does not. The
// result is the key of pendingCodes, so send and verify must both get it from here.
QString validPhone(const Json &body)
{
    static const QRegularExpression pattern(QStringLiteral("^9[78]\\d{8}$"));
    const QString phone = body::requiredText(body, "phone");
    if (!pattern.match(phone).hasMatch())
        throw HttpError(422, kBadPhone);
    return phone;
}

// The sign-in bodies name the client; both keys are required of every client.
void requireClient(const Json &body)
{
    (void)body::requiredText(body, "platform");
    (void)body::requiredText(body, "app_version");
    (void)body::optionalText(body, "device_name");
}

// Opens a session on every call, so call it only once the request has been accepted. A missing
// secret leaves "device_secret" out of the result instead of writing null, and a name of spaces
// alone still counts as needing one.
Json authResult(SeedStore &store, const SeedUser &user, const QString &deviceId, bool isNew,
                const std::optional<QString> &deviceSecret)
{
    Json result{{"access_token", store.openSession(user.id, deviceId).toStdString()},
                {"token_type", "bearer"},
                {"user", user.toJson()},
                {"is_new_user", isNew},
                {"needs_name", user.fullName.trimmed().isEmpty()}};
    if (deviceSecret)
        result["device_secret"] = deviceSecret->toStdString();
    return result;
}

// A seeded phone keeps its fixed code. Others get a random one; the upper bound is exclusive, so
// it runs from 100000 to 999999 and has six digits without padding.
QString codeFor(const SeedStore &store, const QString &phone)
{
    for (const SeedPhone &seeded : store.phones) {
        if (seeded.phone == phone)
            return seeded.code;
    }
    return QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
}

} // namespace

void installAuthRoutes(DevServer &server, SeedStore &store)
{
    server.on("POST", QStringLiteral("/auth/otp/send"), [&store](const Request &request) {
        const Json body = body::object(request);
        const QString phone = validPhone(body);
        (void)body::requiredText(body, "device_id");
        const QString code = codeFor(store, phone);
        // A second send replaces the first code, so only the latest one verifies.
        store.pendingCodes.insert(phone, code);
        return Response::json(Json{{"expires_in", store.otpExpiresIn},
                                   {"resend_in", store.otpResendIn},
                                   {"dev_code", code.toStdString()}});
    });

    server.on("POST", QStringLiteral("/auth/otp/verify"), [&store](const Request &request) {
        const Json body = body::object(request);
        const QString phone = validPhone(body);
        const QString code = body::requiredText(body, "code");
        const QString deviceId = body::requiredText(body, "device_id");
        requireClient(body);
        // No pending code and a wrong code get the same answer. A wrong try leaves the entry in
        // place, so the right code still works afterwards.
        const auto pending = store.pendingCodes.constFind(phone);
        if (pending == store.pendingCodes.constEnd() || *pending != code)
            throw HttpError(400, kBadCode);
        // A code works once. The iterator above must not be used after this.
        store.pendingCodes.remove(phone);

        SeedUser *user = store.userByPhone(phone);
        const bool isNew = user == nullptr;
        // Users are stored with the country code in front: 9801234567 becomes 9779801234567. The
        // pointer is taken from what addUser() returns, not from the local copy, which ends with
        // this block.
        if (isNew) {
            SeedUser fresh;
            fresh.phone = QStringLiteral("977") + phone;
            user = &store.addUser(fresh);
        }
        const QString secret = store.deviceSecretFor(phone, deviceId);
        return Response::json(authResult(store, *user, deviceId, isNew, secret));
    });

    server.on("POST", QStringLiteral("/auth/device/signin"), [&store](const Request &request) {
        const Json body = body::object(request);
        const QString phone = validPhone(body);
        const QString deviceId = body::requiredText(body, "device_id");
        const QString secret = body::requiredText(body, "device_secret");
        requireClient(body);
        // The secret belongs to the pair of phone and device, so another device id with the same
        // phone finds a different entry or none.
        const QString key = phone + QLatin1Char('|') + deviceId;
        SeedUser *user = store.userByPhone(phone);
        // value() gives an empty string for an unknown key, which would equal an empty secret in
        // the request; the isEmpty() test refuses that case.
        if (!user || store.deviceSecrets.value(key) != secret || secret.isEmpty())
            throw HttpError(401, kUnknownDevice);
        return Response::json(authResult(store, *user, deviceId, false, std::nullopt));
    });

    server.on("POST", QStringLiteral("/auth/refresh"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        const QString deviceId = store.sessions.value(request.bearerToken()).deviceId;
        std::optional<QString> secret;
        // A session without a device id, or a user without a phone, gets no secret. The stored
        // phone is cut back to ten digits because verify asks for the secret under that form.
        if (!deviceId.isEmpty() && user.phone)
            secret = store.deviceSecretFor(tenDigitPhone(*user.phone), deviceId);
        return Response::json(authResult(store, user, deviceId, false, secret));
    });

    server.on("POST", QStringLiteral("/auth/logout"), [&store](const Request &request) {
        (void)store.authenticate(request);
        store.sessions.remove(request.bearerToken());
        return Response::json(Json{{"ok", true}});
    });

    server.on("PATCH", QStringLiteral("/auth/me"), [&store](const Request &request) {
        SeedUser &user = store.authenticate(request);
        const Json body = body::object(request);
        // Trimmed before the test, so a name of spaces is refused and the stored name has none at
        // its ends.
        const QString name = body::requiredText(body, "full_name").trimmed();
        if (name.isEmpty())
            throw HttpError(422, QStringLiteral("Enter your name."));
        user.fullName = name;
        return Response::json(user.toJson());
    });

    server.on("POST", QStringLiteral("/auth/consent"), [&store](const Request &request) {
        SeedUser &user = store.authenticate(request);
        const Json body = body::object(request);
        const qint64 version = body::requiredInt(body, "version");
        if (version < 1)
            throw HttpError(422, QStringLiteral("Unknown consent version."));
        user.consentVersion = version;
        return Response::json(user.toJson());
    });
}

} // namespace dev
