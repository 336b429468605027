#include "routes.h"

namespace dev {

void installAllRoutes(DevServer &server, SeedStore &store)
{
    installAuthRoutes(server, store);
}

} // namespace dev
