#pragma once

// The shared providers of the whole program: configuration, the backend client, the signed-in
// token, the active post, the dashboard and the practical attempts, and the small platform
// functions screens share. Lists of the catalogue, notices, typing and live sessions are in
// data/list_providers.h; the attempt tracker in data/attempt_tracker.h.

#include "core/clock.h"
#include "core/config.h"
#include "core/platform.h"
#include "data/api_client.h"
#include "data/auth.h"
#include "data/models.h"
#include "data/session_records.h"
#include "state/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The clock behind every timer and time stamp of the providers; tests put a fake one here.
inline const zp::state::Provider<Clock *> clockProvider{
    [](zp::state::Ref &) { return &Clock::system(); }};

inline const zp::state::Provider<AppConfig> appConfigProvider{
    [](zp::state::Ref &) { return AppConfig::fromBuild(); }};

// The session: restored from the token store at first use, then signed in and out by the
// sign-in dialog, the shell and a 401 answer.
[[nodiscard]] std::unique_ptr<AuthController> makeAuthController();
inline const zp::state::NotifierProvider<AuthController> authProvider{&makeAuthController};

// The access token of a signed-in state; none while restoring or signed out.
[[nodiscard]] std::optional<QString> tokenOf(const AuthState &state);

// What providers of per-user data watch: the token of authProvider's state, which tells only
// when the token itself changes (not on a new name or an accepted consent).
[[nodiscard]] std::optional<QString> selectToken(zp::state::Ref &ref);
inline const zp::state::Provider<std::optional<QString>> tokenProvider{&selectToken};

// What the client does on a 426 answer: turns the offered version into a mandatory update.
// Start-up fills it in with the update state's owner; until then it does nothing.
using OutdatedAppHook = std::function<void(const OutdatedApp &)>;
inline const zp::state::Provider<OutdatedAppHook> outdatedAppHookProvider{
    [](zp::state::Ref &) { return OutdatedAppHook([](const OutdatedApp &) {}); }};

// The one backend client, built once: its three functions (the token; a 401 ends the session;
// a 426 goes to the update hook) read at call time, so nothing they touch ever rebuilds it.
// Coroutines keep the raw pointer across their awaits (the container owns the client).
[[nodiscard]] std::shared_ptr<ApiClient> makeApiClient(zp::state::Ref &ref);
inline const zp::state::Provider<std::shared_ptr<ApiClient>> apiClientProvider{
    [](zp::state::Ref &ref) { return makeApiClient(ref); }};

// The post the candidate works on; every token change clears it.
class ActivePostController final : public zp::state::Notifier<std::optional<qint64>> {
public:
    State build(zp::state::Ref &ref) override
    {
        (void)ref.watch(tokenProvider);
        return std::nullopt;
    }
    void set(std::optional<qint64> postId) { setState(postId); }
};
inline const zp::state::NotifierProvider<ActivePostController> activePostIdProvider;

[[nodiscard]] QCoro::Task<Dashboard> fetchDashboard(zp::state::Ref ref);
inline const zp::state::FutureProvider<Dashboard> dashboardProvider{&fetchDashboard};

// Token-blind on purpose: fetched again only when invalidated or watched anew.
[[nodiscard]] QCoro::Task<PracticalAttempt> fetchAttempt(zp::state::Ref ref, qint64 attemptId);
inline const zp::state::Family<zp::state::FutureProvider<PracticalAttempt>, qint64> attemptProvider{
    &fetchAttempt};

[[nodiscard]] QCoro::Task<QList<PracticalAttempt>> fetchAttemptHistory(zp::state::Ref ref,
                                                                       qint64 setId);
inline const zp::state::Family<zp::state::FutureProvider<QList<PracticalAttempt>>, qint64>
    attemptHistoryProvider{&fetchAttemptHistory};

// Opens a web or e-mail address in the default program; throws OpenError when it cannot.
// Start-up installs the desktop's opener (services); without it nothing is opened.
using UrlOpener = std::function<void(const QUrl &)>;
inline const zp::state::Provider<UrlOpener> urlOpenerProvider{[](zp::state::Ref &) {
    return UrlOpener(
        [](const QUrl &) { throw OpenError(QStringLiteral("This link cannot be opened here.")); });
}};

// Whether the app window has the focus now.
using WindowFocusQuery = std::function<QCoro::Task<bool>()>;
[[nodiscard]] QCoro::Task<bool> appWindowFocused();
inline const zp::state::Provider<WindowFocusQuery> windowFocusedProvider{
    [](zp::state::Ref &) { return WindowFocusQuery(&appWindowFocused); }};
