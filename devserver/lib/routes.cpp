#include "routes.h"

#include "routes_practical.h"

namespace dev {

void installAllRoutes(DevServer &server, SeedStore &store)
{
    installAuthRoutes(server, store);
    store.areas.push_back(std::make_shared<PracticalRoutes>(
        server, [&store](const QByteArray &token) { return store.sessions.contains(token); }));
    installUpdateRoutes(server, store);
}

} // namespace dev
