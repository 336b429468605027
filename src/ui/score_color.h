#pragma once

#include <QColor>

namespace zp {

// By percentage: at least 75 green, at least 40 amber, below (or not a number) red.
[[nodiscard]] QColor scoreColor(double fraction);

} // namespace zp
