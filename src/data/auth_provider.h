#pragma once

#include "data/auth.h"
#include "data/providers.h"
#include "state/state.h"

#include <vector>

// The session of the whole program. Watching it starts the restore of the stored session.
inline const zp::state::NotifierProvider<AuthController> authProvider{[] {
    return AuthController::inContainer(
        [](const zp::state::Ref &ref) -> ApiClient & { return *ref.read(apiClientProvider); });
}};

// The session's side of the backend client: a 401 to a request that carried a token ends the
// session. Put these into the root container.
[[nodiscard]] std::vector<zp::state::Override> sessionOverrides();

// Keeps sessionTokenProvider equal to the signed-in token, from now on until `context` goes.
// Call it before anything else watches authProvider, so that the token is set first.
zp::state::Subscription feedSessionToken(zp::state::Container &container, QObject *context);
