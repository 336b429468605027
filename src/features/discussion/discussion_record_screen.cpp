/*
 * Builds the page for one past discussion from a stored record, with no loading of its own. The
 * constructor lays out a frame, puts either the marks or a card explaining their absence into its
 * list, and adds the transcript below in both cases. The static helpers supply the texts and
 * depend on nothing but their argument.
 */
#include "features/discussion/discussion_record_screen.h"

#include "core/format.h"
#include "features/discussion/discussion_result_view.h"
#include "features/live/record_frame.h"
#include "kit/theme.h"

#include <QVBoxLayout>

namespace zp {

QString DiscussionRecordScreen::subtitle(const DiscussionRecord &record)
{
    const QString when = formatDateTime(record.startedAt);
    return record.topicTitle ? *record.topicTitle + QStringLiteral("  \u00b7  ") + when : when;
}

QString DiscussionRecordScreen::notMarkedText(const DiscussionRecord &record)
{
    // One contribution is enough to count as having spoken; with 0 the text gives the silence as
    // the reason.
    return record.contributions() >= 1
               ? QStringLiteral("This discussion was not marked.")
               : QStringLiteral("You did not speak in this discussion, so it was not marked.");
}

QString DiscussionRecordScreen::speakerLabel(const DiscussionTurn &turn)
{
    if (turn.fromYou())
        return QStringLiteral("You");
    // The fallback comes before the role is looked at, so a chair without a name reads "Panel
    // (chair)".
    const QString name = turn.name.isEmpty() ? QStringLiteral("Panel") : turn.name;
    return turn.role == QStringLiteral("chair") ? name + QStringLiteral(" (chair)") : name;
}

DiscussionRecordScreen::DiscussionRecordScreen(DiscussionRecord record, QWidget *parent)
    : Page(parent), m_record(std::move(record))
{
    setObjectName(QStringLiteral("discussion-record"));
    // From here on m_record is the one to read: the parameter was moved from in the initialiser
    // list.
    const RecordFrame frame =
        addRecordFrame(this, kMaxWidth, QStringLiteral("Group discussion"), subtitle(m_record));

    // Only the record's own overall score decides; the stored feedback may hold scores anyway.
    if (!m_record.overallScore)
        frame.list->addWidget(noMarksCard(notMarkedText(m_record),
                                          QStringLiteral("not-marked-text"),
                                          QStringLiteral("record-not-marked"), frame.content));
    else
        frame.list->addWidget(
            new DiscussionResultView(m_record.metrics, m_record.topicTitle, frame.content));

    QList<RecordTurn> turns;
    for (const DiscussionTurn &turn : m_record.transcript) {
        // The candidate's own turns are tested first, so they stay green whatever role the turn
        // carries.
        const QColor colour = turn.fromYou()                         ? Palette::green
                              : turn.role == QStringLiteral("chair") ? Palette::muted
                                                                     : Palette::blue;
        turns << RecordTurn{speakerLabel(turn), turn.text, colour, turn.fromYou()};
    }
    addTranscript(frame, QStringLiteral("The discussion"), turns);
}

} // namespace zp
