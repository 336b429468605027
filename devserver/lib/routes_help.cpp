#include "routes.h"

namespace dev {

// The explanatory videos by service name; the discussion has none yet, and the other keys show
// that the client takes only non-empty texts.
void installHelpRoutes(DevServer &server)
{
    server.on("GET", QStringLiteral("/catalog/help"), [](const Request &) {
        Json body = Json::object();
        body["typing"] = "https://videos.example.com/help/typing";
        body["practical"] = "https://videos.example.com/help/practical";
        body["discussion"] = "";
        body["interview"] = "https://videos.example.com/help/interview";
        body["intro_seconds"] = 90;
        return Response::json(body);
    });
}

} // namespace dev
