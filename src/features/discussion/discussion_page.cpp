/*
 * Fills the group discussion section of the live pages: the texts and hooks given to
 * LiveSectionPage, the start card, and the list of past discussions. spec() is handed to the base
 * once, in the constructor, and carries function pointers for the start card and the steps card.
 * History takes another way: the provider is bound to m_history, and showHistory() turns its
 * records into rows. A row leads to open(), which pushes a record screen built from that record.
 */
#include "features/discussion/discussion_page.h"

#include "core/async.h"
#include "core/format.h"
#include "data/list_providers.h"
#include "features/discussion/discussion_record_screen.h"
#include "features/live/live_record_row.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcDiscussionPage, "zp.discussion.page")

LiveRecordStatus statusOf(const QString &status)
{
    // The row's icon colour and the label in its text line both come through here, so the two
    // cannot disagree about a record's status.
    return liveRecordStatus(status, QStringLiteral("Marked"));
}

QWidget *howItWorks(QWidget *parent)
{
    return new StepsCard(
        QStringLiteral("How it works"),
        {{QStringLiteral("The chair opens the envelope"),
          QString::fromUtf8("The topic is a current issue or a theme from the syllabus: carbon "
                            "trade, social justice, fiscal federalism\u2026")},
         {QStringLiteral("You think and take notes"),
          QStringLiteral("A short time to jot down points. Your notes stay on your screen.")},
         {QStringLiteral("Everyone speaks in turn"),
          QStringLiteral("The chair draws the order. Say what the topic means, its scope, how it "
                         "stands in Nepal, the challenges, a way forward.")},
         {QStringLiteral("Then the floor is open"),
          QStringLiteral("Answer what others said and add something new. Raise your hand to "
                         "speak; do not interrupt, and do not repeat.")},
         {QStringLiteral("Closing remarks and marks"),
          QStringLiteral("About 15 minutes in all. Only you are marked: content, communication, "
                         "listening, participation and conduct.")}},
        QColor(0x14, 0xB8, 0xA6), parent);
}

// discussionStartCard can be named here before its definition because the header declares it;
// howItWorks has to stand above, since only this file knows it.
LiveSectionSpec spec()
{
    LiveSectionSpec s;
    s.key = QStringLiteral("page-discussion");
    s.screen = QStringLiteral("discussion");
    s.title = QStringLiteral("Group discussion");
    s.examKind = ExamKind::discussion;
    s.examsTitle = QStringLiteral("Next group discussion");
    s.historyHeading = QStringLiteral("Your previous discussions");
    s.failurePrefix = QStringLiteral("Could not load your discussions. ");
    s.emptyText = QStringLiteral("No discussions yet. Your first one will appear here.");
    // Picks the group discussion share out of the dashboard's credits.
    s.credits = [](const Dashboard &d) { return d.discussions; };
    s.startCard = &discussionStartCard;
    s.howItWorks = &howItWorks;
    return s;
}

} // namespace

// Without a post the title falls back to a general question, so the card never shows "for" with
// nothing after it.
PracticeHeroContent discussionStartCard(std::optional<QString> post,
                                        std::optional<qint64> remaining,
                                        std::optional<qint64> total, std::function<void()> start)
{
    PracticeHeroContent c;
    c.kind = ServiceKind::Discussion;
    c.title = post ? QStringLiteral("Group discussion for ") + *post
                   : QStringLiteral("Ready to join the group?");
    c.subtitleKey = QStringLiteral("discussion-credits");
    c.note = QStringLiteral(
        "Voice only: three other candidates and a panel of three. Use a headset in a quiet room.");
    c.buttonIcon = QStringLiteral("groups");
    // start is moved into the card here and must not be used after this call; remaining and total
    // are passed on as they are, absent values included.
    setLiveCredits(c, QStringLiteral("group discussions"), remaining, total, std::move(start),
                   QStringLiteral("Start discussion"), QStringLiteral("No credits left"));
    return c;
}

QString DiscussionPage::recordLine(const DiscussionRecord &record)
{
    return formatDateTime(record.startedAt) + QStringLiteral("  \u00b7  ") +
           liveRecordLine(record.contributions(), QStringLiteral("contribution"),
                          record.durationSeconds, statusOf(record.status).label, record.language);
}

DiscussionPage::DiscussionPage(QWidget *parent) : LiveSectionPage(spec(), parent)
{
    // showHistory() reads m_history, so the binding and the method have to keep to the same
    // member.
    bind(discussionHistoryProvider, m_history);
}

void DiscussionPage::showHistory()
{
    showHistoryOf(m_history, [this](const DiscussionRecord &record) {
        LiveRecordRow row;
        row.key = QStringLiteral("discussion-record-") + QString::number(record.id);
        row.icon = QStringLiteral("groups");
        row.iconColour = statusOf(record.status).colour;
        // A record without a topic still needs a heading, so the section's name stands in.
        row.title = record.topicTitle.value_or(QStringLiteral("Group discussion"));
        row.line = recordLine(record);
        row.score = record.overallScore;
        row.unscoredText = QStringLiteral("Not marked");
        return recordRow(this, record, row, &DiscussionPage::open);
    });
}

// The screen takes the record by value, so it does not depend on the row or the history list
// afterwards. Outside a navigator the press does nothing.
void DiscussionPage::open(const DiscussionRecord &record)
{
    if (Navigator *nav = Navigator::of(this))
        startDetached(nav->push(new DiscussionRecordScreen(record)), lcDiscussionPage(),
                      "opening a discussion record");
}

} // namespace zp
