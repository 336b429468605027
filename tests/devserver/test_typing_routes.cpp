#include "api_fixture.h"
#include "features/typing/preeti.h"
#include "features/typing/typing_scoring.h"
#include "task_outcome.h"

#include <QRegularExpression>
#include <QTest>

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

    // Set 22 is "नेपाल एक सुन्दर देश हो ।", set 21 "The office opens at ten in the morning." ...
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
        << qint64(22) << QStringLiteral("g]kfn Ps ;'Gb/ b]z xf] . lge{/") << qint64(6)
        << QStringLiteral("preeti") << QStringList{QStringLiteral("extra word")};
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

QTEST_GUILESS_MAIN(TestTypingRoutes)
#include "test_typing_routes.moc"
