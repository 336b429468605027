/*
 * Judges a time against its target and shows the result as a small chip. timeStatus makes the
 * decision for both users: taskTimeText asks it whether to add the overrun, and the chip keeps its
 * answer to choose icon, colours, weight, margins and background.
 */
#include "ui/task_time_chip.h"

#include "core/format.h"
#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zp {

namespace {

// Meant for late statuses: onTime would come out amber too, so the caller sorts it out first.
QColor lateColour(TimeStatus status)
{
    return status == TimeStatus::farOver ? Palette::redSoft : Palette::amber;
}

} // namespace

TimeStatus timeStatus(std::optional<qint64> seconds, std::optional<qint64> targetSeconds)
{
    // Without a time or a usable target nothing counts as late; a target of 0 would otherwise make
    // every time far over.
    if (!seconds || !targetSeconds || *targetSeconds < 1)
        return TimeStatus::onTime;
    const double s = double(*seconds);
    const double target = double(*targetSeconds);
    // The larger limit is tested first, as such a time passes both. Against 100 s, 111 to 149 s is
    // over and 150 s is already farOver.
    if (s >= 1.5 * target)
        return TimeStatus::farOver;
    if (s > 1.1 * target)
        return TimeStatus::over;
    return TimeStatus::onTime;
}

QString taskTimeText(qint64 seconds, std::optional<qint64> targetSeconds)
{
    QString text = formatMmSs(seconds);
    if (targetSeconds)
        text += QStringLiteral(" (target ") + formatMmSs(*targetSeconds) + u')';
    // A late status implies a target, so the dereference holds. 65 s against 60 s is within the 66
    // s limit and gets no "over" part.
    if (timeStatus(seconds, targetSeconds) != TimeStatus::onTime)
        text +=
            QStringLiteral(" · ") + formatMmSs(seconds - *targetSeconds) + QStringLiteral(" over");
    return text;
}

TaskTimeChip::TaskTimeChip(qint64 seconds, std::optional<qint64> targetSeconds, QWidget *parent)
    : QWidget(parent), m_status(timeStatus(seconds, targetSeconds))
{
    setObjectName(QStringLiteral("task-time-chip"));
    const bool late = m_status != TimeStatus::onTime;
    const QColor colour = late ? lateColour(m_status) : Palette::muted;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(late ? QMargins(8, 3, 10, 3) : QMargins());
    layout->setSpacing(4);
    layout->addWidget(new IconGlyph(
        m_status == TimeStatus::farOver ? QStringLiteral("error_outline") : QStringLiteral("timer"),
        colour, 14, this));
    TextStyle style = TextStyles::smallText().withColour(colour);
    if (late)
        style = style.withWeight(QFont::DemiBold);
    auto *label = styledText(taskTimeText(seconds, targetSeconds), style, this);
    label->setObjectName(QStringLiteral("task-time-text"));
    layout->addWidget(label);
}

QString TaskTimeChip::text() const
{
    // Finds the label by the object name set in the constructor; the two names must stay the same,
    // or the text comes back empty.
    const auto *label = findChild<PlainLabel *>(QStringLiteral("task-time-text"));
    return label ? label->text() : QString();
}

void TaskTimeChip::paintEvent(QPaintEvent *)
{
    if (m_status == TimeStatus::onTime)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_status == TimeStatus::farOver ? Palette::red : Palette::amber;
    painting::roundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                         withAlpha(tint, 0.15), withAlpha(tint, 0.4));
}

} // namespace zp
