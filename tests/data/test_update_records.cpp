/*
 * Checks the comparison of version numbers and the reading of the update record. Versions are
 * compared place by place as numbers against a fixed 1.3.1, once through the function taking two
 * versions and once through the one that uses the version of this build. The record must accept an
 * empty object by falling back to defaults, yet throw when a field that is present has the wrong
 * type.
 */
#include "data/update_records.h"
#include "record_fixture.h"

#include <QTest>

using namespace zp;

using zp::test::parse;
using zp::test::q;

class TestUpdateRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void olderVersion_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("older");
        QTest::newRow("next patch") << QStringLiteral("1.3.2") << true;
        QTest::newRow("shorter but newer") << QStringLiteral("1.4") << true;
        // As text, 1.10.0 would sort before 1.3.1; as numbers, 10 is greater than 3 in the second
        // place.
        QTest::newRow("numeric not textual") << QStringLiteral("1.10.0") << true;
        QTest::newRow("two-digit patch") << QStringLiteral("1.3.10") << true;
        QTest::newRow("same") << QStringLiteral("1.3.1") << false;
        QTest::newRow("build suffix ignored") << QStringLiteral("1.3.1+7") << false;
        QTest::newRow("pre-release suffix ignored") << QStringLiteral("1.3.1-beta") << false;
        // Missing places count as 0, so 1.3 is taken as 1.3.0, which is below 1.3.1.
        QTest::newRow("shorter equal") << QStringLiteral("1.3") << false;
        QTest::newRow("older") << QStringLiteral("1.2.9") << false;
        QTest::newRow("letter piece reads 0") << QStringLiteral("r2.0") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces trimmed") << QStringLiteral("  1.3.2  ") << true;
        // Everything from the inner space on is dropped, leaving 1.3. Were the space merely
        // removed, the result would be 1.3.9 and the answer true.
        QTest::newRow("cut at inner space") << QStringLiteral("1.3 .9") << false;
        // Reads as 1.0.9, which is below 1.3.1 in the second place whatever follows.
        QTest::newRow("empty piece reads 0") << QStringLiteral("1..9") << false;
        QTest::newRow("trailing zero equal") << QStringLiteral("1.3.1.0") << false;
        QTest::newRow("extra place newer") << QStringLiteral("1.3.1.1") << true;
    }
    void olderVersion()
    {
        QFETCH(QString, other);
        QFETCH(bool, older);
        QCOMPARE(isVersionOlder(QStringLiteral("1.3.1"), other), older);
        // This check ties the table to the version of the build. When that version changes, the
        // rows must move with it: for a build of 1.3.2, the row "next patch" would no longer be
        // older.
        QCOMPARE(isOlderVersion(other), older); // this build is 1.3.1
    }

    void updateInfo()
    {
        const UpdateInfo empty = UpdateInfo::fromJson(Json::object());
        QVERIFY(!empty.updateAvailable);
        QVERIFY(!empty.mandatory);
        QVERIFY(!empty.version && !empty.url && !empty.sha256 && !empty.signature);
        QVERIFY(empty.notes.isEmpty());
        QCOMPARE(empty.size, 0);

        // A null mandatory reads as false, like an absent one, and the fractional size 10.7 is cut
        // to 10 instead of being refused.
        const UpdateInfo full = UpdateInfo::fromJson(parse(q(
            "{'update_available': true, 'mandatory': null, 'version': '1.4.0',"
            " 'notes': ['a', 'b'], 'url': 'u', 'sha256': 'ab', 'size': 10.7, 'signature': 's'}")));
        QVERIFY(full.updateAvailable);
        QVERIFY(!full.mandatory);
        QCOMPARE(full.notes, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(full.size, 10);
        // One bad note refuses the whole record; the good notes are not kept on their own.
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)UpdateInfo::fromJson(parse(q("{'notes': ['a', 1]}"))));
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)UpdateInfo::fromJson(parse(q("{'mandatory': 'yes'}"))));
    }
};

QTEST_GUILESS_MAIN(TestUpdateRecords)
#include "test_update_records.moc"
