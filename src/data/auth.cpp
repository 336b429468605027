/*
 * Keeps the sign-in state as one AuthState value and changes it in setState, which also counts the
 * change and tells the container and the signal's listeners. Signing in and ending a session
 * update the token store first and publish the state afterwards. Operations that wait for the
 * backend hold a QPointer to the controller, because it may be destroyed meanwhile. After the
 * wait, restore compares the change count and the profile updates compare the token, so a late
 * answer does not replace a newer session.
 */
#include "data/auth.h"

#include "core/async.h"
#include "data/session_providers.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

namespace zp {

Q_LOGGING_CATEGORY(lcAuth, "zp.auth")

namespace {

// A 13-character "977…" phone is stored under its last 10 digits, as the sign-in dialog takes it.
QString shortPhone(const QString &phone)
{
    // Both tests are needed: a 10-digit number that happens to begin with 977 must keep all its
    // digits.
    if (phone.size() == 13 && phone.startsWith(QStringLiteral("977"))) {
        return phone.right(10);
    }
    return phone;
}

} // namespace

AuthUser placeholderUser()
{
    AuthUser user;
    // The name makes hasName() true and the role makes isAdmin() false for as long as the real
    // user is not known.
    user.id = 0;
    user.email = QString();
    user.fullName = QStringLiteral("Candidate");
    user.role = QStringLiteral("student");
    return user;
}

AuthController::AuthController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // The zero timer delays the restore until the constructor has returned. inContainer() depends
    // on this: it constructs with empty services and fills them in afterwards, and calling an
    // empty std::function would throw.
    QTimer::singleShot(0, this, &AuthController::startRestore);
}

std::unique_ptr<AuthController> AuthController::inContainer(ApiLookup api)
{
    auto controller = std::make_unique<AuthController>(Services{});
    // The lambdas need the controller's address, which exists only after construction. They are
    // stored in the controller itself, and moving the unique_ptr does not move the object, so the
    // plain pointer stays valid for them.
    AuthController *self = controller.get();
    controller->m_services = Services{
        .api = [self, api = std::move(api)]() -> ApiClient & { return api(self->ref()); },
        .tokens = [self]() -> TokenStore & { return *self->ref().read(tokenStoreProvider); },
        .devices = [self]() -> DeviceStore & { return *self->ref().read(deviceStoreProvider); },
        .hostName = {},
    };
    return controller;
}

AuthState AuthController::build(Ref &)
{
    // From here on setState also passes changes to the container. A change made before this point
    // is not lost, because the current state is returned as the first one.
    m_attached = true;
    return m_state;
}

void AuthController::startRestore()
{
    zp::startDetached(restore(), lcAuth(), "session restore");
}

QCoro::Task<> AuthController::restore()
{
    QPointer<AuthController> self(this);
    // Noted before the wait. If the count is 0 here and the user signs in during the refresh, it
    // becomes 1 and the refresh answer is dropped.
    const quint64 generation = m_generation;
    const std::optional<QString> token = m_services.tokens().read();
    if (!token) {
        setState(SignedOut{});
        co_return;
    }
    // A stored token that cannot go into a header as it is (a line break would add headers of
    // its own, megabytes would be refused by every server) is never sent: the session is over.
    if (!isUsableToken(*token)) {
        endSession(QString(kSessionExpiredMessage));
        co_return;
    }

    std::optional<AuthResult> result;
    // The outcome is carried out of the handlers in these variables and judged once below. With no
    // result, only status 401 or an unusable new token ends the session; another status or none
    // opens it offline.
    std::optional<int> status;
    bool refused = false;
    try {
        result = co_await m_services.api().refreshSession(*token);
    } catch (const ApiException &error) {
        status = error.statusCode();
    } catch (const UnusableToken &) {
        refused = true; // the backend's new token is no token: nothing to go on with
    } catch (const std::exception &error) {
        // An answer that does not fit: open offline like any other failure, never hang.
        qCWarning(lcAuth, "session refresh answer unusable: %s", error.what());
    } catch (...) {
        qCWarning(lcAuth, "session refresh failed unexpectedly");
    }
    // A sign-out during the refresh wins over its answer.
    if (!self || m_generation != generation) {
        co_return;
    }

    try {
        if (result) {
            // The refresh may bring a new access token, so the stored one is replaced before the
            // state shows it.
            keepDeviceSecret(*result);
            m_services.tokens().write(result->accessToken);
            setState(SignedIn{result->user, result->accessToken});
        } else if (status == 401 || refused) {
            endSession(QString(kSessionExpiredMessage));
        } else {
            // The old token stays in the store, so the next start can try the refresh again.
            setState(SignedIn{placeholderUser(), *token});
        }
    } catch (...) {
        qCWarning(lcAuth, "session restore failed unexpectedly");
    }
}

QString AuthController::hostName() const
{
    return m_services.hostName ? m_services.hostName() : QSysInfo::machineHostName();
}

void AuthController::keepDeviceSecret(const AuthResult &result)
{
    // Secrets are filed by phone, so without a phone there is no key to store one under.
    if (!result.deviceSecret || !result.user.phone) {
        return;
    }
    m_services.devices().keepSecret(shortPhone(*result.user.phone), *result.deviceSecret);
}

void AuthController::signedIn(const AuthResult &result)
{
    // Written before the state is published, so a listener that reads the store finds the new
    // token.
    m_services.tokens().write(result.accessToken);
    setState(SignedIn{result.user, result.accessToken});
}

void AuthController::endSession(std::optional<QString> message)
{
    m_services.tokens().clear();
    setState(SignedOut{std::move(message)});
}

void AuthController::setState(AuthState state)
{
    // State and count change before anyone is told, so a listener that calls back in sees the new
    // session. The count rises even when the new state equals the old one.
    m_state = std::move(state);
    ++m_generation;
    if (m_attached) {
        // The qualified name is needed: a plain setState would call this same function again
        // without end.
        Notifier::setState(m_state);
    }
    Q_EMIT stateChanged();
}

std::optional<QString> AuthController::signedInToken() const
{
    // Gives none both while loading and when signed out. Callers use that to skip work that needs
    // a session.
    if (const auto *in = std::get_if<SignedIn>(&m_state)) {
        return in->token;
    }
    return {};
}

QCoro::Task<OtpSent> AuthController::sendCode(QString phone)
{
    const QString deviceId = m_services.devices().id();
    co_return co_await m_services.api().sendCode(deviceId, phone);
}

QCoro::Task<AuthResult> AuthController::verifyCode(QString code, QString phone)
{
    QPointer<AuthController> self(this);
    const QString deviceId = m_services.devices().id();
    AuthResult result = co_await m_services.api().verifyCode(code, deviceId, hostName(), phone);
    // Without the controller the caller still gets the answer, but nothing is stored and no state
    // changes.
    if (!self) {
        co_return result;
    }
    // Filed under the phone as the caller passed it, the same form signInKnownDevice() looks up.
    if (result.deviceSecret) {
        m_services.devices().keepSecret(phone, *result.deviceSecret);
    }
    signedIn(result);
    co_return result;
}

QCoro::Task<std::optional<AuthResult>> AuthController::signInKnownDevice(QString phone)
{
    QPointer<AuthController> self(this);
    const std::optional<QString> secret = m_services.devices().secretFor(phone);
    if (!secret) {
        co_return std::nullopt;
    }
    const QString deviceId = m_services.devices().id();
    std::optional<int> refused;
    try {
        AuthResult result =
            co_await m_services.api().deviceSignIn(deviceId, hostName(), *secret, phone);
        if (self) {
            signedIn(result);
        }
        co_return result;
    } catch (const ApiException &error) {
        refused = error.statusCode();
    }
    // Only a 401 drops the secret. After a 500, say, it is kept for another try, though the caller
    // gets none in both cases.
    if (self && refused == 401) {
        m_services.devices().forgetSecret(phone);
    }
    co_return std::nullopt;
}

QCoro::Task<> AuthController::setName(QString name)
{
    QPointer<AuthController> self(this);
    // The token marks the session here, not the change count, so a consent accepted meanwhile
    // under the same token does not discard the new name.
    const std::optional<QString> token = signedInToken();
    if (!token) {
        co_return;
    }
    AuthUser user = co_await m_services.api().setName(name.trimmed());
    // Only onto the session it was asked for: a sign-out meanwhile is not undone.
    if (self && signedInToken() == token) {
        setState(SignedIn{std::move(user), *token});
    }
}

QCoro::Task<> AuthController::acceptRecordingConsent()
{
    QPointer<AuthController> self(this);
    const std::optional<QString> token = signedInToken();
    if (!token) {
        co_return;
    }
    AuthUser user = co_await m_services.api().acceptRecordingConsent();
    // As in setName, the answer replaces the whole user and the token stays.
    if (self && signedInToken() == token) {
        setState(SignedIn{std::move(user), *token});
    }
}

QCoro::Task<> AuthController::logout(std::optional<QString> message, bool server)
{
    QPointer<AuthController> self(this);
    // The server is asked while the token is still held, since endSession clears it.
    if (server && signedInToken()) {
        try {
            co_await m_services.api().signOutOnServer();
        } catch (...) {
            // Signing out here goes on whatever the server says.
        }
        if (!self) {
            co_return;
        }
    }
    endSession(std::move(message));
}

void AuthController::sessionExpired()
{
    // When several requests fail with 401 together, the first ends the session and the later calls
    // find no token. During the restore this does nothing, and restore() judges the refresh answer
    // itself.
    if (signedInToken()) {
        endSession(QString(kSessionExpiredMessage));
    }
}

} // namespace zp
