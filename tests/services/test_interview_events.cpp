/*
 * Checks how JSON messages from the server become typed interview events, and when a message is
 * turned down as a whole. A table sends each message through both the interview parser and the
 * discussion parser, and compares the variant index that comes back with the expected one. The
 * other tests read the fields of accepted messages, including the values that stand for absent
 * optional keys. Many rows start from one of two complete messages and change a single key, so
 * that a rejection can be put down to that key.
 */
#include "services/interview_events.h"

#include <QTest>

using namespace zp;

namespace {

// The index of each alternative of InterviewEvent, by name, for readable tables.
enum Kind {
    // The numbers must follow the order of the alternatives in the InterviewEvent variant, because
    // kinds() compares them with index(). If an alternative is added or moved there, this list has
    // to change with it.
    kStarted,
    kState,
    kPersona,
    kPartial,
    kFinal,
    kInterviewerText,
    kError,
    kEnded,
    kRoom,
    kClosed,
    // Stands for an empty optional. The index of a variant that holds a value starts at 0, so -1
    // cannot be mistaken for an event.
    kNone = -1
};

// The fractions matter: sessionStartedFields() expects 16000 from 16000.9 and 10 from 10.7, so the
// parser has to cut off and not round, which would give 16001 and 11.
const char *kStartedOk = R"({"type":"session_started","session_id":7,
    "input_audio":{"sample_rate":16000.9},"output_audio":{"sample_rate":24000},
    "panel":[{"key":"chair","name":"Dr. Asha Rai","title":"Chair"}],"max_turns":10.7,
    "target_minutes":22.5,"language":"en","post":null})";

// Parses a new object on each call, so one row's change cannot reach another. The key is replaced
// if present and added if not.
Json withKey(const char *base, const std::string &key, const Json &value)
{
    Json json = Json::parse(base);
    json[key] = value;
    return json;
}

// Erasing a key that is not there does nothing, so a misspelt key would leave the message complete
// and its row would test the good case again.
Json withoutKey(const char *base, const std::string &key)
{
    Json json = Json::parse(base);
    json.erase(key);
    return json;
}

// Holds nulls in score_notes and evaluation_error, an empty list, and a criteria mark called
// "other" that sessionEndedFields() expects to be dropped.
const char *kEndedOk = R"({"type":"session_ended","status":"completed",
    "scores":{"overall":71,"content":70,"composure":65,"fluency":80},"summary":"Good.",
    "strengths":["calm"],"improvements":[],"score_notes":null,"metrics":{"answers":3},
    "reviews":[{"no":1,"question":"Why?","score":55}],"criteria":{"knowledge":6,"other":1},
    "evaluation_error":null,"credit_refunded":true,"problem":"voice"})";

} // namespace

class TestInterviewEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and each data row. The pattern matches any text,
    // so a single warning logged while a message is turned down fails that row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void kinds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("interview");
        QTest::addColumn<int>("discussion");

        // The message travels as text because QByteArray is a type the test table already knows;
        // kinds() parses it again. The order of the streamed values must match the three columns.
        const auto row = [](const char *name, const Json &m, int i, int d) {
            QTest::newRow(name) << QByteArray::fromStdString(m.dump()) << i << d;
        };
        row("not an object", Json::array({1, 2}), kNone, kNone);
        row("no type", Json{{"state", "thinking"}}, kNone, kNone);
        row("type not a text", Json{{"type", 3}}, kNone, kNone);
        row("type null", Json{{"type", nullptr}}, kNone, kNone);
        // This row and the next are where the two parsers differ: a type that the interview parser
        // does not know gives nothing there, but a RoomEvent in a discussion.
        row("unknown type", Json{{"type", "phase"}, {"phase", "prep"}}, kNone, kRoom);
        row("hand", Json{{"type", "hand"}}, kNone, kRoom);

        row("session_started good", Json::parse(kStartedOk), kStarted, kStarted);
        // The helper takes a C string, so each step is dumped to text before the next key is
        // removed. The temporary strings live until the whole expression ends, which keeps the
        // pointers valid.
        row("session_started without optional keys",
            withoutKey(
                withoutKey(withoutKey(kStartedOk, "target_minutes").dump().c_str(), "language")
                    .dump()
                    .c_str(),
                "post"),
            kStarted, kStarted);
        // Each required key is tried both absent and null, ten rows in all. Null does not count as
        // a value here, whereas the complete message carries a null "post" and is accepted.
        for (const char *key :
             {"session_id", "input_audio", "output_audio", "panel", "max_turns"}) {
            const QByteArray missing = QByteArray("session_started missing ") + key;
            const QByteArray null = QByteArray("session_started null ") + key;
            row(missing.constData(), withoutKey(kStartedOk, key), kNone, kNone);
            row(null.constData(), withKey(kStartedOk, key, nullptr), kNone, kNone);
        }
        row("session_started session_id a text", withKey(kStartedOk, "session_id", "7"), kNone,
            kNone);
        row("session_started language a number", withKey(kStartedOk, "language", 1), kNone, kNone);
        row("session_started post an object", withKey(kStartedOk, "post", Json::object()), kNone,
            kNone);
        row("session_started target_minutes a text", withKey(kStartedOk, "target_minutes", "22"),
            kNone, kNone);
        row("session_started rate a text",
            withKey(kStartedOk, "input_audio", Json{{"sample_rate", "16000"}}), kNone, kNone);
        row("session_started rate missing", withKey(kStartedOk, "output_audio", Json::object()),
            kNone, kNone);
        // One bad panel entry rejects the whole message; the entry is not just left out of the
        // list.
        row("session_started panel entry not an object",
            withKey(kStartedOk, "panel", Json::array({"chair"})), kNone, kNone);
        row("session_started panel entry without title",
            withKey(kStartedOk, "panel", Json::array({Json{{"key", "a"}, {"name", "b"}}})), kNone,
            kNone);

        row("state good", Json{{"type", "state"}, {"state", "listening"}}, kState, kState);
        row("state missing", Json{{"type", "state"}}, kNone, kNone);
        row("state a number", Json{{"type", "state"}, {"state", 2}}, kNone, kNone);

        const Json persona{{"key", "chair"}, {"name", "Asha"}, {"title", "Chair"}};
        row("persona_changed good", Json{{"type", "persona_changed"}, {"persona", persona}},
            kPersona, kPersona);
        row("persona_changed null", Json{{"type", "persona_changed"}, {"persona", nullptr}}, kNone,
            kNone);
        row("persona_changed a text", Json{{"type", "persona_changed"}, {"persona", "chair"}},
            kNone, kNone);
        row("persona_changed name a number",
            Json{{"type", "persona_changed"},
                 {"persona", {{"key", "k"}, {"name", 1}, {"title", "t"}}}},
            kNone, kNone);

        row("user_partial good", Json{{"type", "user_partial"}, {"text", "I think"}}, kPartial,
            kPartial);
        row("user_partial null", Json{{"type", "user_partial"}, {"text", nullptr}}, kNone, kNone);
        row("user_final good", Json{{"type", "user_final"}, {"text", "I think so."}}, kFinal,
            kFinal);
        row("user_final a list", Json{{"type", "user_final"}, {"text", Json::array()}}, kNone,
            kNone);

        row("interviewer_text good",
            Json{{"type", "interviewer_text"}, {"text", "Hello"}, {"persona", "chair"}},
            kInterviewerText, kInterviewerText);
        row("interviewer_text no persona", Json{{"type", "interviewer_text"}, {"text", "Hello"}},
            kInterviewerText, kInterviewerText);
        // The persona may be absent, as in the row above, but when it is present it has to be a
        // text.
        row("interviewer_text persona a number",
            Json{{"type", "interviewer_text"}, {"text", "Hello"}, {"persona", 4}}, kNone, kNone);
        row("interviewer_text missing text", Json{{"type", "interviewer_text"}}, kNone, kNone);

        row("error good", Json{{"type", "error"}, {"code", "x"}, {"message", "m"}, {"fatal", true}},
            kError, kError);
        // A null flag is treated like an absent one and the event is kept. The number 1 in the
        // next row is not converted to true, so that message is rejected.
        row("error fatal null",
            Json{{"type", "error"}, {"code", "x"}, {"message", "m"}, {"fatal", nullptr}}, kError,
            kError);
        row("error fatal a number",
            Json{{"type", "error"}, {"code", "x"}, {"message", "m"}, {"fatal", 1}}, kNone, kNone);
        row("error missing message", Json{{"type", "error"}, {"code", "x"}}, kNone, kNone);

        row("session_ended good", Json::parse(kEndedOk), kEnded, kEnded);
        row("session_ended only status", Json{{"type", "session_ended"}, {"status", "failed"}},
            kEnded, kEnded);
        row("session_ended status missing", withoutKey(kEndedOk, "status"), kNone, kNone);
        row("session_ended status a number", withKey(kEndedOk, "status", 1), kNone, kNone);
        row("session_ended scores null", withKey(kEndedOk, "scores", nullptr), kEnded, kEnded);
        // Scores are all or nothing: null is accepted, but an object that lacks one of the four
        // marks rejects the message.
        row("session_ended scores lacking fluency",
            withKey(kEndedOk, "scores", Json{{"overall", 1}, {"content", 1}, {"composure", 1}}),
            kNone, kNone);
        row("session_ended scores a number", withKey(kEndedOk, "scores", 70), kNone, kNone);
        row("session_ended strengths with a number",
            withKey(kEndedOk, "strengths", Json::array({"a", 1})), kNone, kNone);
        row("session_ended metrics a list", withKey(kEndedOk, "metrics", Json::array()), kNone,
            kNone);
        row("session_ended reviews an object", withKey(kEndedOk, "reviews", Json::object()), kNone,
            kNone);
        row("session_ended criteria mark a text",
            withKey(kEndedOk, "criteria", Json{{"clarity", "7"}}), kNone, kNone);
        row("session_ended credit_refunded a text", withKey(kEndedOk, "credit_refunded", "yes"),
            kNone, kNone);
        row("session_ended problem a flag", withKey(kEndedOk, "problem", false), kNone, kNone);
    }
    void kinds()
    {
        QFETCH(QByteArray, text);
        const Json message = Json::parse(text.toStdString());
        QFETCH(int, interview);
        QFETCH(int, discussion);
        // Folds the optional into one number, so that a rejection and a wrong alternative both
        // show up as a plain integer mismatch.
        const auto indexOf = [](const std::optional<InterviewEvent> &e) {
            return e ? int(e->index()) : int(kNone);
        };
        QCOMPARE(indexOf(parseInterviewEvent(message)), interview);
        QCOMPARE(indexOf(parseDiscussionEvent(message)), discussion);
    }

    void sessionStartedFields()
    {
        const auto event = parseInterviewEvent(Json::parse(kStartedOk));
        QVERIFY(event);
        const auto &e = std::get<SessionStarted>(*event);
        QCOMPARE(e.inputSampleRate, 16000);
        QCOMPARE(e.outputSampleRate, 24000);
        QCOMPARE(e.maxTurns, 10);
        QCOMPARE(e.targetMinutes, 22.5);
        QCOMPARE(e.panel.size(), 1);
        QCOMPARE(e.panel[0].name, QStringLiteral("Dr. Asha Rai"));
        // The raw message keeps the explicit null. at() throws if the key is gone, so this also
        // proves that the key was not stripped.
        QVERIFY(e.raw.at("post").is_null());

        const auto bare = parseInterviewEvent(withoutKey(kStartedOk, "target_minutes"));
        QCOMPARE(std::get<SessionStarted>(*bare).targetMinutes, 0.0);
    }

    void defaults()
    {
        const auto text = parseInterviewEvent(Json{{"type", "interviewer_text"}, {"text", "Hi"}});
        QCOMPARE(std::get<InterviewerText>(*text).personaKey, QString());
        const auto error =
            parseInterviewEvent(Json{{"type", "error"}, {"code", "c"}, {"message", "m"}});
        QCOMPARE(std::get<ServerError>(*error).fatal, false);
        const auto ended = parseInterviewEvent(Json{{"type", "session_ended"}, {"status", "x"}});
        const auto &e = std::get<SessionEnded>(*ended);
        QVERIFY(!e.scores);
        QCOMPARE(e.creditRefunded, false);
        QVERIFY(e.strengths.isEmpty());
        QVERIFY(e.reviews.isEmpty());
        QVERIFY(e.criteria.isEmpty());
        // An absent metrics key has to give an empty object. A null Json would not compare equal
        // to it.
        QVERIFY(e.metrics == Json::object());
        QVERIFY(!e.summary && !e.problem && !e.evaluationError);
    }

    void sessionEndedFields()
    {
        const auto event = parseInterviewEvent(Json::parse(kEndedOk));
        QVERIFY(event);
        const auto &e = std::get<SessionEnded>(*event);
        QVERIFY(e.scores);
        QCOMPARE(e.scores->fluency, 80.0);
        // The expected text is wrapped in an optional, so a missing summary fails the comparison
        // and nothing empty is dereferenced.
        QCOMPARE(e.summary, std::optional<QString>(QStringLiteral("Good.")));
        QCOMPARE(e.strengths, QStringList{QStringLiteral("calm")});
        QVERIFY(e.scoreNotes.isEmpty());
        QVERIFY(e.metrics.at("answers") == Json(3));
        QCOMPARE(e.reviews.size(), 1);
        QCOMPARE(e.reviews[0].score, 55.0);
        // The message has knowledge 6 and other 1, and only knowledge may remain. The outer
        // parentheses keep the macro from splitting its argument at the comma inside the braces.
        QCOMPARE(e.criteria, (CriteriaMarks{{QStringLiteral("knowledge"), 6.0}}));
        QVERIFY(e.creditRefunded);
        QCOMPARE(e.problem, std::optional<QString>(QStringLiteral("voice")));
    }

    void roomEventKeepsTypeAndMessage()
    {
        // The inner pair of texts becomes a JSON array, not an object, because its elements are
        // not themselves key and value pairs.
        const Json message{{"type", "order"}, {"order", {"you", "a"}}};
        const auto event = parseDiscussionEvent(message);
        QVERIFY(event);
        const auto &room = std::get<RoomEvent>(*event);
        QCOMPARE(room.type, QStringLiteral("order"));
        QVERIFY(room.raw == message);
    }
};

// Runs with a QCoreApplication and no GUI. The .moc include below is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestInterviewEvents)
#include "test_interview_events.moc"
