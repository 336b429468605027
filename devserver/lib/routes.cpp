#include "routes.h"

#include "routes_practical.h"

namespace dev {

void installAllRoutes(DevServer &server, SeedStore &store)
{
    installAuthRoutes(server, store);
    installCatalogRoutes(server, store);
    installShopRoutes(server, store);
    installTypingRoutes(server, store);
    installLiveRoutes(server, store);
    store.areas.push_back(std::make_shared<PracticalRoutes>(
        server, [&store](const QByteArray &token) { return store.sessions.contains(token); }));
}

} // namespace dev
