#include "ui/score_color.h"

#include "kit/theme.h"

namespace zp {

QColor scoreColor(double fraction)
{
    const double percent = fraction * 100.0;
    if (percent >= 75.0)
        return Palette::green;
    if (percent >= 40.0)
        return Palette::amber;
    return Palette::red; // NaN lands here too
}

} // namespace zp
