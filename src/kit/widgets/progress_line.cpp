#include "kit/widgets/progress_line.h"

#include <QColor>
#include <QProgressBar>

namespace zp {

QProgressBar *progressLine(int height, const QColor &track, const QColor &fill, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    // The style sheet's chunk is the one fill that follows the value with round ends.
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: "
                                      "%3px; } QProgressBar::chunk { background: %2; "
                                      "border-radius: %3px; }")
                           .arg(track.name(), fill.name())
                           .arg(height / 2));
    return bar;
}

} // namespace zp
