/*
 * Turns one participation record into a card: a caption, a sentence about the user's turns and,
 * when a talk share is known, a percentage line with a bar below it. The constructor does all the
 * building and takes the wording from sentence(), which is static and needs no widget.
 */
#include "features/discussion/participation_card.h"

#include "core/text_bounds.h"
#include "features/discussion/talk_share_bar.h"
#include "features/live/score_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace zp {

namespace {

QString times(qint64 count)
{
    return countOf(count, QStringLiteral("time"));
}

} // namespace

QString ParticipationCard::sentence(const Participation &p)
{
    // The first clause is written even for zero contributions; the others appear only when they
    // apply. With 3 contributions, 1 voluntary and a final remark, all three clauses join into one
    // sentence before the full stop.
    QString text = QStringLiteral("You spoke ") + times(p.contributions);
    if (p.voluntary >= 1)
        text += QStringLiteral(", asking for the floor ") + times(p.voluntary);
    if (p.finalRemark)
        text += QStringLiteral(" and gave a closing remark");
    text += u'.';
    // Skipped turns get their own sentence, after the full stop.
    if (p.skipped >= 1)
        text += QStringLiteral(" You were given the floor ") + times(p.skipped) +
                QStringLiteral(" and did not speak.");
    return text;
}

ParticipationCard::ParticipationCard(const Participation &participation, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("participation-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *body = bareBox(QBoxLayout::TopToBottom, 8, this);
    auto *column = static_cast<QVBoxLayout *>(body->layout());
    column->addWidget(
        styledText(QStringLiteral("Your part in the group"), TextStyles::label(), body));
    column->addWidget(styledText(sentence(participation), TextStyles::mutedBody(), body,
                                 QStringLiteral("participation-sentence")));
    // A share of zero is still a value and shows both line and bar; only an absent one hides them.
    if (const std::optional<double> share = participation.talkShare) {
        // The share is a fraction: 0.274 reads as 27%, while the bar gets the unrounded 0.274.
        const qint64 percent = roundWhole(*share * 100.0);
        column->addWidget(styledText(QStringLiteral("Share of the group's talk: ") +
                                         QString::number(percent) +
                                         QStringLiteral("%  \u00b7  a fair share is 25%"),
                                     TextStyles::smallText(), body, QStringLiteral("share-line")));
        auto *bar = new TalkShareBar(*share, body);
        bar->setObjectName(QStringLiteral("share-bar"));
        column->addWidget(bar);
    }
    outer->addWidget(new AppCard(body, this));
}

} // namespace zp
