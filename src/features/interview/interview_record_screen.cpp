/*
 * Builds the page of one past interview entirely in the constructor, from top to bottom. The
 * header with the print button comes first, then either a card saying why there are no marks or
 * the scores with their feedback, and in both cases the transcript. Whether an overall score
 * exists decides between the two. The feedback is read through readOrEmpty(), so a part that
 * cannot be read costs only that part and not the page.
 */
#include "features/interview/interview_record_screen.h"

#include "core/format.h"
#include "features/live/list_card.h"
#include "features/live/marking_card.h"
#include "features/live/record_frame.h"
#include "features/live/score_bar_row.h"
#include "features/live/score_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "services/paper_printer_provider.h"
#include "services/print_paper.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcInterviewRecord, "zp.interview.record")

namespace zp {

namespace {

// The metrics getters throw on a value of the wrong kind; the page is drawn without it.
template <class Read> auto readOrEmpty(const char *what, Read read) -> decltype(read())
{
    // Catches what derives from std::exception and logs it under the given name; anything else
    // passes through. The result type must be default-constructible, as the failed read returns an
    // empty one.
    try {
        return read();
    } catch (const std::exception &e) {
        qCWarning(lcInterviewRecord) << "the record's" << what << "is unreadable:" << e.what();
        return {};
    }
}

QWidget *scoresCard(const InterviewRecord &r, QWidget *parent)
{
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Missing part scores are drawn as 0. The overall score is present here, because the
    // constructor builds this card only when it is.
    const struct {
        const char *key;
        const char *label;
        double value;
    } rows[] = {
        {"score-overall", "Overall", r.overallScore.value_or(0.0)},
        {"score-content", "Content", r.contentScore.value_or(0.0)},
        {"score-composure", "Composure", r.composureScore.value_or(0.0)},
        {"score-fluency", "Fluency", r.fluencyScore.value_or(0.0)},
    };
    for (const auto &row : rows) {
        // The overall row is recognised by its address, so the loop has to go by reference: a
        // copied row would never match.
        const bool overall = &row == &rows[0];
        auto *bar = new ScoreBarRow(QString::fromLatin1(row.label), row.value, overall, 110,
                                    markColour(row.value), body);
        bar->setObjectName(QString::fromLatin1(row.key));
        column->addWidget(bar);
        if (overall)
            column->addSpacing(8);
    }
    auto *card = new AppCard(body, parent);
    card->setObjectName(QStringLiteral("record-scores"));
    return card;
}

} // namespace

QString InterviewRecordScreen::paperName(const InterviewRecord &record)
{
    // Record 42 gives "Mock_interview_42", the name handed to the print button.
    return QStringLiteral("Mock_interview_") + QString::number(record.id);
}

QString InterviewRecordScreen::notScoredText(const InterviewRecord &record)
{
    return record.answers() >= 1
               ? QStringLiteral("This interview was not scored.")
               : QStringLiteral(
                     "No answers were recorded in this interview, so it was not scored.");
}

// The argument is moved into m_record, so the body must read the member and not the emptied
// parameter.
InterviewRecordScreen::InterviewRecordScreen(InterviewRecord record, QWidget *parent)
    : Page(parent), m_record(std::move(record))
{
    setObjectName(QStringLiteral("interview-record"));
    const RecordFrame frame = addRecordFrame(this, kMaxWidth, QStringLiteral("Mock interview"),
                                             formatDateTime(m_record.startedAt));
    QWidget *content = frame.content;
    QVBoxLayout *list = frame.list;
    // The print callback holds its own copy of the record, so it does not reach into this page.
    // The HTML is made when the callback runs, not while the page is being built.
    const InterviewRecord copy = m_record;
    auto *print = makePrintButton(
        paperName(m_record), [copy] { return interviewRecordHtml(copy); },
        QStringLiteral("Print record"), content);
    print->setObjectName(QStringLiteral("record-print"));
    frame.header->addWidget(print, 0, Qt::AlignTop);

    // Tests for a missing score, not for zero: an overall score of 0 still shows the scores and
    // feedback.
    if (!m_record.overallScore) {
        list->addWidget(noMarksCard(notScoredText(m_record), QStringLiteral("not-scored-text"),
                                    QStringLiteral("record-not-scored"), content));
    } else {
        list->addWidget(scoresCard(m_record, content));
        const std::optional<QString> summary =
            readOrEmpty("summary", [this] { return m_record.summary(); });
        // A summary that is missing, empty or unreadable leaves no card behind.
        if (summary && !summary->isEmpty()) {
            auto *card = new AppCard(
                styledText(*summary, TextStyles::body(), nullptr, QStringLiteral("summary-text")),
                content);
            card->setObjectName(QStringLiteral("summary-card"));
            list->addWidget(card);
        }
        // Created without a parent; addLayout() below hands it to the list. The two cards are
        // added even when their lists are empty, unlike the summary, the marking card and the
        // reviews.
        auto *lists = new QHBoxLayout;
        lists->setSpacing(12);
        auto *strengths =
            new ListCard(QStringLiteral("Strengths"),
                         readOrEmpty("strengths", [this] { return m_record.strengths(); }),
                         Palette::green, QStringLiteral("thumb_up"), content);
        strengths->setObjectName(QStringLiteral("strengths"));
        auto *improve =
            new ListCard(QStringLiteral("To improve"),
                         readOrEmpty("improvements", [this] { return m_record.improvements(); }),
                         Palette::amber, QStringLiteral("trending_up"), content);
        improve->setObjectName(QStringLiteral("improvements"));
        // Equal stretch gives both cards the same share of the width, and the top alignment keeps
        // a shorter one from being pulled to the other's height.
        lists->addWidget(strengths, 1, Qt::AlignTop);
        lists->addWidget(improve, 1, Qt::AlignTop);
        list->addLayout(lists);
        const CriteriaMarks criteria =
            readOrEmpty("criteria", [this] { return m_record.criteria(); });
        const QStringList notes =
            readOrEmpty("score notes", [this] { return m_record.scoreNotes(); });
        // Criteria and notes share one card, so either of them is enough to show it.
        if (!criteria.isEmpty() || !notes.isEmpty())
            list->addWidget(new MarkingCard(criteria, notes, QStringLiteral("answer"), content));
        // The extra space and the list are added together, so a record without reviews leaves no
        // gap.
        const QList<AnswerReview> reviews =
            readOrEmpty("reviews", [this] { return m_record.reviews(); });
        if (!reviews.isEmpty()) {
            list->addSpacing(4);
            list->addWidget(new AnswerReviewList(reviews, content));
        }
    }

    // Built outside the branch above, so an interview without marks still shows what was said.
    QList<RecordTurn> turns;
    for (const InterviewTurn &turn : m_record.transcript) {
        const bool mine = turn.fromCandidate();
        // An empty name is as good as none.
        const QString panel = turn.personaName && !turn.personaName->isEmpty()
                                  ? *turn.personaName
                                  : QStringLiteral("Panel");
        // The candidate's turns read "You" whatever name they carry; the last field tells the two
        // sides apart beyond label and colour.
        turns << RecordTurn{mine ? QStringLiteral("You") : panel, turn.text,
                            mine ? Palette::green : Palette::blue, mine};
    }
    addTranscript(frame, QStringLiteral("Transcript"), turns);
}

} // namespace zp
