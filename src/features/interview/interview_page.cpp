/*
 * Fills the shared live section page with what is particular to interviews. spec() hands the base
 * class its texts, the credits getter and the two card builders, and the constructor binds the
 * history provider to m_history. showHistory() turns those records into rows, and choosing a row
 * leads to open(), which pushes the record's screen.
 */
#include "features/interview/interview_page.h"

#include "core/async.h"
#include "core/format.h"
#include "data/list_providers.h"
#include "features/interview/interview_record_screen.h"
#include "features/live/live_record_row.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcInterviewPage, "zp.interview.page")

LiveRecordStatus statusOf(const QString &status)
{
    // The row's icon colour and the label in recordLine() both come from this one mapping, so they
    // cannot disagree.
    return liveRecordStatus(status, QStringLiteral("Scored"));
}

QWidget *howItWorks(QWidget *parent)
{
    // The number of panelists is plain text here and again in the note of interviewStartCard();
    // change both together.
    return new StepsCard(
        QStringLiteral("How it works"),
        {{QStringLiteral("Your setup is checked"),
          QStringLiteral("The microphone, the speakers and the connection, before anything "
                         "starts.")},
         {QStringLiteral("Choose the language"),
          QStringLiteral("Nepali by default: the panel asks what the real panel of your post "
                         "would, from your answers and the syllabus.")},
         {QStringLiteral("Answer the panel aloud"),
          QStringLiteral("Four panelists ask one at a time. About 22 minutes in all.")},
         {QStringLiteral("Marks and feedback"),
          QStringLiteral("Every answer is marked, and you get feedback at the end.")}},
        QColor(0xF9, 0x73, 0x16), parent);
}

// Runs in the constructor's initialiser list, before the page's own members exist, so it is a free
// function that needs no page.
LiveSectionSpec spec()
{
    LiveSectionSpec s;
    s.key = QStringLiteral("page-interview");
    s.screen = QStringLiteral("interview");
    s.title = QStringLiteral("Mock interview");
    s.examKind = ExamKind::interview;
    s.examsTitle = QStringLiteral("Next interview");
    s.historyHeading = QStringLiteral("Your previous interviews");
    s.failurePrefix = QStringLiteral("Could not load your interviews. ");
    s.emptyText = QStringLiteral("No interviews yet. Your first one will appear here.");
    // A getter lets the shared page read the interview credits without knowing which dashboard
    // field holds them.
    s.credits = [](const Dashboard &d) { return d.interviews; };
    // Stored by address: the parameters of interviewStartCard() and howItWorks() have to keep
    // matching what the spec's fields accept.
    s.startCard = &interviewStartCard;
    s.howItWorks = &howItWorks;
    return s;
}

} // namespace

PracticeHeroContent interviewStartCard(std::optional<QString> post, std::optional<qint64> remaining,
                                       std::optional<qint64> total, std::function<void()> start)
{
    PracticeHeroContent c;
    c.kind = ServiceKind::Interview;
    // With the post "Officer" the title reads "Interview for Officer"; without a post it is the
    // question.
    c.title =
        post ? QStringLiteral("Interview for ") + *post : QStringLiteral("Ready for the panel?");
    c.subtitleKey = QStringLiteral("interview-credits");
    c.note = QStringLiteral("Voice only, four panelists. Use a headset in a quiet room.");
    c.buttonIcon = QStringLiteral("mic");
    // The start callback is moved away here, so nothing after this call may use it.
    setLiveCredits(c, QStringLiteral("interviews"), remaining, total, std::move(start),
                   QStringLiteral("Start interview"), QStringLiteral("No interviews left"));
    return c;
}

QString InterviewPage::recordLine(const InterviewRecord &record)
{
    return liveRecordLine(record.answers(), QStringLiteral("answer"), record.durationSeconds,
                          statusOf(record.status).label, record.language);
}

InterviewPage::InterviewPage(QWidget *parent) : LiveSectionPage(spec(), parent)
{
    // Comes after the base class has been built from spec(); showHistory() reads the member bound
    // here.
    bind(interviewHistoryProvider, m_history);
}

void InterviewPage::showHistory()
{
    // The lambda describes one record as a row; walking through the history and handling its state
    // is left to showHistoryOf().
    showHistoryOf(m_history, [this](const InterviewRecord &record) {
        LiveRecordRow row;
        // The id keeps the keys of different records apart: record 7 gets "interview-record-7".
        row.key = QStringLiteral("interview-record-") + QString::number(record.id);
        row.icon = QStringLiteral("record_voice_over");
        row.iconColour = statusOf(record.status).colour;
        row.title = formatDateTime(record.startedAt);
        row.line = recordLine(record);
        // The score may be absent; the text for that case is set on the row either way.
        row.score = record.overallScore;
        row.unscoredText = QStringLiteral("Not scored");
        // Passing the record along with the row lets the base class call open() with the very
        // record the row shows.
        return recordRow(this, record, row, &InterviewPage::open);
    });
}

// Without a Navigator for this page, nothing happens. The screen takes its record by value, so it
// does not depend on the history list staying as it is.
void InterviewPage::open(const InterviewRecord &record)
{
    // Nothing awaits the record, and nothing is fetched again when it closes.
    if (Navigator *nav = Navigator::of(this))
        startDetached(nav->push(new InterviewRecordScreen(record)), lcInterviewPage(),
                      "opening an interview record");
}

} // namespace zp
