// The end of a live interview: the marks, or why there are none, the refund, and the figures of
// the candidate's speech as the backend sent them.
#include "features/interview/interview_summary_view.h"
#include "features/live/score_bar_row.h"

#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "pages_kit.h"
#include "ui/screen_providers.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::colourOf;
using zp::test::findVisible;
using zp::test::textOf;

// Test columns hold their values through Qt's meta types, so the optional used by the error and
// problem columns is declared as one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A scored ending with fixed sub-scores of 70, 65 and 80, on which scoreRows() relies. The
// improvements are left empty for the dash, and notes, criteria, reviews and metrics are for each
// test to add.
SessionEnded scored(double overall = 72)
{
    SessionEnded e;
    e.scores = InterviewScores{overall, 70, 65, 80};
    e.summary = u"Calm and clear."_s;
    e.strengths = {u"Clear answers"_s};
    e.improvements = {};
    return e;
}

// One call of the lobby factory, with the arguments it received.
struct Lobby {
    LobbyRoom room;
    std::optional<qint64> postId;
};

} // namespace

class TestInterviewSummaryView : public QObject {
    Q_OBJECT
    QList<Lobby> m_lobbies;
    std::unique_ptr<zp::test::NavigatorWindow> m_shown;
    // The QPointer becomes null when the page is deleted, which lets a test see that the page has
    // really gone and not just been covered.
    QPointer<QWidget> m_screen;

    // The view as the interview screen holds it: inside a page on a navigator, above a home.
    InterviewSummaryView *show(const SessionEnded &ended, qint64 answers)
    {
        // The factory runs after show() has returned, when a button is clicked. It therefore
        // captures a copy of a pointer to the member list, and no reference to a local.
        QList<Lobby> *lobbies = &m_lobbies;
        m_shown = std::make_unique<zp::test::NavigatorWindow>(
            std::vector<zp::Override>{lobbyScreenProvider.overrideWithValue(LobbyScreenFactory(
                [lobbies](QWidget *, LobbyRoom room, std::optional<qint64> postId) -> QWidget * {
                    lobbies->append({room, postId});
                    auto *lobby = new QWidget;
                    // The name is how a test recognises the lobby on top of the navigator.
                    lobby->setObjectName(u"lobby"_s);
                    return lobby;
                }))});
        m_screen = new QWidget;
        auto *screenLayout = new QVBoxLayout(m_screen);
        // Without margins the view gets the whole page.
        screenLayout->setContentsMargins(0, 0, 0, 0);
        auto *view = new InterviewSummaryView(ended, answers, m_screen);
        screenLayout->addWidget(view);
        // Null means that the window could not be shown, so callers wrap show() in QVERIFY before
        // they use the view.
        return m_shown->show(m_screen, QSize(1000, 900)) ? view : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // The pattern matches any text, so every warning fails the test. QTest drops such patterns
        // at the end of each test function, which is why it is set here and not once in
        // initTestCase().
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        // The list outlives a single test, so it is emptied to make its size count only the
        // lobbies opened by the current one.
        m_lobbies.clear();
    }
    void cleanup() { m_shown.reset(); }

    // The rows cover three decisions. With at least one answer the text blames scoring, and refund
    // and checks stay away. With no answers the refund row follows the refunded flag, and the
    // checks button follows the presence of a problem, each without regard to the other.
    void withoutScores_data()
    {
        QTest::addColumn<qint64>("answers");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<std::optional<QString>>("problem");
        QTest::addColumn<bool>("refunded");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refund"); // empty: no refund row
        QTest::addColumn<bool>("runChecks");

        const QString none = u"No answers were recorded, so there is nothing to score."_s;
        // A missing error still completes the sentence, with "unknown error" in its place.
        QTest::newRow("answers without an error say unknown error")
            << qint64(1) << std::optional<QString>() << std::optional<QString>() << false
            << u"Your transcript is saved, but scoring failed: unknown error"_s << QString()
            << false;
        // The problem and the refund flag are both set here, yet with 3 answers neither may show.
        QTest::newRow("answers: the server's error, and no refund or checks even if flagged")
            << qint64(3) << std::optional<QString>(u"timeout"_s)
            << std::optional<QString>(u"speech"_s) << true
            << u"Your transcript is saved, but scoring failed: timeout"_s << QString() << false;
        // The problem alone brings the checks button, while the refund row needs the flag.
        QTest::newRow("no answers, speech problem, not refunded: checks without a refund row")
            << qint64(0) << std::optional<QString>() << std::optional<QString>(u"speech"_s) << false
            << none << QString() << true;
        QTest::newRow("no answers, voice problem refunded")
            << qint64(0) << std::optional<QString>() << std::optional<QString>(u"voice"_s) << true
            << none
            << u"The panel's voice had a problem, so this interview did not count: your "
               "interview credit has been returned and you can try again."_s
            << true;
        QTest::newRow("no answers, speech problem refunded")
            << qint64(0) << std::optional<QString>() << std::optional<QString>(u"speech"_s) << true
            << none
            << u"Speech recognition could not be reached or was lost (usually the internet "
               "connection), so this interview did not count: your interview credit has been "
               "returned. Run the checks, then try again."_s
            << true;
        // A problem other than voice or speech gets the general sentence, but it is still a
        // problem, so the checks are offered.
        QTest::newRow("no answers, another problem refunded")
            << qint64(0) << std::optional<QString>() << std::optional<QString>(u"llm"_s) << true
            << none
            << u"Something went wrong on our side, so this interview did not count: your "
               "interview credit has been returned and you can try again."_s
            << true;
        // The sentence is the same as for an unlisted problem. Only the button differs, because
        // there is no problem to check for.
        QTest::newRow("no answers, refunded without a problem: no checks")
            << qint64(0) << std::optional<QString>() << std::optional<QString>() << true << none
            << u"Something went wrong on our side, so this interview did not count: your "
               "interview credit has been returned and you can try again."_s
            << false;
        QTest::newRow("no answers and nothing else")
            << qint64(0) << std::optional<QString>() << std::optional<QString>() << false << none
            << QString() << false;
    }
    void withoutScores()
    {
        QFETCH(qint64, answers);
        QFETCH(std::optional<QString>, error);
        QFETCH(std::optional<QString>, problem);
        QFETCH(bool, refunded);
        QFETCH(QString, text);
        QFETCH(QString, refund);
        QFETCH(bool, runChecks);
        // The scores are never set on this value, and that is what sends the view down its path
        // without marks.
        SessionEnded ended;
        ended.evaluationError = error;
        ended.problem = problem;
        ended.creditRefunded = refunded;
        // Set on purpose: the loop at the end proves that the view hides an existing summary,
        // which an empty one could not show.
        ended.summary = u"never shown"_s;
        QWidget *view = show(ended, answers);
        QVERIFY(view);
        QCOMPARE(textOf(u"summary-title"_s, view), u"Interview complete"_s);
        QCOMPARE(textOf(u"no-scores-text"_s, view), text);
        // An empty expectation stands for no refund row, so the comparison also fails if an
        // unwanted message appears.
        QCOMPARE(textOf(u"refund-message"_s, view), refund);
        // Comparing two booleans checks both directions: the button must be there when it is
        // wanted and absent when it is not.
        QCOMPARE(findVisible(u"summary-run-checks"_s, view) != nullptr, runChecks);
        for (const char *absent : {"summary-scores", "summary-text", "strengths", "marking-card"})
            QVERIFY2(!findVisible(QString::fromLatin1(absent), view), absent);
    }

    // The overall score turns from red to amber at 45 and is green from 75, and each limit belongs
    // to the higher band. 45.0 reads "45", while 44.9 keeps its decimal.
    void scoreRows_data()
    {
        QTest::addColumn<double>("overall");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("44.9 is red") << 44.9 << u"44.9"_s << Palette::red;
        QTest::newRow("45 is amber") << 45.0 << u"45"_s << Palette::amber;
        QTest::newRow("75 is green") << 75.0 << u"75"_s << Palette::green;
    }
    void scoreRows()
    {
        QFETCH(double, overall);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QWidget *view = show(scored(overall), 2);
        QVERIFY(view);
        auto *row = qobject_cast<ScoreBarRow *>(findVisible(u"score-overall"_s, view));
        QVERIFY(row);
        QCOMPARE(row->valueText(), text);
        QCOMPARE(row->colour(), colour);
        // row->colour() is what the row reports, and this checks that the value label really uses
        // it.
        QCOMPARE(colourOf(u"score-value"_s, row), colour);
        QCOMPARE(textOf(u"score-label"_s, row), u"Overall"_s);
        const QStringList labels{u"Content"_s, u"Composure"_s, u"Fluency"_s};
        const QStringList keys{u"score-content"_s, u"score-composure"_s, u"score-fluency"_s};
        // These are the sub-scores fixed in scored(), in the order content, composure, fluency.
        const QStringList values{u"70"_s, u"65"_s, u"80"_s};
        for (int i = 0; i < keys.size(); ++i) {
            auto *other = qobject_cast<ScoreBarRow *>(findVisible(keys[i], view));
            QVERIFY(other);
            QCOMPARE(textOf(u"score-label"_s, other), labels[i]);
            QCOMPARE(other->valueText(), values[i]);
        }
        QVERIFY(!findVisible(u"no-scores-text"_s, view));
    }

    void scoredSections_data()
    {
        QTest::addColumn<bool>("withSummary");
        QTest::addColumn<bool>("withMarking");
        QTest::addColumn<bool>("withReviews");
        QTest::newRow("all") << true << true << true;
        QTest::newRow("none") << false << false << false;
        // There are no criteria in this test, so the marking card has to appear for a score note
        // alone.
        QTest::newRow("notes only make the marking card") << false << true << false;
    }
    void scoredSections()
    {
        QFETCH(bool, withSummary);
        QFETCH(bool, withMarking);
        QFETCH(bool, withReviews);
        SessionEnded ended = scored();
        // scored() comes with a summary, so the rows without one have to clear it. An empty string
        // hides the text altogether.
        if (!withSummary)
            ended.summary = QString();
        if (withMarking)
            ended.scoreNotes = {u"Short answers."_s};
        if (withReviews) {
            // Only the number is filled in. It is enough for a tile and gives the tile its name,
            // review-1.
            AnswerReview r;
            r.no = 1;
            ended.reviews = {r};
        }
        QWidget *view = show(ended, 1);
        QVERIFY(view);
        QCOMPARE(findVisible(u"summary-text"_s, view) != nullptr, withSummary);
        QCOMPARE(findVisible(u"marking-card"_s, view) != nullptr, withMarking);
        QCOMPARE(findVisible(u"review-1"_s, view) != nullptr, withReviews);
        // Empty improvements read a dash.
        QCOMPARE(textOf(u"list-empty"_s, findVisible(u"improvements"_s, view)), u"—"_s);
        QCOMPARE(textOf(u"bullet-text"_s, findVisible(u"strengths"_s, view)), u"Clear answers"_s);
    }

    void metrics_data()
    {
        QTest::addColumn<QString>("metrics");
        QTest::addColumn<qint64>("answers");
        QTest::addColumn<QStringList>("chips");

        QTest::newRow("empty: filler words 0 and the live count")
            << u"{}"_s << qint64(4) << QStringList{u"metric-filler=0"_s, u"metric-answers=4"_s};
        // The backend's 6 answers win over the live count of 4, and 120.0 keeps its decimal.
        QTest::newRow("every figure as received")
            << u"{\"avg_words_per_minute\": 120.0, \"filler_words\": 3, "
               "\"avg_response_latency_seconds\": 1.75, \"answers\": 6}"_s
            << qint64(4)
            << QStringList{u"metric-pace=120.0 wpm"_s, u"metric-filler=3"_s,
                           u"metric-latency=1.75 s"_s, u"metric-answers=6"_s};
        QTest::newRow("an integer pace has no decimals")
            << u"{\"avg_words_per_minute\": 120}"_s << qint64(0)
            << QStringList{u"metric-pace=120 wpm"_s, u"metric-filler=0"_s, u"metric-answers=0"_s};
        // A null is not the same as an absent key: null filler words hide the chip, where a
        // missing key shows 0. For answers both fall back to the live count, here 2.
        QTest::newRow("nulls hide their chips, answers falls back")
            << u"{\"avg_words_per_minute\": null, \"filler_words\": null, "
               "\"avg_response_latency_seconds\": null, \"answers\": null}"_s
            << qint64(2) << QStringList{u"metric-answers=2"_s};
    }
    void metrics()
    {
        QFETCH(QString, metrics);
        QFETCH(qint64, answers);
        QFETCH(QStringList, chips);
        SessionEnded ended = scored();
        // The metrics are parsed from text so that 120 stays an integer and 120.0 a real, a
        // difference that the chips must show.
        ended.metrics = Json::parse(metrics.toStdString());
        QWidget *view = show(ended, answers);
        QVERIFY(view);
        // All four names are asked for, so a chip that should be hidden would turn up as an extra
        // entry and fail the comparison.
        QCOMPARE(zp::test::chipsShown(
                     view, {"metric-pace", "metric-filler", "metric-latency", "metric-answers"}),
                 chips);
    }

    void doneClosesTheScreen()
    {
        QVERIFY(show(scored(), 1));
        QVERIFY(zp::test::click(u"summary-done"_s, m_shown->window.get()));
        // The page may close only after the event loop has run, so the depth is polled. A depth of
        // 1 leaves just the home page.
        QTRY_COMPARE(m_shown->nav->depth(), 1);
        QCOMPARE(m_shown->nav->top()->objectName(), u"home"_s);
    }

    void runChecksOpensTheLobbyOfTheActivePost()
    {
        SessionEnded ended;
        // With 0 answers, a problem is all that the checks button needs. No refund is involved.
        ended.problem = u"speech"_s;
        QVERIFY(show(ended, 0));
        QVERIFY(zp::test::click(u"summary-run-checks"_s, m_shown->window.get()));
        // The top is polled while the pages change and may be null for a moment, so the name is
        // read only when there is a page.
        QTRY_COMPARE(m_shown->nav->top() ? m_shown->nav->top()->objectName() : QString(),
                     u"lobby"_s);
        // Home and lobby make 2. A lobby pushed above the interview page would make 3.
        QCOMPARE(m_shown->nav->depth(), 2); // in place of the screen
        // The replaced page may be deleted later than it leaves the navigator, so the test waits
        // for the pointer to clear.
        QTRY_VERIFY(!m_screen);
        QCOMPARE(m_lobbies.size(), 1);
        QCOMPARE(m_lobbies[0].room, LobbyRoom::interview);
        // The view names no post: the factory must receive an empty optional, not a zero id.
        QCOMPARE(m_lobbies[0].postId, std::optional<qint64>());
    }

    void screenshots()
    {
        SessionEnded ended = scored(72);
        // One bullet is in Devanagari, so the picture shows both scripts in one list.
        ended.strengths = {u"Clear answers"_s, u"स्थानीय सेवाको राम्रो बुझाइ"_s};
        ended.improvements = {u"Use examples from your own district"_s};
        ended.criteria = {{u"knowledge"_s, 70.0}, {u"relevance"_s, 80.0}};
        ended.scoreNotes = {u"Short answers were marked down on knowledge."_s};
        AnswerReview r;
        r.no = 1;
        r.question = u"Why this post?"_s;
        r.score = 72.5;
        ended.reviews = {r};
        ended.metrics = Json::parse(R"({"avg_words_per_minute": 118.0, "filler_words": 4,
                                       "avg_response_latency_seconds": 1.5})");
        QVERIFY(show(ended, 6));
        // The window is captured only once its layout has settled, or the picture could show
        // widgets at passing sizes.
        QVERIFY(zp::test::waitUntilLaidOut(m_shown->window.get()));
        QVERIFY(!zp::test::saveScreenshot(m_shown->window.get(), u"interview-summary"_s).isEmpty());

        // The second picture takes the other path: no scores, no answers, a refund row and the
        // checks button.
        SessionEnded refunded;
        refunded.problem = u"speech"_s;
        refunded.creditRefunded = true;
        QVERIFY(show(refunded, 0));
        QVERIFY(zp::test::waitUntilLaidOut(m_shown->window.get()));
        QVERIFY(!zp::test::saveScreenshot(m_shown->window.get(), u"interview-summary-refunded"_s)
                     .isEmpty());
    }
};

QTEST_MAIN(TestInterviewSummaryView)
#include "test_interview_summary_view.moc"
