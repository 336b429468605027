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
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("state.json"));
        QFile::remove(m_path);
    }

    // A restarted backend knows the session, the device and the accounts of the last run.
    void restartKeepsAccountsAndSessions()
    {
        dev::SeedStore first;
        dev::StateFile file(m_path);
        QCOMPARE(file.load(first), std::nullopt); // no file yet: the seeds
        const QByteArray token =
            first.openSession(dev::SeedStore::kCandidateId, QStringLiteral("device-1"));
        const QString secret =
            first.deviceSecretFor(QStringLiteral("9812345678"), QStringLiteral("device-1"));
        dev::SeedUser &fresh = first.addUser(dev::SeedUser());
        fresh.phone = QStringLiteral("9779801234567");
        const qint64 freshId = fresh.id;
        first.user(freshId)->fullName = QStringLiteral("सीता शर्मा");
        first.user(dev::SeedStore::kCandidateId)->consentVersion = 2;
        QVERIFY(file.save(first));

        dev::SeedStore second;
        dev::StateFile again(m_path);
        QCOMPARE(again.load(second), std::nullopt);
        QCOMPARE(second.sessions.value(token).userId, dev::SeedStore::kCandidateId);
        QCOMPARE(second.sessions.value(token).deviceId, QStringLiteral("device-1"));
        QCOMPARE(second.deviceSecretFor(QStringLiteral("9812345678"), QStringLiteral("device-1")),
                 secret);
        QVERIFY(second.user(freshId));
        QCOMPARE(second.user(freshId)->fullName, QStringLiteral("सीता शर्मा"));
        QCOMPARE(second.userByPhone(QStringLiteral("9801234567")), second.user(freshId));
        QCOMPARE(second.user(dev::SeedStore::kCandidateId)->consentVersion, 2);
        QCOMPARE(second.user(dev::SeedStore::kAdminId)->role, QStringLiteral("admin"));
        // A sign-out of the new run is kept as well.
        second.endAllSessions();
        QVERIFY(again.save(second));
        dev::SeedStore third;
        QCOMPARE(dev::StateFile(m_path).load(third), std::nullopt);
        QVERIFY(third.sessions.isEmpty());
    }

    void unchangedStateIsNotWrittenAgain()
    {
        dev::SeedStore store;
        dev::StateFile file(m_path);
        QVERIFY(file.save(store));
        QVERIFY(QFile::remove(m_path));
        QVERIFY(file.save(store));
        QVERIFY(!QFile::exists(m_path));
        (void)store.openSession(dev::SeedStore::kCandidateId, QString());
        QVERIFY(file.save(store));
        QVERIFY(QFile::exists(m_path));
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
    }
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
        QCOMPARE(store.users.size(), size_t(2));
        QCOMPARE(store.user(dev::SeedStore::kCandidateId)->fullName, QStringLiteral("Sita Sharma"));
        QVERIFY(store.sessions.isEmpty());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestStateFile)
#include "test_state_file.moc"
