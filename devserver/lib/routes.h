#pragma once

#include "dev_server.h"
#include "seed_store.h"

namespace dev {

// Every route of the demo backend. Each area has its own routes_<area>.cpp with one install
// function declared here and called by installAllRoutes().
void installAllRoutes(DevServer &server, SeedStore &store);

void installAuthRoutes(DevServer &server, SeedStore &store);
void installPracticalRoutes(DevServer &server, SeedStore &store);
void installCatalogRoutes(DevServer &server, SeedStore &store);
void installShopRoutes(DevServer &server, SeedStore &store);
void installTypingRoutes(DevServer &server, SeedStore &store);
void installLiveRoutes(DevServer &server, SeedStore &store);
// GET /app/update (a signed offer while store.updateOffered) and the test installer it names.
void installUpdateRoutes(DevServer &server, SeedStore &store);

// The numeric "{name}" segment of a matched route; 422 when it is not a number.
[[nodiscard]] qint64 routeId(const Request &request, const char *name);

} // namespace dev
