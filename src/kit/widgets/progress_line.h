#pragma once

class QColor;
class QProgressBar;
class QWidget;

namespace zp {

// A thin progress bar of 0..1000 without text: a `track` line `height` px high with round ends,
// filled in `fill`. It brings its own looks, so it looks the same under any application sheet.
[[nodiscard]] QProgressBar *progressLine(int height, const QColor &track, const QColor &fill,
                                         QWidget *parent);

} // namespace zp
