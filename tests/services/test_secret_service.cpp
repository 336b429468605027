// Runs against a real keyring: a private session bus and gnome-keyring-daemon started here.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "data/secret_file.h"
#include "data/token_store.h"
#include "devices.h"
#include "private_bus.h"
#include "services/default_protector.h"
#include "services/secret_service_protector.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace zp;

namespace {

// A file that is missing or cannot be opened gives an empty array. "Does not contain" would hold
// for that too, so the tests check the prefix of the sealed file first.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The schema the protector stores its key under, to plant a damaged one.
const SecretSchema kKeySchema = {
    "org.zorimpelvar.FileKey",
    SECRET_SCHEMA_NONE,
    {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

} // namespace

// All tests share one bus and one keyring, and Qt runs the slots in the order they are declared.
// Keys stored by one test are still there for the next.
class TestSecretService final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void keyIsMadeOnceAndFoundAgain();
    void defaultProtectorSealsFiles();
    void legacyTokenIsSealedOnFirstRead();
    void fileOfAnotherKeyReadsAsNone();
    void damagedStoredKeyIsNotReplaced();
    // Has to stay last: it locks the default keyring and nothing unlocks it again.
    void lockedKeyringGivesNoKeyAndNoPrompt();

private:
    [[nodiscard]] QString folder(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    zp::test::PrivateBus m_bus;
    QProcess m_keyring;
};

void TestSecretService::initTestCase()
{
    ZP_REQUIRE_DEVICE(zp::test::PrivateBus::whyNot());
    const QString keyringDaemon =
        QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (keyringDaemon.isEmpty()) {
        // A skip in initTestCase() skips every test of the class.
        QSKIP("gnome-keyring-daemon is needed for a private keyring");
    }
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(folder(QStringLiteral("run"))));
    // The runtime folder must be accessible to its owner only, as the XDG rules demand.
    QVERIFY(QFile::setPermissions(folder(QStringLiteral("run")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QString failed = m_bus.start();
    // start() returns the reason for a failure, or an empty string.
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Set before anything in this process talks to a session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());

    // Data and runtime folders lie in the temporary folder, so the user's own keyring is neither
    // read nor changed. Without DISPLAY the daemon has no X11 screen to prompt on.
    QProcessEnvironment env = m_bus.environment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder(QStringLiteral("run")));
    env.remove(QStringLiteral("DISPLAY"));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setStandardOutputFile(QProcess::nullDevice());
    m_keyring.setStandardErrorFile(QProcess::nullDevice());
    // --foreground keeps the daemon as the direct child of m_keyring, so cleanupTestCase() can end
    // it. --unlock makes it read the keyring's password from stdin.
    m_keyring.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                    QStringLiteral("--components=secrets")});
    QVERIFY(m_keyring.waitForStarted(5000));
    m_keyring.write("keyring-password-of-the-test");
    // The daemon reads the password up to the end of its input, so it would wait on without this.
    m_keyring.closeWriteChannel();

    QDBusConnection probe = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("probe"));
    QVERIFY(probe.isConnected());
    // A started process is not yet a ready one: the keyring can be used only after the daemon has
    // claimed its name on the bus.
    QTRY_VERIFY_WITH_TIMEOUT(
        probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(),
        10000);
    QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
}

void TestSecretService::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Also runs after a skip, when the daemon was never started. The daemon goes before the bus it is
// connected to, first asked to end and killed after 5 seconds.
void TestSecretService::cleanupTestCase()
{
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000)) {
            m_keyring.kill();
            m_keyring.waitForFinished(5000);
        }
    }
    m_bus.stop();
}

void TestSecretService::keyIsMadeOnceAndFoundAgain()
{
    const auto first = SecretServiceProtector::lookUpKey(QStringLiteral("test-a"));
    QVERIFY(first);
    // The first call found nothing and stored a new key; this one must return the stored key and
    // not make another.
    QCOMPARE(SecretServiceProtector::lookUpKey(QStringLiteral("test-a")), first);
    const auto other = SecretServiceProtector::lookUpKey(QStringLiteral("test-b"));
    QVERIFY(other);
    // The name selects the key, so two names must not share one.
    QVERIFY(*other != *first);
}

void TestSecretService::defaultProtectorSealsFiles()
{
    const std::unique_ptr<SecretProtector> writer = defaultSecretProtector();
    // Without this check a protector that leaves text as it is would fail only further down, with
    // a less clear message.
    QVERIFY(writer->protects());
    const QString path = folder(QStringLiteral("app/session"));
    SecretFile(path, *writer).write(QStringLiteral("token-in-the-keyring"));
    QVERIFY(fileBytes(path).startsWith("DPAPI1:"));
    QVERIFY(!fileBytes(path).contains("token-in-the-keyring"));

    // Another store's protector of the same run uses the same key.
    const std::unique_ptr<SecretProtector> reader = defaultSecretProtector();
    QCOMPARE(SecretFile(path, *reader).read(),
             std::optional<QString>(QStringLiteral("token-in-the-keyring")));
}

void TestSecretService::legacyTokenIsSealedOnFirstRead()
{
    const QString dir = folder(QStringLiteral("legacy"));
    QVERIFY(QDir().mkpath(dir));
    QFile legacy(QDir(dir).filePath(QStringLiteral("session")));
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    // A bare token with a newline, the form without a seal; the newline is not part of the token
    // that read() returns.
    legacy.write("bare-token-of-an-older-version\n");
    legacy.close();

    FileTokenStore store([dir] { return dir; }, defaultSecretProtector());
    QCOMPARE(store.read(),
             std::optional<QString>(QStringLiteral("bare-token-of-an-older-version")));
    // The first read has replaced the plain file with a sealed one, although nothing called
    // write().
    const QByteArray sealed = fileBytes(legacy.fileName());
    QVERIFY(sealed.startsWith("DPAPI1:"));
    QVERIFY(!sealed.contains("bare-token"));
    // This read takes the other route, through the sealed form, and must give the same token.
    QCOMPARE(store.read(),
             std::optional<QString>(QStringLiteral("bare-token-of-an-older-version")));
}

void TestSecretService::fileOfAnotherKeyReadsAsNone()
{
    // Another account's keyring holds another key; its files cannot be opened here.
    const auto mine = SecretServiceProtector::lookUpKey(QStringLiteral("test-a"));
    // lookUpKey() makes a key that is missing, so this test does not depend on an earlier one.
    const auto theirs = SecretServiceProtector::lookUpKey(QStringLiteral("test-b"));
    QVERIFY(mine && theirs);
    const QString dir = folder(QStringLiteral("shared"));
    FileTokenStore(([dir] { return dir; }), std::make_unique<SecretServiceProtector>(*theirs))
        .write(QStringLiteral("their-token"));

    FileTokenStore store([dir] { return dir; }, std::make_unique<SecretServiceProtector>(*mine));
    // A file sealed with another key counts as no token. Since init() turns warnings into
    // failures, this must also happen without a Qt warning.
    QCOMPARE(store.read(), std::nullopt);
}

void TestSecretService::damagedStoredKeyIsNotReplaced()
{
    GError *error = nullptr;
    // The attribute list is variadic and ends with nullptr. It uses the name under which
    // lookUpKey() will search, so the protector finds this entry.
    QVERIFY(secret_password_store_sync(&kKeySchema, SECRET_COLLECTION_DEFAULT, "damaged key",
                                       "not-a-key", nullptr, &error, "key", "test-damaged",
                                       nullptr));
    QVERIFY(!error);
    QCOMPARE(SecretServiceProtector::lookUpKey(QStringLiteral("test-damaged")), std::nullopt);

    // Asks libsecret directly, past the protector, to see that the damaged entry was not
    // overwritten with a new key.
    gchar *stored =
        secret_password_lookup_sync(&kKeySchema, nullptr, &error, "key", "test-damaged", nullptr);
    QCOMPARE(QByteArray(stored), QByteArray("not-a-key"));
    // The caller owns the returned string, and libsecret wants it freed with its own function.
    secret_password_free(stored);
}

void TestSecretService::lockedKeyringGivesNoKeyAndNoPrompt()
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    QVERIFY(service);
    SecretCollection *collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    QVERIFY(collection);
    GList *objects = g_list_append(nullptr, collection);
    // Returns how many objects were locked, so 0 or an error value fails here.
    QVERIFY(secret_service_lock_sync(service, objects, nullptr, nullptr, &error) > 0);
    // Frees only the list nodes; the collection has its own reference, released next.
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);

    // Found but locked, and missing in a locked keyring: both give none at once.
    QCOMPARE(SecretServiceProtector::lookUpKey(QStringLiteral("test-a")), std::nullopt);
    // A missing name would normally get a new key, but that cannot be stored while the keyring is
    // locked.
    QCOMPARE(SecretServiceProtector::lookUpKey(QStringLiteral("test-new")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestSecretService)
#include "test_secret_service.moc"
