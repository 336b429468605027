// One past interview: its scores or why it was not scored, the marks behind them, the
// transcript, and its paper.
#include "features/interview/interview_record_screen.h"
#include "features/live/score_bar_row.h"
#include "features/live/transcript_turn.h"

#include "fake_clock.h"
#include "kit/theme.h"
#include "kit/widgets/print_button.h"
#include "pages_kit.h"
#include "record_kit.h"
#include "recording_printer.h"
#include "services/paper_printer_provider.h"
#include "services/print_paper.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using namespace zp::test;

namespace {

// A scored record as the backend stores it.
const char *const kStored = R"({
      "id": 71, "post_id": 12, "language": "ne", "status": "completed",
      "started_at": "2025-01-05T15:07:00", "duration_seconds": 1080,
      "overall_score": 72, "content_score": 70, "composure_score": 75, "fluency_score": 68.5,
      "metrics": {"summary": "Calm and clear.", "strengths": ["Clear answers"],
                  "improvements": [], "criteria": {"knowledge": 70, "clarity": 60},
                  "score_notes": ["Short answers."],
                  "reviews": [{"no": 1, "question": "Why this post?", "score": 72.5}]},
      "transcript": [{"role": "panel", "text": "Why this post?", "persona_name": "Dr. Hari Prasad"},
                     {"role": "candidate", "text": "To serve the public."},
                     {"role": "panel", "text": "And then?", "persona_name": ""}]
    })";

// The change edits the stored JSON before it is turned into a record, so a row can drop a key or
// store null just as a backend answer could. The default is an empty change, which leaves kStored
// as it is.
InterviewRecord record(const JsonChange &change = {})
{
    return recordFrom<InterviewRecord>(kStored, change);
}

} // namespace

class TestInterviewRecordScreen : public RecordScreenTest {
    Q_OBJECT
    FakeClock m_clock;
    // Replaced by each show(), so it holds only what the latest screen printed. The test shares it
    // with the provider's override and can read it after the click.
    std::shared_ptr<RecordingPrinter> m_printer;

    InterviewRecordScreen *show(const InterviewRecord &r)
    {
        // screenshot() calls show() twice in one test, so the earlier window is torn down before a
        // new printer and window are made.
        m_shown.reset();
        m_printer = std::make_shared<RecordingPrinter>();
        // The override is given a pointer to the base type, so the shared_ptr is converted first.
        // Both pointers own the same printer, which keeps m_printer readable from the test.
        return showRecord<InterviewRecordScreen>(
            r, {paperPrinterProvider.overrideWithValue(std::shared_ptr<PaperPrinter>(m_printer))},
            NavigatorWindow::Hosts{&m_clock});
    }
    // The returned pointer turns into a bool, so a screen that could not be shown reads as false.
    bool showPlain() override { return show(record()); }

private Q_SLOTS:

    // Only the overall score is taken away in these rows. The other three scores and all the
    // metrics stay in the record, so a missing overall score is by itself enough to make the
    // screen say "not scored". The transcript then picks which of the two sentences is shown.
    void notScored_data()
    {
        QTest::addColumn<JsonChange>("change");
        QTest::addColumn<QString>("text");
        // The transcript of kStored is kept, and its second turn is the candidate's, so the
        // sentence does not claim that no answers were recorded.
        QTest::newRow("an answer was given")
            << JsonChange([](Json &j) { j["overall_score"] = nullptr; })
            << u"This interview was not scored."_s;
        // A transcript that is not empty still counts as having no answers when its turns are all
        // the panel's.
        QTest::newRow("no candidate turn") << JsonChange([](Json &j) {
            j["overall_score"] = nullptr;
            j["transcript"] = Json::array({{{"role", "panel"}, {"text", "Hello?"}}});
        }) << u"No answers were recorded in this interview, so it was not scored."_s;
        // A missing key must act like a null one, and an empty transcript like one without a
        // candidate turn.
        QTest::newRow("no score key at all") << JsonChange([](Json &j) {
            j.erase("overall_score");
            j["transcript"] = Json::array();
        }) << u"No answers were recorded in this interview, so it was not scored."_s;
    }
    void notScored()
    {
        QFETCH(JsonChange, change);
        QFETCH(QString, text);
        InterviewRecordScreen *screen = show(record(change));
        QVERIFY(screen);
        QCOMPARE(textOf(u"not-scored-text"_s, screen), text);
        // The metrics' summary, lists, criteria and reviews stay hidden.
        for (const char *absent :
             {"record-scores", "summary-text", "strengths", "marking-card", "review-1"})
            QVERIFY2(!findVisible(QString::fromLatin1(absent), screen), absent);
        // This holds for the row with an empty transcript too: the transcript section stays on the
        // screen even when it has no turns.
        QVERIFY(findVisible(u"transcript"_s, screen));
    }

    void scores_data()
    {
        QTest::addColumn<JsonChange>("change");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<QColor>>("colours");
        // Whole scores read without decimals and 68.5 keeps its own. 75 is already green, while
        // 72, 70 and 68.5 fall in the amber band.
        QTest::newRow("as stored")
            << JsonChange() << QStringList{u"72"_s, u"70"_s, u"75"_s, u"68.5"_s}
            << QList<QColor>{Palette::amber, Palette::amber, Palette::green, Palette::amber};
        // Unlike the overall score, an absent or null sub-score does not make the record unscored.
        // It is drawn as 0, which is below 40 and so red.
        QTest::newRow("missing sub-scores count as 0")
            << JsonChange([](Json &j) {
                   j.erase("content_score");
                   j["composure_score"] = nullptr;
                   j.erase("fluency_score");
               })
            << QStringList{u"72"_s, u"0"_s, u"0"_s, u"0"_s}
            << QList<QColor>{Palette::amber, Palette::red, Palette::red, Palette::red};
        // Red ends at 40 here, for the overall score as well. The view at the end of a live
        // interview changes at 45 instead, so the two screens can colour the same overall score
        // differently.
        QTest::newRow("40 is amber, 39.5 red")
            << JsonChange([](Json &j) {
                   j["overall_score"] = 40;
                   j["content_score"] = 39.5;
               })
            << QStringList{u"40"_s, u"39.5"_s, u"75"_s, u"68.5"_s}
            << QList<QColor>{Palette::amber, Palette::red, Palette::green, Palette::amber};
    }
    void scores()
    {
        QFETCH(JsonChange, change);
        QFETCH(QStringList, values);
        QFETCH(QList<QColor>, colours);
        InterviewRecordScreen *screen = show(record(change));
        QVERIFY(screen);
        // The order must match that of the values and colours columns, because the loop pairs the
        // three lists by index.
        const QStringList keys{u"score-overall"_s, u"score-content"_s, u"score-composure"_s,
                               u"score-fluency"_s};
        for (int i = 0; i < keys.size(); ++i) {
            auto *row = qobject_cast<ScoreBarRow *>(findVisible(keys[i], screen));
            // The cast gives null both when the row is hidden and when the widget is of another
            // type. The message names the key, since the loop would otherwise not tell which row
            // failed.
            QVERIFY2(row, qPrintable(keys[i]));
            QCOMPARE(row->valueText(), values[i]);
            QCOMPARE(row->colour(), colours[i]);
        }
        QVERIFY(!findVisible(u"not-scored-text"_s, screen));
    }

    void scoredRecordShowsItsMarks()
    {
        InterviewRecordScreen *screen = show(record());
        QVERIFY(screen);
        QCOMPARE(textOf(u"record-title"_s, screen), u"Mock interview"_s);
        // The stored time, 15:07 without a zone, is shown as 3:07 PM with no shift.
        QCOMPARE(textOf(u"record-subtitle"_s, screen), u"5 Jan 2025, 3:07 PM"_s);
        QCOMPARE(textOf(u"summary-text"_s, screen), u"Calm and clear."_s);
        // The search is limited to the strengths section so that a bullet of another list cannot
        // satisfy it.
        QCOMPARE(textOf(u"bullet-text"_s, findVisible(u"strengths"_s, screen)), u"Clear answers"_s);
        QCOMPARE(textOf(u"list-empty"_s, findVisible(u"improvements"_s, screen)), u"—"_s);
        QWidget *marking = findVisible(u"marking-card"_s, screen);
        QVERIFY(marking);
        QVERIFY(findVisible(u"criterion-knowledge"_s, marking));
        QVERIFY(findVisible(u"criterion-clarity"_s, marking));
        // kStored gives marks for knowledge and clarity only, and a criterion without a mark gets
        // no bar rather than a bar at 0.
        QVERIFY(!findVisible(u"criterion-relevance"_s, marking));
        QCOMPARE(textOf(u"marking-sentence"_s, marking).startsWith(u"Every answer is marked"_s),
                 true);
        QCOMPARE(textOf(u"review-question"_s, findVisible(u"review-1"_s, screen)),
                 u"Why this post?"_s);
    }

    // Three kinds of label are covered: a panel turn with a persona name, a candidate turn, which
    // reads "You", and a panel turn with an empty name, which falls back to "Panel".
    void transcript()
    {
        InterviewRecordScreen *screen = show(record());
        QVERIFY(screen);
        const QList<TranscriptTurn *> turns =
            findVisible(u"transcript"_s, screen)->findChildren<TranscriptTurn *>();
        // Checked before the loop, which indexes labels and mine by turn and would run past their
        // ends if there were more turns. The pairing also needs findChildren to return the turns
        // in transcript order.
        QCOMPARE(turns.size(), 3);
        const QStringList labels{u"Dr. Hari Prasad"_s, u"You"_s, u"Panel"_s};
        const QList<bool> mine{false, true, false};
        for (int i = 0; i < turns.size(); ++i) {
            QCOMPARE(textOf(u"turn-label"_s, turns[i]), labels[i]);
            QCOMPARE(turns[i]->isMine(), mine[i]);
            QCOMPARE(turns[i]->colour(), mine[i] ? Palette::green : Palette::blue);
            QCOMPARE(colourOf(u"turn-label"_s, turns[i]), turns[i]->colour());
        }
        // Right for the candidate, left for the panel.
        QWidget *you = turns[1]->findChild<QWidget *>(u"turn-bubble"_s);
        QWidget *panel = turns[0]->findChild<QWidget *>(u"turn-bubble"_s);
        // QRect::right() is left + width - 1, so a bubble that touches the right edge of its turn
        // ends at the turn's width less one.
        QCOMPARE(you->geometry().right(), turns[1]->width() - 1);
        QCOMPARE(panel->geometry().left(), 0);
        QVERIFY(you->width() <= TranscriptTurn::kMaxWidth);
        QCOMPARE(textOf(u"turn-text"_s, turns[1]), u"To serve the public."_s);
    }

    void emptyTranscript()
    {
        InterviewRecordScreen *screen =
            show(record([](Json &j) { j["transcript"] = Json::array(); }));
        QVERIFY(screen);
        QCOMPARE(textOf(u"transcript-empty"_s, screen), u"Nothing was said."_s);
    }

    void metricsOfTheWrongKindStillDraw()
    {
        // Both expectations must be set before the screen is built, as the warnings come while it
        // is made. QTest also fails the test if an expected message never arrives, so the warnings
        // are required and not just tolerated.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"summary.*unreadable"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"reviews.*unreadable"_s));
        InterviewRecordScreen *screen = show(record([](Json &j) {
            // A number stands where text belongs, and below it a text where a list belongs. Each
            // bad value may cost only its own section: the scores and the marking card, which have
            // sound data, must still be drawn.
            j["metrics"]["summary"] = 5;
            j["metrics"]["reviews"] = "none";
        }));
        QVERIFY(screen);
        QVERIFY(findVisible(u"record-scores"_s, screen));
        QVERIFY(!findVisible(u"summary-text"_s, screen));
        QVERIFY(!findVisible(u"review-1"_s, screen));
        QVERIFY(findVisible(u"marking-card"_s, screen));
    }

    void printsItsPaper()
    {
        // Kept in a variable because the expected paper is built from the same record after
        // printing.
        const InterviewRecord r = record();
        InterviewRecordScreen *screen = show(r);
        QVERIFY(screen);
        auto *print = qobject_cast<PrintButton *>(findVisible(u"record-print"_s, screen));
        QVERIFY(print);
        QCOMPARE(print->label(), u"Print record"_s);
        // The spy is connected before the click, so a print that finishes at once is still
        // counted.
        QSignalSpy finished(print, &PrintButton::printFinished);
        QVERIFY(click(print));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        // The printer was given two strings: the job's name, which is the title with an underscore
        // for the space followed by the record's id 71, and the paper's HTML.
        QCOMPARE(m_printer->shown, (QStringList{u"Mock_interview_71"_s, interviewRecordHtml(r)}));
    }

    void screenshot()
    {
        QVERIFY(show(record([](Json &j) {
            // kStored has no improvements, so one is added to put a real bullet in the picture
            // instead of the dash.
            j["metrics"]["improvements"] = Json::array({"Give examples from your district"});
        })));
        QVERIFY(shot(u"interview-record"_s));
        QVERIFY(show(record([](Json &j) { j["overall_score"] = nullptr; })));
        QVERIFY(shot(u"interview-record-not-scored"_s));
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included below it,
// or the program would not link.
QTEST_MAIN(TestInterviewRecordScreen)
#include "test_interview_record_screen.moc"
