#include "api_fixture.h"
#include "data/preeti.h"
#include "data/typing_scoring.h"
#include "task_outcome.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace zp;
using zp::test::ApiBackend;

// How the development backend marks a typed text, through the real client.
class TestTypingRoutes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void marksWordByWord_data();
    void marksWordByWord();
    void setsCarryTheTabsFullMarks();
    void passagesAreAsLongAsTheTabSays_data();
    void passagesAreAsLongAsTheTabSays();
    void seededAttemptIsItsOwnMarking();
    void attemptsAreDatedByTheBackendsClock();
};

void TestTypingRoutes::marksWordByWord_data()
{
    QTest::addColumn<qint64>("setId");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("correct");
    // What the backend keeps of the encoding; empty for none.
    QTest::addColumn<QString>("encoding");
    // The hint of each wrong word, in order.
    QTest::addColumn<QStringList>("hints");

    // Set 22 opens "नेपाल एक सुन्दर देश हो । आत्मनिर्भर ...", set 21 "The office opens at ten in
    // the morning. Please bring your card. ..."; a text that stops early leaves the rest unread.
    QTest::newRow("unicode as typed") << qint64(22) << QStringLiteral("नेपाल एक सुन्दर देश हो ।")
                                      << qint64(6) << QString() << QStringList{};
    QTest::newRow("preeti keys marked as the unicode they stand for")
        << qint64(22) << QStringLiteral("g]kfn Ps ;'Gb/ b]z xf] .") << qint64(6)
        << QStringLiteral("preeti") << QStringList{};
    // A half pa then ra (K/) instead of the conjunct key: प्र drawn apart.
    QTest::newRow("a word the preeti keys drew apart")
        << qint64(22) << QStringLiteral("g]kfn K/ ;'Gb/ b]z xf] .") << qint64(5)
        << QStringLiteral("preeti") << QStringList{QStringLiteral("drawn_apart")};
    QTest::newRow("english is never converted")
        << qint64(21) << QStringLiteral("The ofice opens") << qint64(2) << QString()
        << QStringList{QStringLiteral("spelling")};
    // Aligned as the live panel reads it: a missing word costs that word only.
    QTest::newRow("a word left out")
        << qint64(21) << QStringLiteral("The opens at ten in the morning.\nPlease bring your card.")
        << qint64(11) << QString() << QStringList{};
    QTest::newRow("a word put in")
        << qint64(21) << QStringLiteral("The office opens at ten in the early morning.")
        << qint64(8) << QString() << QStringList{QStringLiteral("extra word")};
    QTest::newRow("a reph before ra in preeti keys")
        << qint64(22) << QStringLiteral("g]kfn Ps ;'Gb/ b]z xf] . cfTdlge{/") << qint64(7)
        << QStringLiteral("preeti") << QStringList{};
    QTest::newRow("a reph word typed past the passage's word")
        << qint64(22) << QStringLiteral("g]kfn Ps ;'Gb/ b]z xf] . lge{/") << qint64(6)
        << QStringLiteral("preeti") << QStringList{QStringLiteral("spelling")};
}

void TestTypingRoutes::marksWordByWord()
{
    QFETCH(qint64, setId);
    QFETCH(QString, typed);
    QFETCH(qint64, correct);
    QFETCH(QString, encoding);
    QFETCH(QStringList, hints);

    ApiBackend backend;
    QVERIFY(backend.signIn());
    const TypingAttempt attempt =
        zp::test::finish(backend.api().submitTyping(setId, typed, 60, TypingIntegrity{}));
    QCOMPARE(attempt.correctWords, correct);
    // The same figures as the live panel's final reading.
    QStringList paragraphs;
    for (const Json &p : backend.store.catalog.typingSet(setId)->at("paragraphs"))
        paragraphs << QString::fromStdString(p.get<std::string>());
    const TypingReading live = readTyping(
        paragraphs.join(u'\n'), encoding.isEmpty() ? typed : preetiToUnicode(typed), false);
    QCOMPARE(attempt.correctWords, live.correctWords);
    QCOMPARE(attempt.wrongWords, live.wrongWords);
    QCOMPARE(attempt.totalWords, live.typedWords);
    QCOMPARE(attempt.diff.size(), live.diff.size());
    QStringList wrongHints;
    for (const TypingDiffWord &word : attempt.diff)
        if (word.op == u"wrong")
            wrongHints << word.hint.value_or(QString());
    QCOMPARE(wrongHints, hints);
    // The shown words never carry the separator that kept them from matching.
    for (const TypingDiffWord &word : attempt.diff)
        QVERIFY(!word.typed.value_or(QString()).contains(QChar(0x2063)));

    const Json &kept = backend.store.catalog.typingAttempts.front();
    QCOMPARE(QString::fromStdString(kept.at("typed_text").get<std::string>()), typed);
    QCOMPARE(kept.at("typed_encoding").is_null()
                 ? QString()
                 : QString::fromStdString(kept.at("typed_encoding").get<std::string>()),
             encoding);
}

// The typing tab shows every set out of 2.5 marks: the sets' tables end there.
void TestTypingRoutes::setsCarryTheTabsFullMarks()
{
    ApiBackend backend;
    for (const Json &set : backend.store.catalog.typingSets) {
        QCOMPARE(set.at("max_marks").get<double>(), 2.5);
        double top = 0;
        for (const Json &band : set.at("bands"))
            top = std::max(top, band.at("marks").get<double>());
        QCOMPARE(top, 2.5);
    }
}

// The tab's heading promises 200 English or 150 Nepali words in 5 minutes for 2.5 marks: each
// passage is that long, and typing all of it in the time reaches the top of its table.
void TestTypingRoutes::passagesAreAsLongAsTheTabSays_data()
{
    QTest::addColumn<qint64>("setId");
    QTest::addColumn<qint64>("words");
    QTest::newRow("english set 1") << qint64(21) << qint64(200);
    QTest::newRow("nepali set 1") << qint64(22) << qint64(150);
    QTest::newRow("english set 2") << qint64(23) << qint64(200);
    QTest::newRow("kharidar set 1") << qint64(24) << qint64(150);
}

void TestTypingRoutes::passagesAreAsLongAsTheTabSays()
{
    QFETCH(qint64, setId);
    QFETCH(qint64, words);
    ApiBackend backend;
    const Json &set = *backend.store.catalog.typingSet(setId);
    QStringList paragraphs;
    for (const Json &p : set.at("paragraphs"))
        paragraphs << QString::fromStdString(p.get<std::string>());
    QCOMPARE(set.at("word_count").get<qint64>(), words);
    QCOMPARE(qint64(readTyping(paragraphs.join(u'\n'), QString(), false).states.size()), words);
    QCOMPARE(set.at("time_limit_seconds").get<qint64>(), qint64(300));

    // The whole passage in the time: every word right, the speed the heading names, full marks.
    for (Json &s : backend.store.catalog.typingSets)
        s["locked"] = false;
    QVERIFY(backend.signIn());
    const TypingAttempt attempt = zp::test::finish(
        backend.api().submitTyping(setId, paragraphs.join(u'\n'), 300, TypingIntegrity{}));
    QCOMPARE(attempt.correctWords, words);
    QCOMPARE(attempt.wrongWords, qint64(0));
    QCOMPARE(attempt.unreachedWords, qint64(0));
    QCOMPARE(attempt.correctWpm, double(words) / 5.0);
    QCOMPARE(attempt.marks, 2.5);
    QCOMPARE(attempt.bandIndex, qint64(attempt.bands.size() - 1));
}

// The seeded attempt is what the backend makes of its own typed text: marking that text again
// gives the same figures, and the speed is its correct words over its time.
void TestTypingRoutes::seededAttemptIsItsOwnMarking()
{
    ApiBackend backend;
    QVERIFY(backend.signIn());
    // A copy: the new attempt goes into the same list.
    const Json seeded = backend.store.catalog.typingAttempts.back();
    QCOMPARE(seeded.at("id").get<qint64>(), qint64(401));
    const qint64 setId = seeded.at("set_id").get<qint64>();
    const qint64 seconds = seeded.at("time_taken_seconds").get<qint64>();
    const TypingAttempt again = zp::test::finish(backend.api().submitTyping(
        setId, QString::fromStdString(seeded.at("typed_text").get<std::string>()), seconds,
        TypingIntegrity{}));
    QCOMPARE(again.marks, seeded.at("marks").get<double>());
    QCOMPARE(again.correctWpm, seeded.at("correct_wpm").get<double>());
    QCOMPARE(again.correctWords, seeded.at("correct_words").get<qint64>());
    QCOMPARE(again.wrongWords, seeded.at("wrong_words").get<qint64>());
    QCOMPARE(again.unreachedWords, seeded.at("unreached_words").get<qint64>());
    QCOMPARE(again.totalWords, seeded.at("total_words").get<qint64>());
    QCOMPARE(qsizetype(again.diff.size()), qsizetype(seeded.at("diff").size()));
    // 122 words right in 5 minutes, one slip, the rest of the 200 never reached.
    QCOMPARE(again.correctWpm, 24.4);
    QCOMPARE(again.marks, 1.5);
    QCOMPARE(again.correctWords + again.wrongWords + again.unreachedWords, qint64(200));
    QCOMPARE(again.correctWpm,
             std::round(double(again.correctWords) / (double(seconds) / 60.0) * 10.0) / 10.0);
}

// A new attempt is dated by the backend's clock, not the computer's.
void TestTypingRoutes::attemptsAreDatedByTheBackendsClock()
{
    ApiBackend backend;
    const QDateTime fixed(QDate(2027, 2, 3), QTime(7, 45, 10), Qt::UTC);
    backend.clock.setNow(fixed);
    backend.store.setClock([&backend] { return backend.clock.now(); });
    QVERIFY(backend.signIn());
    const TypingAttempt attempt = zp::test::finish(
        backend.api().submitTyping(21, QStringLiteral("The office opens"), 30, TypingIntegrity{}));
    QCOMPARE(attempt.createdAt.toUTC(), fixed);
    const QList<TypingAttemptBrief> history = zp::test::finish(backend.api().typingAttempts(21));
    QVERIFY(!history.isEmpty());
    QCOMPARE(history.first().createdAt.toUTC(), fixed);
    // The seeded attempt is days before it.
    QCOMPARE(history.last().createdAt.toUTC().date(), fixed.date().addDays(-6));
}

QTEST_GUILESS_MAIN(TestTypingRoutes)
#include "test_typing_routes.moc"
