/*
 * Exercises a store that keeps a device id in one file and a map from phone numbers to secrets in
 * another, both in the same folder. Each case gets a fresh folder under one temporary root, puts
 * file contents there by hand where it needs them, runs the store, and then compares both the
 * returned values and the exact bytes left on disk. The two files behave differently: the id is
 * read once and held by the store object, while the secrets file is read afresh, so changes made
 * behind the store's back show up. Damaged files must end up under a ".bad" name and not be lost.
 * A second store on the same folder plays the part of a later run.
 */
#include "data/device.h"
#include "secret_files.h"
#include "services/secret_service_protector.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

using namespace zp;
using zp::test::putFile;
using zp::test::randomKey;

namespace {

// A file that cannot be opened reads as empty, so an empty result does not tell a missing file
// from an empty one. Where that difference matters, check QFile::exists as well.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The third group must start with 4, the version, and the fourth with 8, 9, a or b, the variant.
// Only lower-case hex matches, so an id in upper case would fail here even though isValidDeviceId
// takes capital letters.
const QRegularExpression kUuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

// Qt Test runs the slots in the order they are declared. A slot whose name ends in _data fills the
// table for the slot without that ending, which then runs once for each row.
class TestDeviceStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void newIdsAreRandomVersion4();
    void idRule_data();
    void idRule();
    void idFromFile_data();
    void idFromFile();
    void folderInAFilesPlaceIsMovedAside_data();
    void folderInAFilesPlaceIsMovedAside();
    void idKeptForTheRunWhenItCannotBeWritten_data();
    void idKeptForTheRunWhenItCannotBeWritten();

    void secretsKeepTheirOrder();
    void forgettingTheLastPhoneLeavesAnEmptyObject();
    void theSameSecretAgainLeavesTheFile();
    void secretsAreSealed();
    void valuesThatAreNotText_data();
    void valuesThatAreNotText();
    void spoiledFileIsMovedAside_data();
    void spoiledFileIsMovedAside();
    void everySpoiledFileGetsItsOwnCopy_data();
    void everySpoiledFileGetsItsOwnCopy();
    void nothingWithoutFolder();

private:
    [[nodiscard]] FileDeviceStore plainStore() const;
    [[nodiscard]] QString keysPath() const
    {
        return QDir(m_dir).filePath(QStringLiteral("device_keys"));
    }
    [[nodiscard]] QString idPath() const
    {
        return QDir(m_dir).filePath(QStringLiteral("device_id"));
    }

    // Lives as long as the test object and deletes the whole tree with it, so the cases need no
    // cleanup of their own.
    QTemporaryDir m_root;
    QString m_dir;
    // Counts the cases of the whole run, with every data row as a case, so no two of them share a
    // folder.
    int m_case = 0;
    // Made once per run. Two stores built with it can read each other's files, which the sealing
    // test needs.
    SecretServiceProtector::Key m_key = randomKey();
};

// Builds a new store over the current case's folder with NoProtector, so the tests can compare the
// secrets file as readable JSON. Calling it again in the same case gives a store with nothing
// remembered, as after a restart.
FileDeviceStore TestDeviceStore::plainStore() const
{
    // The folder is copied into the lambda, so the store does not depend on this object's m_dir.
    return FileDeviceStore([dir = m_dir] { return dir; }, std::make_unique<NoProtector>());
}

void TestDeviceStore::initTestCase()
{
    QVERIFY(m_root.isValid());
}

void TestDeviceStore::init()
{
    // The pattern matches any message, so a warning logged anywhere in a case fails it. The store
    // therefore has to deal with damaged files and missing folders without a warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Only the path is chosen here: the first case gets "case-1/app", and nothing creates it.
    // Cases that write through the store first, such as secretsKeepTheirOrder, thus also prove
    // that the store makes its own folder.
    m_dir = m_root.filePath(QStringLiteral("case-%1/app").arg(++m_case));
}

void TestDeviceStore::newIdsAreRandomVersion4()
{
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = newDeviceId();
        QVERIFY2(kUuidV4.match(id).hasMatch(), qPrintable(id));
        // Index 14 follows 8 digits, a dash, 4 digits and a dash (8 + 1 + 4 + 1). Index 19 lies
        // one group of 4 and a dash further on.
        QCOMPARE(id.at(14), u'4');                           // the 15th character
        QVERIFY(QStringLiteral("89ab").contains(id.at(19))); // the 20th character
        seen.insert(id);
    }
    // The set drops duplicates, so a single repeated id would leave 499 or fewer.
    QCOMPARE(seen.size(), 500);
}

void TestDeviceStore::idRule_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valid");

    QTest::newRow("UUID") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e") << true;
    QTest::newRow("upper-case letters") << QStringLiteral("ABCDEFGH") << true;
    QTest::newRow("8 characters") << QStringLiteral("abcd-123") << true;
    QTest::newRow("7 characters") << QStringLiteral("abcd-12") << false;
    QTest::newRow("64 characters") << QString(64, u'a') << true;
    QTest::newRow("65 characters") << QString(65, u'a') << false;
    QTest::newRow("underscore") << QStringLiteral("abcd_1234") << false;
    QTest::newRow("space inside") << QStringLiteral("abcd 1234") << false;
    // This row and the next have nine characters, within the allowed 8 to 64, so the length cannot
    // be what rejects them. A check built on Unicode letter or digit classes would let both
    // through.
    QTest::newRow("letter outside ASCII") << QStringLiteral("abcdé1234") << false;
    QTest::newRow("Devanagari digits") << QStringLiteral("१२३४५६७८९") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestDeviceStore::idRule()
{
    QFETCH(QString, id);
    QFETCH(bool, valid);
    QCOMPARE(isValidDeviceId(id), valid);
}

void TestDeviceStore::idFromFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kept"); // empty: a new id replaces the file

    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    QTest::newRow("UUID") << true << uuid.toLatin1() << uuid;
    QTest::newRow("UUID with a line end") << true << (uuid.toLatin1() + "\r\n") << uuid;
    // The blanks around the id are ignored, but the file keeps them: idFromFile checks that an
    // accepted file still has its original bytes.
    QTest::newRow("not a UUID but fits")
        << true << QByteArray(" legacy-id-42 ") << QStringLiteral("legacy-id-42");
    QTest::newRow("missing") << false << QByteArray() << QString();
    QTest::newRow("empty") << true << QByteArray() << QString();
    QTest::newRow("7 characters") << true << QByteArray("abc-123") << QString();
    QTest::newRow("character outside the pattern") << true << QByteArray("abc_12345") << QString();
    QTest::newRow("two ids on two lines")
        << true << (uuid.toLatin1() + "\n" + uuid.toLatin1()) << QString();
    // Without the last byte this would be a valid id of 8 characters. 0xff cannot occur in UTF-8,
    // and the file must be refused as a whole, not cut down to its readable part.
    QTest::newRow("not UTF-8") << true << QByteArray("abcd1234\xff") << QString();
    // Read only up to its bound: a huge file is not read whole at every start.
    QTest::newRow("an id past the size bound")
        << true << (uuid.toLatin1() + QByteArray(FileDeviceStore::kMaxIdFileBytes, ' '))
        << QString();
}

void TestDeviceStore::idFromFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, kept);

    if (exists) {
        putFile(idPath(), content);
    }
    FileDeviceStore store = plainStore();
    const QString id = store.id();
    if (!kept.isEmpty()) {
        QCOMPARE(id, kept);
        QCOMPARE(fileBytes(idPath()), content); // an accepted file is left as it is
    } else {
        QVERIFY2(kUuidV4.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(fileBytes(idPath()), id.toLatin1()); // no line end
    }
    // Asking again must not make another id, least of all in the rows where the first call has
    // just made one.
    QCOMPARE(store.id(), id);

    // The file is read once per run; a later run reads what this one left.
    putFile(idPath(), "someone-else-1");
    QCOMPARE(store.id(), id);
    QCOMPARE(plainStore().id(), QStringLiteral("someone-else-1"));
}

void TestDeviceStore::folderInAFilesPlaceIsMovedAside_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("device id") << QStringLiteral("device_id");
    QTest::newRow("device keys") << QStringLiteral("device_keys");
}

// A folder where a file belongs would lose the device or its secrets at every start: it is
// moved aside, as a damaged file is, and the file is written.
void TestDeviceStore::folderInAFilesPlaceIsMovedAside()
{
    QFETCH(QString, name);
    const QString path = QDir(m_dir).filePath(name);
    // The folder is given a subfolder so that the test can see the contents move along with it,
    // and so that removing an empty folder would not be enough to pass.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    FileDeviceStore store = plainStore();
    const QString id = store.id();
    store.keepSecret(QStringLiteral("9801111111"), QStringLiteral("s-a"));

    QVERIFY(QFileInfo(path).isFile());
    QVERIFY(QFileInfo(path + QStringLiteral(".bad/inside")).isDir());
    // A later start finds what this one wrote.
    FileDeviceStore later = plainStore();
    QCOMPARE(later.id(), id);
    QCOMPARE(later.secretFor(QStringLiteral("9801111111")),
             std::optional<QString>(QStringLiteral("s-a")));
}

void TestDeviceStore::idKeptForTheRunWhenItCannotBeWritten_data()
{
    QTest::addColumn<bool>("folderKnown");
    QTest::newRow("folder cannot be made") << true;
    QTest::newRow("folder lookup fails") << false;
}

void TestDeviceStore::idKeptForTheRunWhenItCannotBeWritten()
{
    QFETCH(bool, folderKnown);
    // A plain file stands where a parent folder is needed, so "blocker/app" below it cannot be
    // created. The other row returns an empty path from the lookup instead.
    putFile(m_dir + QStringLiteral("/blocker"), "a file where the folder should be");
    const QString folder = folderKnown ? m_dir + QStringLiteral("/blocker/app") : QString();
    FileDeviceStore store([folder] { return folder; }, std::make_unique<NoProtector>());

    const QString id = store.id();
    QVERIFY(kUuidV4.match(id).hasMatch());
    // With nothing on disk to read back, equal answers mean that the store object itself holds the
    // id.
    QCOMPARE(store.id(), id);
    QCOMPARE(store.id(), id);
}

void TestDeviceStore::secretsKeepTheirOrder()
{
    FileDeviceStore store = plainStore();
    // Neither the file nor its folder exists yet, and that reads as "no secret", not as an error.
    QCOMPARE(store.secretFor(QStringLiteral("9801111111")), std::nullopt);

    store.keepSecret(QStringLiteral("9801111111"), QStringLiteral("s-a"));
    store.keepSecret(QStringLiteral("9802222222"), QStringLiteral("s-b"));
    store.keepSecret(QStringLiteral("9801111111"), QStringLiteral("s-a2")); // keeps its place
    store.keepSecret(QStringLiteral("+977 9803333333"), QStringLiteral("s-c"));
    // The exact text is compared, so both the order and the compact form count. A map sorted by
    // key, such as QJsonObject, would fail here: "+977 9803333333" would come first, since '+'
    // sorts before '9'.
    QCOMPARE(fileBytes(keysPath()),
             QByteArray(R"({"9801111111":"s-a2","9802222222":"s-b","+977 9803333333":"s-c"})"));

    store.forgetSecret(QStringLiteral("9802222222"));
    store.forgetSecret(QStringLiteral("9800000000")); // not there: the map stays as it is
    QCOMPARE(fileBytes(keysPath()), QByteArray(R"({"9801111111":"s-a2","+977 9803333333":"s-c"})"));
    QCOMPARE(store.secretFor(QStringLiteral("9801111111")),
             std::optional<QString>(QStringLiteral("s-a2")));
    QCOMPARE(store.secretFor(QStringLiteral("9802222222")), std::nullopt);

    // The file's order is kept on reading, whatever order the keys have.
    putFile(keysPath(), R"({"z":"1","a":"2"})");
    store.keepSecret(QStringLiteral("m"), QStringLiteral("3"));
    QCOMPARE(fileBytes(keysPath()), QByteArray(R"({"z":"1","a":"2","m":"3"})"));
    QVERIFY(!QFile::exists(keysPath() + QStringLiteral(".bad")));
}

void TestDeviceStore::forgettingTheLastPhoneLeavesAnEmptyObject()
{
    FileDeviceStore store = plainStore();
    store.keepSecret(QStringLiteral("9801111111"), QStringLiteral("s-a"));
    store.forgetSecret(QStringLiteral("9801111111"));
    QVERIFY(QFile::exists(keysPath()));
    QCOMPARE(fileBytes(keysPath()), QByteArray("{}"));
}

void TestDeviceStore::theSameSecretAgainLeavesTheFile()
{
    // Spaced out as the store never writes it: a rewrite would show as compact text.
    const QByteArray spaced = R"({ "9801111111": "s-a", "9802222222": "s-b" })";
    putFile(keysPath(), spaced);
    FileDeviceStore store = plainStore();
    store.keepSecret(QStringLiteral("9801111111"), QStringLiteral("s-a"));
    QCOMPARE(fileBytes(keysPath()), spaced);

    store.keepSecret(QStringLiteral("9801111111"), QStringLiteral("s-new"));
    QCOMPARE(fileBytes(keysPath()), QByteArray(R"({"9801111111":"s-new","9802222222":"s-b"})"));
}

void TestDeviceStore::secretsAreSealed()
{
    FileDeviceStore store([dir = m_dir] { return dir; },
                          std::make_unique<SecretServiceProtector>(m_key));
    // The phone number is part of the sealed text too, so neither it nor the secret may show in
    // the file. Reading back goes through a second store with the same key, which rules out an
    // answer from the first one's memory.
    store.keepSecret(QStringLiteral("9801111111"), QStringLiteral("device-secret-xyz"));
    const QByteArray content = fileBytes(keysPath());
    QVERIFY(content.startsWith("DPAPI1:"));
    QVERIFY(!content.contains("device-secret-xyz"));
    QVERIFY(!content.contains("9801111111"));

    FileDeviceStore again([dir = m_dir] { return dir; },
                          std::make_unique<SecretServiceProtector>(m_key));
    QCOMPARE(again.secretFor(QStringLiteral("9801111111")),
             std::optional<QString>(QStringLiteral("device-secret-xyz")));
}

void TestDeviceStore::valuesThatAreNotText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("secret");

    QTest::newRow("whole number") << QByteArray(R"({"98":123})") << QStringLiteral("123");
    QTest::newRow("real number") << QByteArray(R"({"98":1.5})") << QStringLiteral("1.5");
    QTest::newRow("boolean") << QByteArray(R"({"98":true})") << QStringLiteral("true");
    QTest::newRow("object") << QByteArray(R"({"98":{"a": 1}})") << QStringLiteral(R"({"a":1})");
    QTest::newRow("duplicate key, the later wins")
        << QByteArray(R"({"98":"old","98":"new"})") << QStringLiteral("new");
}

// The value comes back as text whatever its JSON type. An object is written out compactly, so
// {"a": 1} loses its space and reads as {"a":1}.
void TestDeviceStore::valuesThatAreNotText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, secret);
    putFile(keysPath(), content);
    FileDeviceStore store = plainStore();
    QCOMPARE(store.secretFor(QStringLiteral("98")), std::optional<QString>(secret));
}

void TestDeviceStore::spoiledFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("spoiled");

    // This key is random and differs from m_key, so the content has the right prefix and sound
    // base64 but cannot be opened by the store under test.
    SecretServiceProtector other(randomKey());
    const QByteArray foreign =
        "DPAPI1:" + other.protect(R"({"9801111111":"s-a"})").value().toBase64();

    QTest::newRow("not JSON") << QByteArray(R"({"9801111111":"s-a")") << true;
    QTest::newRow("JSON array") << QByteArray(R"(["9801111111"])") << true;
    QTest::newRow("sealed under another key") << foreign << true;
    QTest::newRow("damaged base64") << QByteArray("DPAPI1:%%%%") << true;
    // A file of nothing but white space counts as having no secrets. There is nothing to save, so
    // no ".bad" copy may appear.
    QTest::newRow("empty file") << QByteArray("\n") << false;
    // Deep enough to overflow the stack of any recursive walk over the parsed value, and past
    // the size bound of a protected file.
    QTest::newRow("a secret nested too deeply, past the size bound")
        << QByteArray("{\"9801111111\":" + QByteArray(1000000, '[') + QByteArray(1000000, ']') +
                      "}")
        << true;
    // Far deeper than the parser takes, within the size bound.
    QTest::newRow("a secret nested too deeply")
        << QByteArray("{\"9801111111\":" + QByteArray(20000, '[') + QByteArray(20000, ']') + "}")
        << true;
}

void TestDeviceStore::spoiledFileIsMovedAside()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, spoiled);

    putFile(keysPath(), content);
    SecretServiceProtector protector(m_key);
    FileDeviceStore store([dir = m_dir] { return dir; },
                          std::make_unique<SecretServiceProtector>(m_key));
    QCOMPARE(store.secretFor(QStringLiteral("9801111111")), std::nullopt);
    // Reading alone loses nothing: a plain file is only sealed as it is.
    const QByteArray afterRead = fileBytes(keysPath());
    // Three outcomes of a read are told apart. Content with the prefix must stay byte for byte; a
    // plain spoiled file within the bound may have been sealed, so it is opened with the same key
    // and compared as text; a larger file gets no check here.
    if (content.startsWith("DPAPI1:")) {
        QCOMPARE(afterRead, content);
    } else if (spoiled && content.size() <= SecretFile::kMaxBytes) {
        QCOMPARE(SecretFile(keysPath(), protector).read(),
                 std::optional<QString>(QString::fromUtf8(content)));
    }

    store.keepSecret(QStringLiteral("9802222222"), QStringLiteral("s-b"));
    QCOMPARE(store.secretFor(QStringLiteral("9802222222")),
             std::optional<QString>(QStringLiteral("s-b")));
    const QString aside = keysPath() + QStringLiteral(".bad");
    QCOMPARE(QFile::exists(aside), spoiled);
    if (spoiled) {
        // The copy is compared with the bytes after the read, not with the original content,
        // because a plain file may already have been sealed by then.
        QCOMPARE(fileBytes(aside), afterRead);
    }

    // Once replaced, later updates keep the new map and leave the old file aside alone.
    store.forgetSecret(QStringLiteral("9802222222"));
    QCOMPARE(store.secretFor(QStringLiteral("9802222222")), std::nullopt);
    if (spoiled) {
        QCOMPARE(fileBytes(aside), afterRead);
    }
}

void TestDeviceStore::everySpoiledFileGetsItsOwnCopy_data()
{
    QTest::addColumn<int>("spoiledFiles");
    QTest::addColumn<QStringList>("taken");    // copies there before the first spoiled file
    QTest::addColumn<QStringList>("expected"); // every copy afterwards, in the order kept

    const auto copy = [](const char *suffix) -> QString {
        return QStringLiteral("device_keys.bad") + QLatin1StringView(suffix);
    };
    const QStringList all = {copy(""), copy(".1"), copy(".2"), copy(".3"), copy(".4")};
    QTest::newRow("second one") << 2 << QStringList() << all.mid(0, 2);
    QTest::newRow("fifth one") << 5 << QStringList() << all;
    // Files 0 to 4 fill the five names. File 5 pushes out file 0 and file 6 pushes out file 1, so
    // ".bad" ends with file 2 and ".bad.4" with file 6.
    QTest::newRow("past the fifth, the newest five are kept") << 7 << QStringList() << all;
    QTest::newRow("a free name between taken ones")
        << 2 << QStringList{copy(""), copy(".2")}
        << QStringList{copy(""), copy(".2"), copy(".1"), copy(".3")};
}

void TestDeviceStore::everySpoiledFileGetsItsOwnCopy()
{
    QFETCH(int, spoiledFiles);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, expected);

    // Models what the folder should hold, from copy name to bytes. It is updated beside the store
    // in the loop and compared with the disk at the end.
    QMap<QString, QByteArray> kept;
    for (const QString &name : taken) {
        const QByteArray bytes = "earlier copy " + name.toUtf8();
        putFile(QDir(m_dir).filePath(name), bytes);
        kept.insert(name, bytes);
    }
    FileDeviceStore store = plainStore();
    for (int i = 0; i < spoiledFiles; ++i) {
        // The closing brace is left out so that the file does not parse, and the number makes each
        // file's bytes differ, so the copies can be told apart.
        const QByteArray bytes = "{\"980000000" + QByteArray::number(i) + "\":\"s\"";
        putFile(keysPath(), bytes);
        const QString phone = QStringLiteral("981000000%1").arg(i);
        store.keepSecret(phone, QStringLiteral("s-new"));
        QCOMPARE(store.secretFor(phone), std::optional<QString>(QStringLiteral("s-new")));
        // Names already taken come first in the expected list, so the new copies start after them.
        // In the last row two are taken, so file 0 goes to index 2, which is ".bad.1".
        const qsizetype at = taken.size() + i;
        if (at < expected.size()) {
            kept.insert(expected.at(at), bytes);
        } else {
            // Every copy moves up one name, the oldest goes, and the newest takes the last.
            for (qsizetype n = 0; n + 1 < expected.size(); ++n)
                kept[expected.at(n)] = kept.value(expected.at(n + 1));
            kept[expected.constLast()] = bytes;
        }
    }

    // Listing by wildcard also catches copies that should not be there, which looking up only the
    // expected names would miss.
    const QStringList copies =
        QDir(m_dir).entryList({QStringLiteral("device_keys.bad*")}, QDir::Files, QDir::Name);
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    QCOMPARE(copies, sortedExpected);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        QCOMPARE(fileBytes(QDir(m_dir).filePath(it.key())), it.value());
    }
}

void TestDeviceStore::nothingWithoutFolder()
{
    FileDeviceStore store([] { return QString(); }, std::make_unique<NoProtector>());
    // Unlike the id, a secret that cannot be written is not held in memory: the next lookup finds
    // nothing. Both updates must still return without a warning, which init would turn into a
    // failure.
    store.keepSecret(QStringLiteral("98"), QStringLiteral("s"));
    QCOMPARE(store.secretFor(QStringLiteral("98")), std::nullopt);
    store.forgetSecret(QStringLiteral("98"));
}

QTEST_GUILESS_MAIN(TestDeviceStore)
#include "test_device_store.moc"
