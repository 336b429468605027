/*
 * Supplies the functions behind the shared providers: they build the session controller and the
 * backend client, pick the token out of the session state, and fetch the dashboard and the
 * attempts through that client. The client and the session need each other, so each is given
 * functions that look the other up instead of the object itself.
 */
#include "data/providers.h"

#include <QGuiApplication>

namespace zp {

std::unique_ptr<AuthController> makeAuthController()
{
    return AuthController::inContainer(
        [](const Ref &ref) -> ApiClient & { return *ref.read(apiClientProvider); });
}

std::optional<QString> tokenOf(const AuthState &state)
{
    if (const auto *signedIn = std::get_if<SignedIn>(&state))
        return signedIn->token;
    return std::nullopt;
}

std::optional<QString> selectToken(Ref &ref)
{
    return tokenOf(ref.watch(authProvider));
}

std::shared_ptr<ApiClient> makeApiClient(Ref &ref)
{
    // Watched, unlike the clock: a changed configuration would rebuild the client.
    const AppConfig config = ref.watch(appConfigProvider);
    Clock *clock = ref.read(clockProvider);
    // The functions read at call time and never watch, so the client is built once.
    auto token = [ref]() -> std::optional<QString> { return ref.read(tokenProvider); };
    auto expired = [ref] { ref.read(authProvider.notifier()).sessionExpired(); };
    auto outdated = [ref](const OutdatedApp &offer) {
        const OutdatedAppHook hook = ref.read(outdatedAppHookProvider);
        hook(offer);
    };
    return std::make_shared<ApiClient>(config, std::move(token), std::move(expired),
                                       std::move(outdated), *clock);
}

// The token's value is dropped, but watching it makes a changed token fetch again; a changed
// active post does the same.
[[nodiscard]] QCoro::Task<Dashboard> fetchDashboard(Ref ref)
{
    (void)ref.watch(tokenProvider);
    ApiClient *api = ref.watch(apiClientProvider).get();
    const std::optional<qint64> postId = ref.watch(activePostIdProvider);
    co_return co_await api->dashboard(postId);
}

[[nodiscard]] QCoro::Task<PracticalAttempt> fetchAttempt(Ref ref, qint64 attemptId)
{
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->attempt(attemptId);
}

[[nodiscard]] QCoro::Task<QList<PracticalAttempt>> fetchAttemptHistory(Ref ref, qint64 setId)
{
    ApiClient *api = ref.watch(apiClientProvider).get();
    co_return co_await api->attempts(setId);
}

[[nodiscard]] QCoro::Task<void> refuseToOpen(QUrl)
{
    throw OpenError(QStringLiteral("This link cannot be opened here."));
    // Never reached, but it makes this a coroutine, so the error is kept in the task and thrown
    // where that is awaited, not at the call.
    co_return;
}

[[nodiscard]] QCoro::Task<bool> appWindowFocused()
{
    co_return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace zp
