#pragma once

#include <QByteArray>
#include <QStringView>

namespace zp {

// The font in `data` (an OpenType/TrueType file, or its WOFF packing) as a plain OpenType file
// whose family and style names are `family` and `style`. Empty when `data` is no font this can
// read. Fonts that ship one weight per family ("Mukta", "Mukta Medium", "Mukta SemiBold") become
// the weights of one family this way, so the font database picks the face by weight.
[[nodiscard]] QByteArray fontWithFamily(const QByteArray &data, QStringView family,
                                        QStringView style);

} // namespace zp
