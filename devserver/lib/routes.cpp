/*
 * Calls the install functions of the areas in turn, handing each the same server and store so that
 * they share state.
 */
#include "routes.h"

#include "routes_practical.h"

namespace dev {

void installAllRoutes(DevServer &server, SeedStore &store)
{
    installAuthRoutes(server, store);
    installPracticalRoutes(server, store);
    installCatalogRoutes(server, store);
    installShopRoutes(server, store);
    installTypingRoutes(server, store);
    installLiveRoutes(server, store);
    installUpdateRoutes(server, store);
}

} // namespace dev
