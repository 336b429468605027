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
#include "data/practical_records.h"
#include "data/session_records.h"
#include "state/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace zp {

// The clock behind every timer and time stamp of the providers; tests put a fake one here.
inline const Provider<Clock *> clockProvider{[](Ref &) { return &Clock::system(); }};

inline const Provider<AppConfig> appConfigProvider{[](Ref &) { return AppConfig::fromBuild(); }};

// The session: restored from the token store at first use, then signed in and out by the
// sign-in dialog, the shell and a 401 answer.
[[nodiscard]] std::unique_ptr<AuthController> makeAuthController();
inline const NotifierProvider<AuthController> authProvider{&makeAuthController};

// The access token of a signed-in state; none while restoring or signed out.
[[nodiscard]] std::optional<QString> tokenOf(const AuthState &state);

// What providers of per-user data watch: the token of authProvider's state, which tells only
// when the token itself changes (not on a new name or an accepted consent).
[[nodiscard]] std::optional<QString> selectToken(Ref &ref);
inline const Provider<std::optional<QString>> tokenProvider{&selectToken};

// What the client does on a 426 answer: turns the offered version into a mandatory update.
// Start-up fills it in with the update state's owner; until then it does nothing.
using OutdatedAppHook = std::function<void(const OutdatedApp &)>;
inline const Provider<OutdatedAppHook> outdatedAppHookProvider{
    [](Ref &) { return OutdatedAppHook([](const OutdatedApp &) {}); }};

// The one backend client, built once: its three functions (the token; a 401 ends the session;
// a 426 goes to the update hook) read at call time, so nothing they touch ever rebuilds it.
// Coroutines keep the raw pointer across their awaits (the container owns the client).
[[nodiscard]] std::shared_ptr<ApiClient> makeApiClient(Ref &ref);
inline const Provider<std::shared_ptr<ApiClient>> apiClientProvider{
    [](Ref &ref) { return makeApiClient(ref); }};

// The post the candidate works on; every token change clears it.
class ActivePostController final : public Notifier<std::optional<qint64>> {
public:
    State build(Ref &ref) override
    {
        (void)ref.watch(tokenProvider);
        return std::nullopt;
    }
    void set(std::optional<qint64> postId) { setState(postId); }
};
inline const NotifierProvider<ActivePostController> activePostIdProvider;

[[nodiscard]] QCoro::Task<Dashboard> fetchDashboard(Ref ref);
inline const FutureProvider<Dashboard> dashboardProvider{&fetchDashboard};

// Token-blind on purpose: fetched again only when invalidated or watched anew.
[[nodiscard]] QCoro::Task<PracticalAttempt> fetchAttempt(Ref ref, qint64 attemptId);
inline const Family<FutureProvider<PracticalAttempt>, qint64> attemptProvider{&fetchAttempt};

[[nodiscard]] QCoro::Task<QList<PracticalAttempt>> fetchAttemptHistory(Ref ref, qint64 setId);
inline const Family<FutureProvider<QList<PracticalAttempt>>, qint64> attemptHistoryProvider{
    &fetchAttemptHistory};

// Opens a web or e-mail address in the default program (UrlOpener, core/platform.h).
// Start-up installs the desktop's opener (services); without it nothing is opened.
[[nodiscard]] QCoro::Task<void> refuseToOpen(QUrl url);
inline const Provider<UrlOpener> urlOpenerProvider{
    [](Ref &) { return UrlOpener([](const QUrl &url) { return refuseToOpen(url); }); }};

// Whether the app window has the focus now.
using WindowFocusQuery = std::function<QCoro::Task<bool>()>;
[[nodiscard]] QCoro::Task<bool> appWindowFocused();
inline const Provider<WindowFocusQuery> windowFocusedProvider{
    [](Ref &) { return WindowFocusQuery(&appWindowFocused); }};

} // namespace zp
