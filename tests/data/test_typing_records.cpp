/*
 * Checks how the typing records are read from JSON and how the integrity counters are written back
 * to it. The sample records are parsed as they stand and then patched one field at a time in data
 * rows, where each row says whether fromJson must return a record or throw JsonParseError. Each
 * test parses its own copy of the constant samples, so a patch in one row cannot reach another.
 */
#include "data/typing_records.h"
#include "record_fixture.h"

#include <QTest>

using namespace zp;

using zp::test::parse;
using zp::test::patched;
using zp::test::q;

namespace {

// The second band has no max, and the second diff entry holds nothing but its op. attempt() relies
// on these gaps: filling in max, typed or hint there would break its std::nullopt checks.
const QByteArray kAttempt =
    q("{'id': 9, 'set_id': 3, 'set_title': 'Passage 1', 'language': 'nepali', 'marks': 12.5,"
      " 'max_marks': 20, 'correct_wpm': 31.2, 'total_words': 120, 'wrong_words': 4,"
      " 'flagged': false, 'created_at': '2026-01-02T10:00:00Z', 'time_taken_seconds': 600,"
      " 'time_limit_seconds': 600, 'correct_words': 116, 'unreached_words': 30,"
      " 'table_marks': 12.5, 'flags': ['paste'], 'notes': ['steady'],"
      " 'bands': [{'min': 0, 'max': 25, 'marks': 8}, {'min': 25, 'marks': 12.5}],"
      " 'band_index': 1, 'diff': [{'op': 'ok', 'typed': 'a', 'expected': 'a'}, {'op': 'wrong'}]}");

// There is no description here, and setsAndGroups() expects that to read as an empty string, not
// as an error.
const QByteArray kSet =
    q("{'id': 3, 'post_id': 12, 'post_name': 'Computer Operator', 'language': 'english',"
      " 'title': 'Passage 1', 'time_limit_seconds': 600, 'max_marks': 20, 'word_count': 150,"
      " 'paragraphs': ['One.', 'Two.'], 'bands': [{'min': 0, 'marks': 5}]}");

// The listed set carries neither an attempt count nor a best speed, which must read as 0 and
// std::nullopt.
const QByteArray kGroup =
    q("{'post_id': 12, 'post_name': 'Computer Operator', 'subscribed': true, 'sets': [{'id': 3,"
      " 'title': 'Passage 1', 'language': 'english', 'time_limit_seconds': 600, 'word_count': 150,"
      " 'locked': false}]}");

} // namespace

class TestTypingRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt calls init() before every test function and every data row. The pattern matches any text,
    // so a single warning from the code under test fails that row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void attempt()
    {
        const TypingAttempt a = TypingAttempt::fromJson(parse(kAttempt));
        QCOMPARE(a.language, TypingLanguage::nepali);
        QCOMPARE(a.setTitle, QStringLiteral("Passage 1"));
        QCOMPARE(a.bands.size(), 2);
        QCOMPARE(a.bands[0].max, 25.0);
        QCOMPARE(a.bands[1].max, std::nullopt);
        QCOMPARE(a.diff[1].op, QStringLiteral("wrong"));
        QCOMPARE(a.diff[1].typed, std::nullopt);
        QCOMPARE(a.diff[1].hint, std::nullopt);
        // The sample time ends in Z, so the expected value is built in UTC. QDateTime compares
        // moments, so the check holds in whatever time zone the machine uses.
        QCOMPARE(a.createdAt, QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC).toLocalTime());
    }

    // Patch keys are paths into kAttempt, such as /flags/0 for the first flag. The 0 in the
    // failing rows merely fills the language column, since attemptRules() returns before it reads
    // that column.
    void attemptRules_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<int>("language");
        // Unmatched text falls back to english, and the match is case-sensitive. A language that
        // is missing or not text throws instead, as the rows below show.
        QTest::newRow("hindi reads english")
            << q("{'/language': 'hindi'}") << true << int(TypingLanguage::english);
        QTest::newRow("Nepali in capitals reads english")
            << q("{'/language': 'Nepali'}") << true << int(TypingLanguage::english);
        QTest::newRow("language absent fails") << q("{'/language': '<absent>'}") << false << 0;
        QTest::newRow("language number fails") << q("{'/language': 3}") << false << 0;
        QTest::newRow("flags absent fails though not kept")
            << q("{'/flags': '<absent>'}") << false << 0;
        QTest::newRow("number among flags fails") << q("{'/flags/0': 1}") << false << 0;
        QTest::newRow("band without min fails") << q("{'/bands/0/min': '<absent>'}") << false << 0;
        QTest::newRow("band without marks fails")
            << q("{'/bands/1/marks': '<absent>'}") << false << 0;
        QTest::newRow("diff without op fails") << q("{'/diff/0/op': '<absent>'}") << false << 0;
        QTest::newRow("notes null fails") << q("{'/notes': null}") << false << 0;
        QTest::newRow("brief fields still checked")
            << q("{'/created_at': '<absent>'}") << false << 0;
        // kAttempt has no typed_text and still parses, so the field may be absent. Once present it
        // must be text.
        QTest::newRow("typed text of wrong kind fails") << q("{'/typed_text': 4}") << false << 0;
    }
    void attemptRules()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, parses);
        const Json json = patched(parse(kAttempt), patch);
        if (!parses) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)TypingAttempt::fromJson(json));
            return;
        }
        // QTEST fetches the expected value from the language column itself. The enum is cast to
        // int because the column is declared as int and the types must agree.
        QTEST(int(TypingAttempt::fromJson(json).language), "language");
    }

    // The first row of each kind has an empty patch and must parse. Each later row spoils one
    // field, either in the record itself or in a set nested inside the group.
    void setsAndGroups_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("parses");
        QTest::newRow("set") << QByteArray("set") << QByteArray() << true;
        QTest::newRow("set without post id fails")
            << QByteArray("set") << q("{'/post_id': '<absent>'}") << false;
        QTest::newRow("set without paragraphs fails")
            << QByteArray("set") << q("{'/paragraphs': '<absent>'}") << false;
        QTest::newRow("group") << QByteArray("group") << QByteArray() << true;
        QTest::newRow("group without subscribed fails")
            << QByteArray("group") << q("{'/subscribed': '<absent>'}") << false;
        QTest::newRow("listed set without language fails")
            << QByteArray("group") << q("{'/sets/0/language': '<absent>'}") << false;
        QTest::newRow("listed set with language 3 fails")
            << QByteArray("group") << q("{'/sets/0/language': 3}") << false;
        QTest::newRow("group sets null fails")
            << QByteArray("group") << q("{'/sets': null}") << false;
    }
    void setsAndGroups()
    {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, patch);
        QFETCH(bool, parses);
        const bool isSet = record == "set";
        const Json json = patched(parse(isSet ? kSet : kGroup), patch);
        // Lets both record types share one throw check. The results are dropped because at this
        // point it matters only whether fromJson throws.
        auto read = [&] {
            if (isSet) {
                (void)TypingSetDetail::fromJson(json);
            } else {
                (void)TypingPostGroup::fromJson(json);
            }
        };
        if (!parses) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, read());
            return;
        }
        read();
        if (isSet) {
            const TypingSetDetail set = TypingSetDetail::fromJson(json);
            QCOMPARE(set.description, QString());
            QCOMPARE(set.paragraphs.size(), 2);
        } else {
            const TypingPostGroup group = TypingPostGroup::fromJson(json);
            QCOMPARE(group.sets.size(), 1);
            QCOMPARE(group.sets[0].attempts, 0);
            QCOMPARE(group.sets[0].bestWpm, std::nullopt);
        }
    }

    void integrityKeepsKeyOrder()
    {
        // The four values are given by position, so reordering the fields of the struct would
        // change their meaning. The expected text pins the key order too: a dump with sorted keys
        // would begin with clipboard_cleared.
        const TypingIntegrity counters{2, 40, 1, 0};
        QCOMPARE(
            QString::fromStdString(counters.toJson().dump()),
            QStringLiteral(
                R"({"pasted_events":2,"pasted_chars":40,"clipboard_cleared":1,"focus_lost":0})"));
    }
};

QTEST_GUILESS_MAIN(TestTypingRecords)
#include "test_typing_records.moc"
