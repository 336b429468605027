// One past group discussion: decided by its own overall score, the transcript by speaker.
#include "features/discussion/discussion_record_screen.h"
#include "features/live/transcript_turn.h"

#include "../interview_pages/pages_kit.h"
#include "../interview_pages/record_kit.h"
#include "kit/theme.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

using namespace zp;
using namespace Qt::StringLiterals;
using namespace zp::test;

namespace {

// A marked record as the backend stores it.
const char *const kStored = R"({
      "id": 81, "post_id": 12, "language": "ne", "status": "completed",
      "topic_title": "Digital services in local government",
      "started_at": "2025-01-05T15:07:00", "duration_seconds": 1500, "overall_score": 68,
      "transcript": [{"role": "chair", "name": "Moderator", "text": "Please begin."},
                     {"role": "chair", "text": "Time is up."},
                     {"role": "member", "name": "Ram Thapa", "text": "Most wards use paper."},
                     {"name": "", "text": "I agree."},
                     {"role": "you", "name": "Sita Sharma", "text": "Services should be online."}],
      "metrics": {"scores": {"overall": 68, "content": 70}, "summary": "Good points.",
                  "participation": {"contributions": 1}}
    })";

// Each call starts again from kStored, so a change made for one test row can't leak into the next.
// Leaving out `change` gives the marked record as it stands.
DiscussionRecord record(const JsonChange &change = {})
{
    return recordFrom<DiscussionRecord>(kStored, change);
}

} // namespace

// A test shows a record first and then looks widgets up by key under the returned screen. The
// pointer has to be checked before use, which is why the tests put QVERIFY(screen) ahead of the
// lookups.
class TestDiscussionRecordScreen : public RecordScreenTest {
    Q_OBJECT

    DiscussionRecordScreen *show(const DiscussionRecord &r)
    {
        return showRecord<DiscussionRecordScreen>(r);
    }
    // The pointer turns into a bool here: a null screen reports failure to the base class.
    bool showPlain() override { return show(record()); }

private Q_SLOTS:

    void marks_data()
    {
        QTest::addColumn<JsonChange>("change");
        QTest::addColumn<QString>("notMarked"); // empty: the result view
        QTest::addColumn<bool>("scoreRows");
        QTest::newRow("scored") << JsonChange() << QString() << true;
        // The record keeps its own overall_score of 68, so it counts as marked and the figures
        // stay, while the score rows have nothing to draw from.
        QTest::newRow("an overall score but feedback without scores: only the figures")
            << JsonChange([](Json &j) { j["metrics"].erase("scores"); }) << QString() << false;
        // The feedback still says overall 68, but the record's own field is null and that decides.
        // The transcript has a "you" turn, so the plain wording is expected.
        QTest::newRow("no overall score although the feedback has scores")
            << JsonChange([](Json &j) { j["overall_score"] = nullptr; })
            << u"This discussion was not marked."_s << false;
        // Here the key is missing instead of null, which must read the same way. The only turn
        // left is the chair's, and without a "you" turn the message changes to say that the
        // candidate did not speak.
        QTest::newRow("no overall score and the candidate never spoke") << JsonChange([](Json &j) {
            j.erase("overall_score");
            j["transcript"] = Json::array({{{"role", "chair"}, {"text", "Begin."}}});
        }) << u"You did not speak in this discussion, so it was not marked."_s
                                                                        << false;
    }
    // The notMarked column drives three checks: the message text, the result view and the figures.
    // An empty value means that both widgets must be visible, any other that both must be gone.
    void marks()
    {
        QFETCH(JsonChange, change);
        QFETCH(QString, notMarked);
        QFETCH(bool, scoreRows);
        DiscussionRecordScreen *screen = show(record(change));
        QVERIFY(screen);
        QCOMPARE(textOf(u"not-marked-text"_s, screen), notMarked);
        QCOMPARE(findVisible(u"discussion-result"_s, screen) != nullptr, notMarked.isEmpty());
        QCOMPARE(findVisible(u"discussion-scores"_s, screen) != nullptr, scoreRows);
        QCOMPARE(findVisible(u"discussion-metrics"_s, screen) != nullptr, notMarked.isEmpty());
    }

    void header_data()
    {
        QTest::addColumn<JsonChange>("change");
        QTest::addColumn<QString>("subtitle");
        // The stored 2025-01-05T15:07:00 turns into a 12-hour time without leading zeros. The dot
        // separator belongs to the topic, so it goes when the topic is null.
        QTest::newRow("topic and time")
            << JsonChange() << u"Digital services in local government  ·  5 Jan 2025, 3:07 PM"_s;
        QTest::newRow("no topic: the time alone")
            << JsonChange([](Json &j) { j["topic_title"] = nullptr; }) << u"5 Jan 2025, 3:07 PM"_s;
    }
    void header()
    {
        QFETCH(JsonChange, change);
        QFETCH(QString, subtitle);
        DiscussionRecordScreen *screen = show(record(change));
        QVERIFY(screen);
        QCOMPARE(textOf(u"record-title"_s, screen), u"Group discussion"_s);
        QCOMPARE(textOf(u"record-subtitle"_s, screen), subtitle);
    }

    void transcriptBySpeaker()
    {
        DiscussionRecordScreen *screen = show(record());
        QVERIFY(screen);
        // The loop below pairs turns with expectations by index, so it relies on findChildren
        // returning them in transcript order.
        const QList<TranscriptTurn *> turns =
            findVisible(u"transcript"_s, screen)->findChildren<TranscriptTurn *>();
        QCOMPARE(turns.size(), 5);
        // A chair's label carries "(chair)" after the name. A missing name and an empty one both
        // fall back to "Panel", and the candidate's own turn reads "You" although the record names
        // the speaker.
        const QStringList labels{u"Moderator (chair)"_s, u"Panel (chair)"_s, u"Ram Thapa"_s,
                                 u"Panel"_s, u"You"_s};
        // Colour follows the role, not the name: chairs are muted, the candidate is green, and the
        // turn with no role gets the same blue as a member.
        const QList<QColor> colours{Palette::muted, Palette::muted, Palette::blue, Palette::blue,
                                    Palette::green};
        for (int i = 0; i < turns.size(); ++i) {
            QCOMPARE(textOf(u"turn-label"_s, turns[i]), labels[i]);
            QCOMPARE(turns[i]->colour(), colours[i]);
            QCOMPARE(colourOf(u"turn-label"_s, turns[i]), colours[i]);
            QCOMPARE(turns[i]->isMine(), i == 4);
        }
        QWidget *you = turns[4]->findChild<QWidget *>(u"turn-bubble"_s);
        // QRect::right() is left + width - 1, so a bubble flush with the right edge of its turn
        // ends at width() - 1.
        QCOMPARE(you->geometry().right(), turns[4]->width() - 1);
    }

    void bubblesFitTheirText()
    {
        // 50 characters repeated 6 times give 300, too long for one line at the maximum bubble
        // width.
        const QString longText =
            QString(u"The ward office should publish its budget online. "_s).repeated(6);
        DiscussionRecordScreen *screen = show(record([&](Json &j) {
            j["transcript"] = Json::array({{{"role", "member"}, {"text", "I agree."}},
                                           {{"role", "you"}, {"text", longText.toStdString()}}});
        }));
        QVERIFY(screen);
        // The sizes measured below mean nothing until the layout has settled.
        QVERIFY(waitUntilLaidOut(m_shown->window.get()));
        const QList<TranscriptTurn *> turns = screen->findChildren<TranscriptTurn *>();
        QCOMPARE(turns.size(), 2);
        // A short turn stays on one line; a long one wraps at the maximum width.
        auto *shortText = turns[0]->findChild<QWidget *>(u"turn-text"_s);
        // A second line would bring the height to at least two line spacings, so staying below
        // that proves there is one line.
        QVERIFY(shortText->height() < 2 * shortText->fontMetrics().lineSpacing());
        QVERIFY(turns[0]->findChild<QWidget *>(u"turn-bubble"_s)->width() < 200);
        QCOMPARE(turns[1]->findChild<QWidget *>(u"turn-bubble"_s)->width(),
                 TranscriptTurn::kMaxWidth);
    }

    // With no turns the heading must stay, and a sentence takes the place of the list.
    void emptyTranscript()
    {
        DiscussionRecordScreen *screen =
            show(record([](Json &j) { j["transcript"] = Json::array(); }));
        QVERIFY(screen);
        QCOMPARE(textOf(u"transcript-heading"_s, screen), u"The discussion"_s);
        QCOMPARE(textOf(u"transcript-empty"_s, screen), u"Nothing was said."_s);
    }

    void screenshot()
    {
        // The stored record has neither strengths nor a talk share; adding them puts those parts
        // in the picture.
        QVERIFY(show(record([](Json &j) {
            j["metrics"]["strengths"] = Json::array({"Relevant points"});
            j["metrics"]["participation"]["talk_share"] = 0.2;
        })));
        QVERIFY(shot(u"discussion-record"_s));
    }
};

// The tests need a QApplication for their widgets, which this macro creates. The .moc include has
// to follow the class, because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same file.
QTEST_MAIN(TestDiscussionRecordScreen)
#include "test_discussion_record_screen.moc"
