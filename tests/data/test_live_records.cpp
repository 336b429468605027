/*
 * Checks how interview, discussion and system check records are read from JSON: which fields are
 * required, what absent or null fields become, and which bad values throw JsonParseError instead
 * of falling back. Most tests take a valid base text, change one place in it with a patch, and
 * parse the result, so a row shows the effect of that single change. Interview metrics are decoded
 * when a getter asks for them, while discussion metrics are decoded along with the record, so the
 * same kind of error surfaces at different moments.
 */
#include "data/live_records.h"
#include "record_fixture.h"

#include <QTest>

using namespace zp;

using zp::test::parse;
using zp::test::patched;
using zp::test::q;

namespace {

// Holds edge cases on purpose: a null criterion, a criterion of an unknown name with text for a
// mark, a review without a did-not-know flag, no improvements, and a last turn without text.
// Changing it affects several tests below.
const QByteArray kInterview =
    q("{'id': 5, 'post_id': 12, 'language': 'en', 'status': 'completed',"
      " 'started_at': '2026-01-02T10:00:00Z', 'overall_score': 72.5,"
      " 'metrics': {'criteria': {'clarity': 3, 'relevance': null, 'other': 'x'},"
      "             'reviews': [{'no': 1, 'question': 'Why?', 'score': 6}],"
      "             'summary': 'Good', 'strengths': ['calm']},"
      " 'transcript': [{'role': 'panel', 'text': 'Hello', 'persona_name': 'Dr. A'},"
      "                {'role': 'candidate', 'text': 'Hi'}, {'role': 'candidate'}]}");

// The first turn has no role and the record has no metrics, so that both defaults can be checked.
const QByteArray kDiscussion =
    q("{'id': 7, 'status': 'completed', 'started_at': '2026-01-02T10:00:00Z',"
      " 'transcript': [{'name': 'Chair', 'text': 'Begin'}, {'role': 'you', 'text': 'I think'}]}");

} // namespace

class TestLiveRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void interviewRecord()
    {
        const InterviewRecord r = InterviewRecord::fromJson(parse(kInterview));
        QCOMPARE(r.language, InterviewLanguage::english);
        // Counts the candidate's turns, including the one that has no text; the panel's turn is
        // left out.
        QCOMPARE(r.answers(), 2);
        // The null mark for relevance is dropped. So is 'other', whose text value does not throw
        // because its name is not one that is read.
        const CriteriaMarks criteria{{QStringLiteral("clarity"), 3.0}};
        QCOMPARE(r.criteria(), criteria);
        QCOMPARE(r.reviews().size(), 1);
        QCOMPARE(r.reviews()[0].question, QStringLiteral("Why?"));
        QCOMPARE(r.reviews()[0].didNotKnow, false);
        QCOMPARE(r.summary(), QStringLiteral("Good"));
        QCOMPARE(r.strengths(), QStringList{QStringLiteral("calm")});
        QVERIFY(r.improvements().isEmpty());
        // A turn needs its role but not its text, which falls back to an empty string.
        QCOMPARE(r.transcript[2].text, QString());
    }

    // A patch maps a JSON pointer to its new value, and '<absent>' removes the key.
    void interviewRules_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("parses");
        QTest::newRow("language absent") << q("{'/language': '<absent>'}") << true;
        QTest::newRow("unknown language") << q("{'/language': 'de'}") << true;
        QTest::newRow("no started_at fails") << q("{'/started_at': '<absent>'}") << false;
        // The base text has no ended_at and still parses, so the field may be missing; it must not
        // hold a number, though.
        QTest::newRow("ended_at of wrong kind fails") << q("{'/ended_at': 1}") << false;
        QTest::newRow("turn without role fails")
            << q("{'/transcript/0/role': '<absent>'}") << false;
        // Parsing does not look inside the metrics, so this error waits until scoreNotes() is
        // called.
        QTest::newRow("bad metrics inside parse fine") << q("{'/metrics/score_notes': 3}") << true;
    }
    // For rows that should parse, the bare call at the end is the check: an exception there fails
    // the test.
    void interviewRules()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, parses);
        const Json json = patched(parse(kInterview), patch);
        if (!parses) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)InterviewRecord::fromJson(json));
            return;
        }
        (void)InterviewRecord::fromJson(json);
    }

    // Absent and null both mean no language, but an unknown code such as 'de' reads as Nepali.
    // Callers can thus tell "not given" from "not recognised".
    void interviewLanguages()
    {
        Json json = parse(kInterview);
        json.erase("language");
        QCOMPARE(InterviewRecord::fromJson(json).language, std::nullopt);
        json["language"] = nullptr;
        QCOMPARE(InterviewRecord::fromJson(json).language, std::nullopt);
        json["language"] = "de";
        QCOMPARE(InterviewRecord::fromJson(json).language, InterviewLanguage::nepali);
    }

    // One bad part of the metrics must not cost the reader the rest: three getters throw on their
    // own damaged values while summary() still answers.
    void gettersFailOnlyWhenCalled()
    {
        Json json = parse(kInterview);
        json["metrics"]["score_notes"] = 3;
        // A mark sent as text is an error for a known criterion, even when the text looks like a
        // number.
        json["metrics"]["criteria"]["knowledge"] = "4";
        json["metrics"]["reviews"] = Json::array({"not an object"});
        const InterviewRecord r = InterviewRecord::fromJson(json);
        QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)r.scoreNotes());
        QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)r.criteria());
        QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)r.reviews());
        QCOMPARE(r.summary(), QStringLiteral("Good"));

        // Without any metrics the getters return empty results and do not throw.
        json.erase("metrics");
        const InterviewRecord bare = InterviewRecord::fromJson(json);
        QVERIFY(bare.reviews().isEmpty());
        QVERIFY(bare.criteria().isEmpty());
        QCOMPARE(bare.summary(), std::nullopt);
    }

    void criteriaKeepTheirOrder()
    {
        const CriteriaMarks got = parseCriteria(
            parse(q("{'expression': 1, 'clarity': 2, 'knowledge': 3.5, 'relevance': 4}")));
        // The result follows a fixed order, neither the order sent (expression first) nor the
        // alphabetical one (clarity first).
        const CriteriaMarks expected{{QStringLiteral("knowledge"), 3.5},
                                     {QStringLiteral("relevance"), 4.0},
                                     {QStringLiteral("clarity"), 2.0},
                                     {QStringLiteral("expression"), 1.0}};
        QCOMPARE(got, expected);
        // Null counts as no criteria, but a container of the wrong kind throws: an array here, an
        // object for the reviews.
        QVERIFY(parseCriteria(Json()).isEmpty());
        QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)parseCriteria(Json::array()));
        QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)parseAnswerReviews(Json::object()));
    }

    void discussionRecord()
    {
        const DiscussionRecord r = DiscussionRecord::fromJson(parse(kDiscussion));
        // A turn without a role is taken as another member's, so it does not count as yours. That
        // leaves one contribution from the two turns.
        QCOMPARE(r.transcript[0].role, QStringLiteral("member"));
        QVERIFY(!r.transcript[0].fromYou());
        QCOMPARE(r.contributions(), 1);
        const DiscussionFeedback &fb = r.metrics;
        QVERIFY(!fb.scores && !fb.summary && !fb.modelContribution);
        QVERIFY(fb.strengths.isEmpty() && fb.criteria.isEmpty() && fb.coverage.isEmpty());
        // This count comes from the metrics, which are absent, so it is 0 although contributions()
        // on the record finds 1 in the transcript.
        QCOMPARE(fb.participation.contributions, 0);
        QCOMPARE(fb.participation.finalRemark, false);
        QCOMPARE(fb.participation.talkShare, std::nullopt);
        // The raw metrics become an empty object, not null.
        QVERIFY(fb.metrics.is_object() && fb.metrics.empty());
    }

    // The overall score decides whether there are scores at all. An invalid QVariant in the
    // overall column stands for none; the content column matters only when scores exist.
    void discussionScores_data()
    {
        QTest::addColumn<QByteArray>("scores");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QVariant>("overall");
        QTest::addColumn<double>("content");
        QTest::newRow("null") << QByteArray("null") << true << QVariant() << 0.0;
        // Valid partial scores do not help: with overall null, the 5s for content and fluency are
        // dropped with the rest.
        QTest::newRow("overall null gives none")
            << q("{'overall': null, 'content': 5, 'fluency': 5}") << true << QVariant() << 0.0;
        QTest::newRow("overall alone") << q("{'overall': 70}") << true << QVariant(70.0) << 0.0;
        QTest::newRow("all") << q("{'overall': 70, 'content': 6.5}") << true << QVariant(70.0)
                             << 6.5;
        QTest::newRow("text fails") << q("'70'") << false << QVariant() << 0.0;
        QTest::newRow("content of wrong kind fails")
            << q("{'overall': 70, 'content': 'x'}") << false << QVariant() << 0.0;
    }
    void discussionScores()
    {
        QFETCH(QByteArray, scores);
        QFETCH(bool, parses);
        const Json metrics = Json{{"scores", parse(scores)}};
        if (!parses) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)DiscussionFeedback::fromJson(metrics));
            return;
        }
        const std::optional<DiscussionScores> got = DiscussionFeedback::fromJson(metrics).scores;
        QFETCH(QVariant, overall);
        QCOMPARE(got.has_value(), overall.isValid());
        if (got) {
            QCOMPARE(got->overall, overall.toDouble());
            QTEST(got->content, "content");
            // No row sends composure, so this checks that a missing partial score reads as 0.
            QCOMPARE(got->composure, 0.0);
        }
    }

    // A number outside its meaning reads as absent: a count or a time below 0, a score off its
    // scale of 100, a share past the whole.
    void valuesOutsideTheirMeaning_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Each row names the one field it checks. The expected value is a QVariant because the
        // fields differ in type and some may be none.
        const auto row = [](const char *name, const char *patch, const char *field,
                            const QVariant &expected) {
            QTest::newRow(name) << q(patch) << QString::fromLatin1(field) << expected;
        };
        // An empty patch leaves the base as it is, which shows that an ordinary value comes
        // through unchanged.
        row("as sent", "", "contributions", qint64(3));
        // Plain fields fall back to 0, as here, while optional ones such as the talk share or the
        // duration become none.
        row("negative contributions are 0", "{'/metrics/participation/contributions': -1}",
            "contributions", qint64(0));
        row("negative voluntary turns are 0", "{'/metrics/participation/voluntary': -1}",
            "voluntary", qint64(0));
        row("negative seconds spoken are 0", "{'/metrics/participation/your_seconds': -5}",
            "yourSeconds", 0.0);
        row("a share past the whole is none", "{'/metrics/participation/talk_share': 1.5}",
            "talkShare", QVariant());
        // 1e308 still fits a double, so the JSON itself is readable and the range check has to
        // reject it.
        row("a 309-digit share is none", "{'/metrics/participation/talk_share': 1e308}",
            "talkShare", QVariant());
        // 0 is a real share and must stay apart from none; a valid QVariant holding 0.0 does not
        // equal an invalid one.
        row("no share at all is kept", "{'/metrics/participation/talk_share': 0}", "talkShare",
            0.0);
        row("a 309-digit overall score is none", "{'/overall_score': 1e308}", "overallScore",
            QVariant());
        row("a negative overall score is none", "{'/overall_score': -1}", "overallScore",
            QVariant());
        row("a negative duration is none", "{'/duration_seconds': -1}", "durationSeconds",
            QVariant());
        // This number is positive, about 4.7 million years in seconds, so the duration has an
        // upper bound as well as a lower one.
        row("a duration of ages is none", "{'/duration_seconds': 1.5e14}", "durationSeconds",
            QVariant());
        // A bad overall score removes the whole scores object, whereas a bad content score in the
        // next row only falls to 0.
        row("an overall past 100 gives no scores", "{'/metrics/scores/overall': 1e308}",
            "scores.overall", QVariant());
        row("a negative content score is 0", "{'/metrics/scores/content': -3}", "scores.content",
            0.0);
        // The base has one criterion, so leaving it out brings the size from 1 to 0.
        row("a criterion past 100 is left out", "{'/metrics/criteria/clarity': 1e308}", "criteria",
            0);
    }
    void valuesOutsideTheirMeaning()
    {
        QFETCH(QByteArray, patch);
        // Every checked field starts with a value inside its range, so a fallback in the result
        // can come only from the patch.
        const Json base =
            parse(q("{'id': 7, 'status': 'completed', 'started_at': '2026-01-02T10:00:00Z',"
                    " 'duration_seconds': 900, 'overall_score': 70,"
                    " 'metrics': {'scores': {'overall': 70, 'content': 60},"
                    "             'criteria': {'clarity': 50},"
                    "             'participation': {'contributions': 3, 'voluntary': 1,"
                    "                               'your_seconds': 120.5, 'talk_share': 0.2}}}"));
        const DiscussionRecord r = DiscussionRecord::fromJson(patched(base, patch));
        const Participation &p = r.metrics.participation;
        // Turns an empty optional into an invalid QVariant, the form the rows use for none.
        const auto opt = [](const auto &v) { return v ? QVariant::fromValue(*v) : QVariant(); };
        const QVariantMap got{
            {QStringLiteral("contributions"), p.contributions},
            {QStringLiteral("voluntary"), p.voluntary},
            {QStringLiteral("yourSeconds"), p.yourSeconds},
            {QStringLiteral("talkShare"), opt(p.talkShare)},
            {QStringLiteral("overallScore"), opt(r.overallScore)},
            {QStringLiteral("durationSeconds"), opt(r.durationSeconds)},
            {QStringLiteral("scores.overall"),
             r.metrics.scores ? QVariant(r.metrics.scores->overall) : QVariant()},
            {QStringLiteral("scores.content"),
             r.metrics.scores ? QVariant(r.metrics.scores->content) : QVariant()},
            {QStringLiteral("criteria"), r.metrics.criteria.size()},
        };
        QFETCH(QString, field);
        // A misspelt field name would read from the map as an invalid QVariant and match an
        // expected none, so the name is checked first.
        QVERIFY2(got.contains(field), qPrintable(field));
        QTEST(got.value(field), "expected");
    }

    // The values 100.5 and -0.5 lie just past each end of the scale, and 72.5 shows that a
    // fraction inside it is kept.
    void interviewScoresOffTheirScale_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QVariant>("overall");
        QTest::newRow("as sent") << QByteArray() << QVariant(72.5);
        QTest::newRow("309 digits") << q("{'/overall_score': 1e308}") << QVariant();
        QTest::newRow("past 100") << q("{'/overall_score': 100.5}") << QVariant();
        QTest::newRow("below 0") << q("{'/overall_score': -0.5}") << QVariant();
    }
    void interviewScoresOffTheirScale()
    {
        QFETCH(QByteArray, patch);
        const InterviewRecord r = InterviewRecord::fromJson(patched(parse(kInterview), patch));
        QFETCH(QVariant, overall);
        QCOMPARE(r.overallScore.has_value(), overall.isValid());
        if (r.overallScore)
            QCOMPARE(*r.overallScore, overall.toDouble());
    }

    void participationTakesObjectOrNull()
    {
        QCOMPARE(Participation::fromJson(Json()).contributions, 0);
        // A fraction sent for a count is cut, not rounded: 2.7 gives 2.
        QCOMPARE(Participation::fromJson(parse(q("{'cut_off': 2.7}"))).cutOff, 2);
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)DiscussionFeedback::fromJson(Json{{"participation", 3}}));
    }

    // Both ready and checks are required, and ready must be a real boolean, not text. The support
    // block may be null or, as in the base text, absent.
    void systemCheck_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("parses");
        QTest::newRow("whole") << QByteArray() << true;
        QTest::newRow("ready absent fails") << q("{'/ready': '<absent>'}") << false;
        QTest::newRow("ready as text fails") << q("{'/ready': 'true'}") << false;
        QTest::newRow("checks absent fails") << q("{'/checks': '<absent>'}") << false;
        QTest::newRow("support null") << q("{'/support': null}") << true;
    }
    void systemCheck()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, parses);
        const Json base = parse(q("{'ready': true, 'checks': [{'id': 'mic', 'label': 'Microphone',"
                                  " 'status': 'ok'}, {'id': 'net', 'label': 'Network',"
                                  " 'status': 'slow', 'blocking': false, 'ms': 120.9}],"
                                  " 'interviews_remaining': 2}"));
        const Json json = patched(base, patch);
        if (!parses) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)SystemCheckReport::fromJson(json));
            return;
        }
        const SystemCheckReport report = SystemCheckReport::fromJson(json);
        // A check that does not say whether it blocks is taken as blocking; only an explicit
        // false, as for 'net', lifts that.
        QVERIFY(report.checks[0].blocking);
        QVERIFY(!report.checks[1].blocking);
        // The time is cut to whole milliseconds, so 120.9 gives 120.
        QCOMPARE(report.checks[1].ms, 120);
        QCOMPARE(report.support.email, QString());
        QCOMPARE(report.support.hours, QString());
        QCOMPARE(report.interviewsRemaining, 2);
        // The total is missing from the base text and reads as 0, even though 2 interviews remain.
        QCOMPARE(report.interviewsTotal, 0);
    }

    // Honorifics are dropped, then the first letters of the first two remaining pieces are joined:
    // "Dr. Mountain River Sky" gives "MR", and Sky is not used.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("honorific dropped")
            << QStringLiteral("Dr. Mountain River Sky") << QStringLiteral("MR");
        QTest::newRow("one piece left") << QStringLiteral("Prof Sky") << QStringLiteral("S");
        // The first letter is taken without its vowel sign, and the Devanagari honorific is
        // dropped like the Latin ones.
        QTest::newRow("devanagari")
            << QString::fromUtf8("डा. हिमाल नदी") << QString::fromUtf8("हन");
        // Pieces are split at spaces, so "Mr.River" is one piece, matches no honorific and gives
        // "M".
        QTest::newRow("no space after the dot")
            << QStringLiteral("Mr.River") << QStringLiteral("M");
        // Runs of spaces make no empty pieces, and the letters keep their case.
        QTest::newRow("double spaces") << QStringLiteral("  ram   hari ") << QStringLiteral("rh");
        // Honorifics match with or without the dot and in capitals too, so nothing is left here
        // and the result is empty.
        QTest::newRow("only honorifics") << QStringLiteral("Mrs. DR") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void initials()
    {
        QFETCH(QString, name);
        // Persona and Participant run through the same rows, so both must form initials by the
        // same rules.
        QTEST((Persona{QStringLiteral("k"), name, QStringLiteral("t")}.initials()), "initials");
        QTEST((Participant{QStringLiteral("k"), name, QString(), false}.initials()), "initials");
    }
};

QTEST_GUILESS_MAIN(TestLiveRecords)
#include "test_live_records.moc"
