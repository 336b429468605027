/*
 * Answers the lobby's platform questions with the Windows texts and a fixed name.
 */
#include "features/live/lobby_controller.h"

namespace zp::lobby {

const PlaceTexts &platformPlaces()
{
    static const PlaceTexts places = windowsPlaces();
    return places;
}

QString systemName()
{
    return QStringLiteral("windows");
}

} // namespace zp::lobby
