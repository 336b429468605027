#include "routes.h"

#include "routes_practical.h"

namespace dev {

void installAllRoutes(DevServer &server, SeedStore &store)
{
    installAuthRoutes(server, store);
    installPracticalRoutes(server, store);
    installHelpRoutes(server);
}

} // namespace dev
