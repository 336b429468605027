#pragma once

#include "data/api_client.h"
#include "data/auth_user.h"
#include "data/device.h"
#include "data/token_store.h"
#include "state/notifier_provider.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

namespace zp {

// The stored session is being restored.
struct AuthLoading {
    bool operator==(const AuthLoading &) const = default;
};

struct SignedIn {
    AuthUser user;
    QString token; // the bearer of every request
    bool operator==(const SignedIn &) const = default;
};

struct SignedOut {
    std::optional<QString> message; // why the session ended, shown by the guest home
    bool operator==(const SignedOut &) const = default;
};

using AuthState = std::variant<AuthLoading, SignedIn, SignedOut>;

// The user of a session restored while the backend could not be reached.
[[nodiscard]] AuthUser placeholderUser();

inline constexpr QLatin1StringView kSessionExpiredMessage{
    "Your session expired. Please sign in again."};

// Who is signed in. Restores the stored session at start, signs in with an SMS code or this
// computer's device secret, and signs out (also when the backend answers 401).
// Works on its own (tests) or as the controller of a notifier provider, whose state follows it.
class AuthController final : public QObject, public Notifier<AuthState> {
    Q_OBJECT
public:
    // Read each time they are needed, as the providers may rebuild them.
    struct Services {
        std::function<ApiClient &()> api;
        std::function<TokenStore &()> tokens;
        std::function<DeviceStore &()> devices;
        std::function<QString()> hostName; // empty: the computer's network host name
    };

    // Starts in AuthLoading; the restore runs as soon as the event loop turns.
    explicit AuthController(Services services, QObject *parent = nullptr);

    // For a notifier provider: the token and device stores are read from tokenStoreProvider
    // and deviceStoreProvider, the client through `api`, each time they are needed.
    using ApiLookup = std::function<ApiClient &(const Ref &)>;
    [[nodiscard]] static std::unique_ptr<AuthController> inContainer(ApiLookup api);

    [[nodiscard]] const AuthState &state() const { return m_state; }
    AuthState build(Ref &ref) override;

    // Failures reach the caller; the state does not change.
    [[nodiscard]] QCoro::Task<OtpSent> sendCode(QString phone);
    [[nodiscard]] QCoro::Task<AuthResult> verifyCode(QString code, QString phone);
    // None when this computer holds no secret for the phone or the backend refuses it.
    [[nodiscard]] QCoro::Task<std::optional<AuthResult>> signInKnownDevice(QString phone);
    [[nodiscard]] QCoro::Task<> setName(QString name);
    [[nodiscard]] QCoro::Task<> acceptRecordingConsent();
    [[nodiscard]] QCoro::Task<> logout(std::optional<QString> message = std::nullopt,
                                       bool server = true);
    // The backend client's 401 hook: ends a signed-in session at once, without asking the server.
    void sessionExpired();

Q_SIGNALS:
    void stateChanged();

private:
    [[nodiscard]] QCoro::Task<> restore();
    void startRestore();
    [[nodiscard]] QString hostName() const;
    void keepDeviceSecret(const AuthResult &result);
    void signedIn(const AuthResult &result);
    void endSession(std::optional<QString> message);
    void setState(AuthState state);
    [[nodiscard]] std::optional<QString> signedInToken() const;

    Services m_services;
    AuthState m_state = AuthLoading{};
    bool m_attached = false; // to a container, whose copy of the state follows ours
    // Counts state changes, so an operation can tell that another one ended its session.
    quint64 m_generation = 0;
};

} // namespace zp
