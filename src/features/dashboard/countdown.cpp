/*
 * Shows how far off an exam is, as a bordered box of figures beside the exam's kind and day.
 * countdownLook turns the exam into texts and a colour without touching a widget, and the
 * constructor lays that result out once. Nothing here ticks, so a new day needs a new widget.
 */
#include "features/dashboard/countdown.h"

#include "core/format.h"
#include "kit/theme.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "ui/upcoming_exams.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

CountdownLook countdownLook(const UpcomingExam &exam)
{
    // Checked before the days, so a running exam says "Now" whatever daysUntil holds.
    if (exam.running)
        return {QStringLiteral("Now"), QStringLiteral("Running"), Palette::green};
    const qint64 days = exam.daysUntil;
    // The number is padded to two digits, not cut to them: 3 gives "03" with "Days", 1 gives "01"
    // with "Day", and 120 stays "120". The colour turns at seven: 8 days are white, 7 are amber.
    if (days > 0)
        return {QStringLiteral("%1").arg(days, 2, 10, QLatin1Char('0')),
                days == 1 ? QStringLiteral("Day") : QStringLiteral("Days"),
                days > 7 ? Palette::white : Palette::amber};
    // Reached at zero and also below it, for an exam that is not marked as running.
    return {QStringLiteral("Today"), QString(), Palette::amber};
}

Countdown::Countdown(const UpcomingExam &exam, QWidget *parent)
    : QWidget(parent), m_look(countdownLook(exam))
{
    setObjectName(QStringLiteral("next-countdown-row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // The bordered box that holds the countdown's figures.
    auto *box = new RoundedPanel({Palette::ink, Palette::border, theme::kRadius}, this);
    box->setObjectName(QStringLiteral("next-countdown"));
    box->setMinimumWidth(kMinBoxWidth);
    auto *figures = new QVBoxLayout(box);
    figures->setContentsMargins(10, 8, 10, 8);
    figures->setSpacing(0);
    TextStyle big = TextStyles::headline().withColour(m_look.colour);
    big.lineHeight = 1.1;
    auto *bigText = styledText(m_look.big, big, box);
    bigText->setObjectName(QStringLiteral("next-countdown-big"));
    bigText->setWordWrap(false);
    bigText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    figures->addWidget(bigText);
    // With "Today" the small text is empty; leaving the label out spares the box an empty second
    // line.
    if (!m_look.small.isEmpty()) {
        auto *small = styledText(m_look.small, TextStyles::smallText(), box);
        small->setObjectName(QStringLiteral("next-countdown-small"));
        small->setWordWrap(false);
        small->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        figures->addWidget(small);
    }
    row->addWidget(box, 0, Qt::AlignVCenter);

    auto *texts = bareBox(QBoxLayout::TopToBottom, 2, this);
    auto *kind = styledText(examRowLabel(exam.kind), TextStyles::label(), texts);
    kind->setObjectName(QStringLiteral("next-countdown-kind"));
    kind->setMaxLines(2);
    texts->layout()->addWidget(kind);
    auto *day = styledText(formatDay(exam.date), TextStyles::smallText(), texts);
    day->setObjectName(QStringLiteral("next-countdown-day"));
    day->setWordWrap(false);
    texts->layout()->addWidget(day);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    setToolTip(plainToolTip(examToolTipText(exam)));
}

} // namespace zp
