/*
 * Checks that the development backend's store survives a restart through a JSON file. A test saves
 * one store, or writes the file by hand, and then loads it into a fresh store that stands for the
 * next run. Loading gives no value on success and an error text on failure, while saving gives
 * true or false. All tests share one path in a temporary directory, cleared before each, so none
 * depends on the order they run in.
 */
#include "state_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestStateFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // A failed check in init makes Qt skip the test itself, so no test runs without a usable
        // directory.
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("state.json"));
        // The directory outlives the single test, so a file left by the one before would be loaded
        // here. The result is ignored because there is often nothing to remove.
        QFile::remove(m_path);
    }

    // A restarted backend knows the session, the device and the accounts of the last run.
    void restartKeepsAccountsAndSessions()
    {
        dev::SeedStore first;
        dev::StateFile file(m_path);
        // A missing file is not an error: load reports success and leaves the store as seeded.
        QCOMPARE(file.load(first), std::nullopt); // no file yet: the seeds
        const QByteArray token =
            first.openSession(dev::SeedStore::kCandidateId, QStringLiteral("device-1"));
        const QString secret =
            first.deviceSecretFor(QStringLiteral("9812345678"), QStringLiteral("device-1"));
        dev::SeedUser &fresh = first.addUser(dev::SeedUser());
        fresh.phone = QStringLiteral("9779801234567");
        // The id is copied out and the user looked up by it from here on, so nothing relies on the
        // reference from addUser staying valid.
        const qint64 freshId = fresh.id;
        // A Devanagari name shows that text outside ASCII survives the way to the file and back.
        first.user(freshId)->fullName = QStringLiteral("सीता शर्मा");
        first.user(dev::SeedStore::kCandidateId)->consentVersion = 2;
        QVERIFY(file.save(first));

        dev::SeedStore second;
        dev::StateFile again(m_path);
        QCOMPARE(again.load(second), std::nullopt);
        // An unknown token yields a default session instead of a crash, so a lost session shows up
        // as a failed comparison.
        QCOMPARE(second.sessions.value(token).userId, dev::SeedStore::kCandidateId);
        QCOMPARE(second.sessions.value(token).deviceId, QStringLiteral("device-1"));
        QCOMPARE(second.deviceSecretFor(QStringLiteral("9812345678"), QStringLiteral("device-1")),
                 secret);
        QVERIFY(second.user(freshId));
        QCOMPARE(second.user(freshId)->fullName, QStringLiteral("सीता शर्मा"));
        // The number was stored as 9779801234567 and is looked up without its leading 977.
        // Pointers are compared, so both lookups must reach the same user object.
        QCOMPARE(second.userByPhone(QStringLiteral("9801234567")), second.user(freshId));
        QCOMPARE(second.user(dev::SeedStore::kCandidateId)->consentVersion, 2);
        QCOMPARE(second.user(dev::SeedStore::kAdminId)->role, QStringLiteral("admin"));
        // A sign-out of the new run is kept as well.
        second.endAllSessions();
        // The file already holds a session, so the emptied list must overwrite it; otherwise the
        // third store would find the old token again.
        QVERIFY(again.save(second));
        dev::SeedStore third;
        QCOMPARE(dev::StateFile(m_path).load(third), std::nullopt);
        QVERIFY(third.sessions.isEmpty());
    }

    // Orders with their receipts, attempts and records come back as they were.
    void restartKeepsWhatCandidatesMade()
    {
        dev::SeedStore first;
        dev::SeedOrder order;
        order.publicId = QStringLiteral("ORD-2001");
        order.userId = 3;
        order.postId = 7;
        order.planId = 41;
        order.summary = QStringLiteral("Nayab Subba: Interview pack plan");
        order.amountNpr = 1000;
        order.status = QStringLiteral("awaiting_review");
        order.gateway = QStringLiteral("manual");
        order.createdAt = QStringLiteral("2026-12-15T08:00:00Z");
        order.payToken = QStringLiteral("secret");
        order.receiptBytes = 48213;
        first.catalog.orders.push_back(order);
        // One past ORD-2001. The counter has to be kept with the orders, or a restarted backend
        // could hand out a number already in use.
        first.catalog.nextOrder = 2002;
        dev::SeedPracticalAttempt attempt;
        attempt.id = 120;
        attempt.userId = 3;
        attempt.setId = 3;
        attempt.timeTakenSeconds = 215;
        attempt.createdAt = QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);
        attempt.gradingStarted = attempt.createdAt;
        first.catalog.practicalAttempts.push_back(attempt);
        first.catalog.nextPracticalAttempt = 121;
        // Put at the front, and the lists are later compared whole, so their order must survive
        // too.
        first.catalog.typingAttempts.insert(first.catalog.typingAttempts.begin(),
                                            dev::Json{{"id", 777}, {"user_id", 3}});
        first.catalog.nextTypingAttempt = 778;
        first.catalog.interviews.insert(first.catalog.interviews.begin(),
                                        dev::Json{{"id", 501}, {"user_id", 3}});
        // Emptied on purpose: an empty list in the file must come back empty and not be taken for
        // a missing one that the seeds fill.
        first.catalog.discussions.clear();
        QVERIFY(dev::StateFile(m_path).save(first));

        dev::SeedStore second;
        QCOMPARE(dev::StateFile(m_path).load(second), std::nullopt);
        const dev::SeedOrder *kept = second.catalog.order(QStringLiteral("ORD-2001"));
        QVERIFY(kept);
        QVERIFY(kept->toJson() == order.toJson());
        // With n seeded orders the file holds n + 1. Loading must replace the seeds, since adding
        // to them would give 2n + 1.
        QCOMPARE(second.catalog.orders.size(), first.catalog.orders.size());
        QCOMPARE(second.catalog.nextOrder, 2002);
        QCOMPARE(second.catalog.practicalAttempts.size(), first.catalog.practicalAttempts.size());
        QVERIFY(second.catalog.practicalAttempt(120)->toJson() == attempt.toJson());
        QCOMPARE(second.catalog.nextPracticalAttempt, 121);
        QVERIFY(second.catalog.typingAttempts == first.catalog.typingAttempts);
        QCOMPARE(second.catalog.nextTypingAttempt, 778);
        QVERIFY(second.catalog.interviews == first.catalog.interviews);
        QVERIFY(second.catalog.discussions.empty());
    }

    // A file of the first version kept the accounts alone: they load, the rest is seeded.
    void firstVersionFileStillLoads()
    {
        // The text has no version key and no orders or attempts. That is accepted here, while the
        // same gap under version 2 is refused in the damaged rows.
        QFile out(m_path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"users": [{"id": 1, "email": "a@example.com", "full_name": "Old Name",)"
                  R"( "role": "student", "target_exam": null, "phone": "9779812345678",)"
                  R"( "consent_version": null}], "sessions": {"dev.t": {"user_id": 1,)"
                  R"( "device_id": "d"}}, "device_secrets": {}})");
        // Closing flushes the buffered text, so load reads the complete file.
        out.close();
        dev::SeedStore store;
        const dev::SeedStore seeds;
        QCOMPARE(dev::StateFile(m_path).load(store), std::nullopt);
        QCOMPARE(store.user(1)->fullName, QStringLiteral("Old Name"));
        QCOMPARE(store.sessions.value("dev.t").userId, 1);
        QCOMPARE(store.catalog.orders.size(), seeds.catalog.orders.size());
        QCOMPARE(store.catalog.practicalAttempts.size(), seeds.catalog.practicalAttempts.size());
        QVERIFY(store.catalog.interviews == seeds.catalog.interviews);
    }

    void unchangedStateIsNotWrittenAgain()
    {
        dev::SeedStore store;
        dev::StateFile file(m_path);
        QVERIFY(file.save(store));
        // The file is deleted so that its existence shows whether the next save wrote. Saving an
        // unchanged state returns true without writing, even though the file is gone; the new
        // session then makes the third save write.
        QVERIFY(QFile::remove(m_path));
        QVERIFY(file.save(store));
        QVERIFY(!QFile::exists(m_path));
        (void)store.openSession(dev::SeedStore::kCandidateId, QString());
        QVERIFY(file.save(store));
        QVERIFY(QFile::exists(m_path));
        // The mask 0x0077 covers Qt's group and other bits. The file holds session tokens and
        // device secrets, so only its owner may have access.
        QCOMPARE(QFile::permissions(m_path) & 0x0077, QFile::Permissions());
    }

    void damagedFileKeepsTheSeeds_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"users\": [");
        QTest::newRow("no sessions") << QByteArray(R"({"users": [], "device_secrets": {}})");
        QTest::newRow("user id as text")
            << QByteArray(R"({"users": [{"id": "1", "email": "", "full_name": "", "role": "",)"
                          R"( "target_exam": null, "phone": null, "consent_version": null}],)"
                          R"( "sessions": {}, "device_secrets": {}})");
        QTest::newRow("session without device")
            << QByteArray(R"({"users": [], "sessions": {"dev.x": {"user_id": 1}},)"
                          R"( "device_secrets": {}})");
        // It has all the keys that suffice in a file without a version, so the number 99 is what
        // gets it refused.
        QTest::newRow("a newer backend's")
            << QByteArray(R"({"version": 99, "users": [], "sessions": {}, "device_secrets": {}})");
        QTest::newRow("second version without its orders")
            << QByteArray(R"({"version": 2, "users": [], "sessions": {}, "device_secrets": {}})");
        // Only typing_attempts is wrong, an object where a list belongs; the valid empty orders
        // list before it must not reach the store either.
        QTest::newRow("records that are not a list")
            << QByteArray(R"({"version": 2, "users": [], "sessions": {}, "device_secrets": {},)"
                          R"( "orders": [], "next_order": 1, "practical_attempts": [],)"
                          R"( "next_practical_attempt": 1, "typing_attempts": {},)"
                          R"( "next_typing_attempt": 1, "interviews": [], "discussions": []})");
    }
    // A refused file must change nothing: the checks look at users, sessions and orders, so a load
    // that applied the good parts before meeting the bad one would fail.
    void damagedFileKeepsTheSeeds()
    {
        QFETCH(QByteArray, content);
        QFile out(m_path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        dev::SeedStore store;
        const std::optional<QString> error = dev::StateFile(m_path).load(store);
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        // Several rows carry an empty users list, which would give 0 here had it been applied.
        QCOMPARE(store.users.size(), size_t(2));
        QCOMPARE(store.user(dev::SeedStore::kCandidateId)->fullName, QStringLiteral("Sita Sharma"));
        QVERIFY(store.sessions.isEmpty());
        QCOMPARE(store.catalog.orders.size(), dev::SeedStore().catalog.orders.size());
    }

private:
    // Lives as long as the test object and deletes the directory with it.
    QTemporaryDir m_dir;
    QString m_path;
};

// Supplies a main without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestStateFile)
#include "test_state_file.moc"
