/*
 * Turns the raw fields of a past session into the words, colours and widgets of one history row.
 * liveRecordStatus() gives the status its label and colour, liveRecordLine() joins such a label
 * with the count, duration and language, and liveRecordCard() lays the finished texts out in a
 * tappable card. The functions keep no state between calls; the card holds the tap handler it is
 * given.
 */
#include "features/live/live_record_row.h"

#include "core/format.h"
#include "features/live/score_parts.h"
#include "kit/theme.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/icon_tile.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>

namespace zp {

LiveRecordStatus liveRecordStatus(const QString &status, const QString &completedLabel)
{
    if (status == QStringLiteral("completed"))
        return {completedLabel, Palette::green};
    if (status == QStringLiteral("active"))
        return {QStringLiteral("Unfinished"), Palette::muted};
    // Any status not named above lands here, an empty one included, so a new status reads as ended
    // early until it has its own branch.
    return {QStringLiteral("Ended early"), Palette::muted};
}

QString liveRecordLine(qint64 count, const QString &word, std::optional<qint64> durationSeconds,
                       const QString &statusLabel, std::optional<InterviewLanguage> language)
{
    QStringList parts{countOf(count, word)};
    // Only an absent duration is skipped; one of 0 seconds still gets its place in the line.
    if (durationSeconds)
        parts << formatMmSs(*durationSeconds);
    parts << statusLabel;
    if (language)
        parts << interview_language::label(*language);
    return parts.join(QStringLiteral(" \u00b7 "));
}

QWidget *liveRecordCard(const LiveRecordRow &content, std::function<void()> onOpen)
{
    // The card is made without a parent, so the caller must put it into a layout or give it one.
    auto *card = new HoverCard;
    card->setObjectName(content.key);
    card->setOnTap(std::move(onOpen));
    card->setPadding(QMargins(16, 12, 16, 12));
    auto *body = new QWidget(card);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *tile = new IconTile(content.icon, content.iconColour, 40, body);
    tile->setObjectName(QStringLiteral("record-icon"));
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        styledText(content.title, TextStyles::label(), body, QStringLiteral("record-title")));
    texts->addWidget(
        styledText(content.line, TextStyles::smallText(), body, QStringLiteral("record-line")));
    row->addLayout(texts, 1);
    const std::optional<double> &mark = content.score;
    // The test is on presence and not on value: a mark of 0 is shown as a score out of 100.
    const QString scoreText =
        mark ? formatScore(mark) + QStringLiteral(" / 100") : content.unscoredText;
    const QColor scoreColour = mark ? markColour(*mark) : Palette::muted;
    auto *score = styledText(
        scoreText, (mark ? TextStyles::label() : TextStyles::smallText()).withColour(scoreColour),
        body, QStringLiteral("record-score"));
    // The score keeps to one line; the texts column, the only item with a stretch, takes the
    // remaining width.
    score->setWordWrap(false);
    row->addWidget(score, 0, Qt::AlignVCenter);
    row->addWidget(new IconGlyph(QStringLiteral("chevron_right"), Palette::muted, 18, body), 0,
                   Qt::AlignVCenter);
    card->setChild(body);
    return card;
}

} // namespace zp
