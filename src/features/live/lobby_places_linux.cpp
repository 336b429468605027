/*
 * Answers the lobby's platform questions with the Linux texts and the running kernel's name.
 */
#include "features/live/lobby_controller.h"

#include <QSysInfo>

namespace zp::lobby {

const PlaceTexts &platformPlaces()
{
    static const PlaceTexts places = linuxPlaces();
    return places;
}

QString systemName()
{
    return QSysInfo::kernelType();
}

} // namespace zp::lobby
