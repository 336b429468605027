/*
 * Links the session to the backend client's providers in both directions: the expiry hook ends the
 * session, and state changes pass the token on to sessionTokenProvider.
 */
#include "data/auth_provider.h"

using zp::state::Ref;

std::vector<zp::state::Override> sessionOverrides()
{
    std::vector<zp::state::Override> overrides;
    overrides.push_back(sessionExpiredHookProvider.overrideWith([](Ref &ref) {
        return SessionExpiredHook([ref] { ref.read(authProvider.notifier()).sessionExpired(); });
    }));
    return overrides;
}

zp::state::Subscription feedSessionToken(zp::state::Container &container, QObject *context)
{
    // The container is captured by reference, so it must outlive the subscription.
    return container.watch(authProvider, context, [&container](const AuthState &state) {
        std::optional<QString> token;
        if (const auto *in = std::get_if<SignedIn>(&state))
            token = in->token;
        // Loading and signed out pass none, which removes the previous token.
        container.read(sessionTokenProvider.notifier()).set(std::move(token));
    });
}
