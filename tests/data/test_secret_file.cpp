/*
 * Tests `SecretFile`, which stores a text sealed or plain depending on its protector, along with
 * the sealing itself and the token store built on top. Rows name a protector, which `guard` turns
 * into one of the fixture's long-lived objects, and each test works in a fresh folder below one
 * temporary root. Expected file contents are built or decoded by hand, so that reading and writing
 * are checked separately and not just against each other. The rest covers damaged files, obstacles
 * in the file system, and protectors that fail, are absent or are made late.
 */
#include "data/secret_file.h"
#include "data/token_store.h"
#include "secret_files.h"
#include "services/default_protector.h"
#include "services/secret_service_protector.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>
#include <unistd.h>

using namespace zp;
using zp::test::putFile;
using zp::test::randomKey;

namespace {

// Should protect but fails, as one transient data-protection error would.
class FailingProtector final : public SecretProtector {
public:
    [[nodiscard]] std::optional<QByteArray> protect(const QByteArray &) override { return {}; }
    [[nodiscard]] std::optional<QByteArray> unprotect(const QByteArray &) override { return {}; }
    // This is what sets it apart from `NoProtector`: protection is expected, so a failure to seal
    // must not lead to the text being written plain.
    [[nodiscard]] bool protects() const override { return true; }
};

// Names a protector in a test row, since the protectors themselves are objects that cannot be
// copied into a table. `guard` maps the name to the object.
enum class Guard { None, Sealed, Failing };
enum class After { Unchanged, Rewritten };

// A file that is missing or cannot be opened gives the same empty array as an empty file. Where
// the difference matters, the tests ask `QFile::exists` as well.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Group and other bits are left in the result, so a file that anyone else may read does not
// compare equal to `kOwnerOnly`.
QFile::Permissions ownerBits(const QString &path)
{
    // Qt also reports the "User" bits; compare the owner and everyone else only.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

} // namespace

enum class Obstacle { FolderIsAFile, TargetIsAFolder, StaleTemporary };
enum class Damage { FlipNonce, FlipCipher, FlipTag, Truncate, TooShort, Empty, OtherKey };

// `addColumn` and `QFETCH` carry values through Qt's meta-type system, which needs these
// declarations at global scope.
Q_DECLARE_METATYPE(Guard)
Q_DECLARE_METATYPE(After)
Q_DECLARE_METATYPE(Obstacle)
Q_DECLARE_METATYPE(Damage)

class TestSecretFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void read_data();
    void read();
    void write_data();
    void write();
    void failedProtectWritesNothing();
    void writeErrorsAreSwallowed_data();
    void writeErrorsAreSwallowed();
    void remove();
    void onlyAPlainFileOfItsSizeIsRead_data();
    void onlyAPlainFileOfItsSizeIsRead();

    void sealRoundTrip_data();
    void sealRoundTrip();
    void unsealRefuses_data();
    void unsealRefuses();

    void withoutSecretServiceFilesArePlainAndOwnerOnly();
    void deferredProtectorIsMadeOnFirstUse();
    void tokenStore();
    void tokenStoreWithoutFolder();

private:
    SecretProtector &guard(Guard kind);
    QByteArray sealedContent(const QByteArray &plain, SecretProtector &protector);

    // Deletes the folder and what is in it when the test object goes away, so the cases do not
    // clean up after themselves.
    QTemporaryDir m_root;
    QString m_dir;
    int m_case = 0;
    // Keys are random for each run. The same object must therefore seal and unseal, and
    // `m_otherKey` stands for a file sealed by somebody else.
    SecretServiceProtector m_sealed{randomKey()};
    SecretServiceProtector m_otherKey{randomKey()};
    NoProtector m_none;
    FailingProtector m_failing;
};

// Returns a reference to a member, so the protector outlives the `SecretFile` that a test builds
// on it. `None` leaves the switch and shares the final return with values outside the enum.
SecretProtector &TestSecretFile::guard(Guard kind)
{
    switch (kind) {
    case Guard::Sealed:
        return m_sealed;
    case Guard::Failing:
        return m_failing;
    case Guard::None:
        break;
    }
    return m_none;
}

// Builds a protected file's content without `SecretFile`: the prefix, then the sealed bytes in
// base64. `value()` throws when the protector returns nothing, so a failing protector must not be
// passed in.
QByteArray TestSecretFile::sealedContent(const QByteArray &plain, SecretProtector &protector)
{
    return QByteArray("DPAPI1:") + protector.protect(plain).value().toBase64();
}

void TestSecretFile::initTestCase()
{
    // A failure here stops the whole class before any test runs, since no case could make its
    // folder.
    QVERIFY(m_root.isValid());
    // No session bus here: the platform protector must fall back without protection.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QByteArray("unix:path=") +
                QFile::encodeName(m_root.filePath(QStringLiteral("no-bus"))));
}

void TestSecretFile::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Gives each row a folder of its own, such as `case-1/app`. Its path is only computed and the
    // folder is not created, so a case starts with neither file nor folder.
    m_dir = m_root.filePath(QStringLiteral("case-%1/app").arg(++m_case));
}

void TestSecretFile::read_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Guard>("guard");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::addColumn<After>("after");

    const QByteArray token = "eyJhbGciOi.payload.sig";
    const QByteArray sealed = sealedContent(token, m_sealed);
    // 4 bytes seal to 44, whose base64 ends in one "=".
    const QByteArray padded = sealedContent("abcd", m_sealed);
    Q_ASSERT(padded.endsWith('=') && !padded.endsWith("=="));
    QByteArray outsideAlphabet = sealed;
    // The prefix takes indexes 0 to 6, so index 10 is the fourth character of the base64 part. A
    // "-" belongs to the URL variant of base64 and not to the standard alphabet, so a strict
    // decoder refuses it.
    outsideAlphabet[10] = '-';
    QByteArray spaceInside = sealed;
    spaceInside.insert(12, ' ');

    const std::optional<QString> none;
    const QString text = QString::fromLatin1(token);
    // Supplies the default for the last column, because a QtTest row needs a value for each
    // column. Most files must be left unchanged by a read.
    auto row = [](const char *name, bool exists, const QByteArray &content, Guard guard,
                  std::optional<QString> expected, After after = After::Unchanged) {
        QTest::newRow(name) << exists << content << guard << expected << after;
    };

    row("missing file", false, {}, Guard::Sealed, none);
    row("empty file", true, "", Guard::Sealed, none);
    row("only white space", true, " \r\n\t ", Guard::Sealed, none);
    row("legacy token without protection", true, token, Guard::None, text);
    // Text without the prefix is still accepted. White space at its ends is trimmed, so the line
    // end is not part of the result, and the file is then rewritten sealed.
    row("legacy token rewritten protected", true, token + "\n", Guard::Sealed, text,
        After::Rewritten);
    row("legacy Devanagari text rewritten", true, "  टोकन\n", Guard::Sealed, QStringLiteral("टोकन"),
        After::Rewritten);
    // The text is returned although it could not be sealed, and the file stays as it was. Losing
    // the token over a failed upgrade would sign the user out.
    row("legacy token kept when protect fails", true, token, Guard::Failing, text);
    row("protected token", true, sealed, Guard::Sealed, text);
    // White space after the base64 is trimmed before decoding, unlike a space inside it, which a
    // row further down refuses.
    row("protected token with line end", true, sealed + "\r\n", Guard::Sealed, text);
    row("protected with padding", true, padded, Guard::Sealed, QStringLiteral("abcd"));
    // A file with the prefix is never handed out as if it were the plain text: without a protector
    // to open it, the read gives nothing.
    row("protected file without protection", true, sealed, Guard::None, none);
    row("protected under another key", true, sealedContent(token, m_otherKey), Guard::Sealed, none);
    // The content without its last "=" could still be decoded by a lenient decoder. Expecting
    // nothing fixes that decoding is strict.
    row("padding left off", true, padded.chopped(1), Guard::Sealed, none);
    row("character outside the alphabet", true, outsideAlphabet, Guard::Sealed, none);
    row("space inside the base64", true, spaceInside, Guard::Sealed, none);
    row("padding in the middle", true, "DPAPI1:QUJD=REVG", Guard::Sealed, none);
    // Nothing follows the prefix, so zero bytes are left to unseal, fewer than the 40 that a nonce
    // and a tag take.
    row("only the prefix", true, "DPAPI1:", Guard::Sealed, none);
    // The base64 is valid but decodes to 17 bytes, so the refusal has to come from the unsealing
    // and not from the decoder.
    row("base64 that is not sealed", true, "DPAPI1:" + QByteArray("not sealed at all").toBase64(),
        Guard::Sealed, none);
    // Unsealing succeeds here. The text is refused afterwards because the bytes are not valid
    // UTF-8, just as for a plain file in the next row.
    row("sealed bytes that are not UTF-8", true, sealedContent("\xff\xfe tok", m_sealed),
        Guard::Sealed, none);
    row("file that is not UTF-8", true, "\xff\xfetok", Guard::None, none);
}

void TestSecretFile::read()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(Guard, guard);
    QFETCH(std::optional<QString>, expected);
    QFETCH(After, after);

    const QString path = QDir(m_dir).filePath(QStringLiteral("session"));
    if (exists) {
        putFile(path, content);
    }
    // `this->` is needed because the fetched variable `guard` hides the method of that name.
    SecretFile file(path, this->guard(guard));
    QCOMPARE(file.read(), expected);

    if (!exists) {
        // Reading must not leave a file behind where there was none.
        QVERIFY(!QFile::exists(path));
    } else if (after == After::Unchanged) {
        QCOMPARE(fileBytes(path), content);
    } else {
        QVERIFY(fileBytes(path).startsWith("DPAPI1:"));
        QCOMPARE(ownerBits(path), kOwnerOnly);
        // The second read goes through the sealed content that the first one wrote, which shows
        // that the rewritten file opens again.
        QCOMPARE(file.read(), expected);
    }
    // New content goes through a neighbouring file ending in ".new". It must be gone after a read
    // too, since a read may rewrite the file.
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
}

void TestSecretFile::write_data()
{
    QTest::addColumn<Guard>("guard");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain without protection") << Guard::None << QStringLiteral("tok-1");
    QTest::newRow("plain Devanagari") << Guard::None << QStringLiteral("फोन");
    QTest::newRow("sealed") << Guard::Sealed << QStringLiteral("tok-1");
    QTest::newRow("sealed JSON") << Guard::Sealed << QStringLiteral(R"({"9801234567":"s3"})");
    QTest::newRow("sealed empty text") << Guard::Sealed << QString();
}

void TestSecretFile::write()
{
    QFETCH(Guard, guard);
    QFETCH(QString, text);

    // Two missing levels: the folder and its parent are made.
    const QString path = QDir(m_dir).filePath(QStringLiteral("deeper/session"));
    putFile(path, "an older token");
    QFile::remove(path);
    QDir(m_dir).rmdir(QStringLiteral("deeper"));

    SecretFile file(path, this->guard(guard));
    file.write(text);

    const QByteArray content = fileBytes(path);
    if (guard == Guard::None) {
        QCOMPARE(content, text.toUtf8());
    } else {
        QVERIFY(content.startsWith("DPAPI1:"));
        QVERIFY(!content.endsWith('\n'));
        // The text must not be found in the file. An empty text is exempt, because any content
        // contains the empty string.
        QVERIFY(text.isEmpty() || !content.contains(text.toUtf8()));
        // Decodes by hand, so a mistake shared by `write` and `read` would not go unnoticed. The 7
        // is the length of the prefix.
        const auto decoded = QByteArray::fromBase64Encoding(
            content.sliced(7), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(decoded);
        QCOMPARE(m_sealed.unprotect(*decoded), std::optional<QByteArray>(text.toUtf8()));
    }
    QCOMPARE(ownerBits(path), kOwnerOnly);
    // The folder needs the owner's execute bit on top, since a folder cannot be entered without
    // it.
    QCOMPARE(ownerBits(QFileInfo(path).absolutePath()), kOwnerOnly | QFile::ExeOwner);
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));

    // Written again: the old content is replaced whole.
    file.write(QStringLiteral("second"));
    QCOMPARE(file.read(), std::optional<QString>(QStringLiteral("second")));
}

// Tries a failing protector twice: with no file there, where none may appear, and over an existing
// sealed file, which must keep its bytes. In neither case may the text reach the disk plain or a
// temporary file stay behind.
void TestSecretFile::failedProtectWritesNothing()
{
    const QString path = QDir(m_dir).filePath(QStringLiteral("session"));
    SecretFile file(path, m_failing);

    file.write(QStringLiteral("secret-token"));
    QVERIFY(!QFile::exists(path));

    const QByteArray old = sealedContent("old token", m_sealed);
    putFile(path, old);
    file.write(QStringLiteral("secret-token"));
    QCOMPARE(fileBytes(path), old);
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
}

void TestSecretFile::writeErrorsAreSwallowed_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<bool>("written");

    QTest::newRow("folder cannot be made") << Obstacle::FolderIsAFile << false;
    QTest::newRow("target is a folder: moved aside") << Obstacle::TargetIsAFolder << true;
    QTest::newRow("stale temporary file") << Obstacle::StaleTemporary << true;
}

void TestSecretFile::writeErrorsAreSwallowed()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(bool, written);

    QString path = QDir(m_dir).filePath(QStringLiteral("session"));
    switch (obstacle) {
    case Obstacle::FolderIsAFile:
        // A plain file takes the place of a parent folder, so the folder for the target cannot be
        // made. The write must then return quietly, and a read finds nothing.
        putFile(m_dir + QStringLiteral("/blocker"), "a file");
        path = m_dir + QStringLiteral("/blocker/session");
        break;
    case Obstacle::TargetIsAFolder:
        // The folder at the target path is not empty, so it cannot simply be removed or replaced
        // by a rename.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        break;
    case Obstacle::StaleTemporary:
        // The leftover file is readable by group and others. If it were filled and renamed with
        // its old permissions, the owner-only check below would fail.
        putFile(path + QStringLiteral(".new"), "half a write");
        QVERIFY(QFile::setPermissions(path + QStringLiteral(".new"),
                                      kOwnerOnly | QFile::ReadOther | QFile::ReadGroup));
        break;
    }

    SecretFile file(path, m_sealed);
    file.write(QStringLiteral("tok"));

    // The temporary file must be gone whether or not the write succeeded.
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
    if (written) {
        QCOMPARE(file.read(), std::optional<QString>(QStringLiteral("tok")));
        QCOMPARE(ownerBits(path), kOwnerOnly);
    } else {
        QCOMPARE(file.read(), std::nullopt);
    }
    if (obstacle == Obstacle::TargetIsAFolder) {
        // Kept aside as a damaged file is, not lost.
        QVERIFY(QFileInfo(path + QStringLiteral(".bad/inside")).isDir());
    }
}

void TestSecretFile::remove()
{
    const QString path = QDir(m_dir).filePath(QStringLiteral("session"));
    SecretFile file(path, m_sealed);
    file.remove(); // nothing there: no error
    file.write(QStringLiteral("tok"));
    QVERIFY(QFile::exists(path));
    file.remove();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(file.read(), std::nullopt);
}

void TestSecretFile::onlyAPlainFileOfItsSizeIsRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::newRow("a token") << QStringLiteral("file") << true;
    QTest::newRow("a file of the size bound") << QStringLiteral("at bound") << true;
    QTest::newRow("a file past the size bound") << QStringLiteral("past bound") << false;
    QTest::newRow("a link to a token") << QStringLiteral("link") << false;
    QTest::newRow("a link to nothing") << QStringLiteral("dangling") << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
}

// A link is never read through, however plausible its target, and a file past the size bound
// is not read at all: what is read becomes a request's header.
void TestSecretFile::onlyAPlainFileOfItsSizeIsRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, read);
    const QString path = QDir(m_dir).filePath(QStringLiteral("session"));
    const QString target = QDir(m_dir).filePath(QStringLiteral("target"));
    QByteArray content = "tok";
    if (kind == u"at bound" || kind == u"past bound") {
        // The bound is inclusive: a file of exactly `kMaxBytes` is read, and one byte more is
        // refused.
        content = QByteArray(SecretFile::kMaxBytes + (kind == u"past bound" ? 1 : 0), 't');
    }
    // Made here because `symlink` does not create missing folders.
    QVERIFY(QDir().mkpath(m_dir));
    if (kind == u"link" || kind == u"dangling") {
        if (kind == u"link")
            putFile(target, content);
        // `::symlink` is a POSIX call that returns 0 on success. It does not need its target to
        // exist, which is how the dangling case is made.
        QCOMPARE(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()),
            0);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        putFile(path, content);
    }

    // With no protection the file holds the text as it is, so the content can be compared directly
    // and a refusal cannot come from unsealing.
    NoProtector none;
    SecretFile file(path, none);
    const SecretFile::Reading reading = file.readDetailed();
    QCOMPARE(reading.text.has_value(), read);
    // A refused entry is reported as undecodable, also where a link leads nowhere. A caller can
    // thus tell that something is there which it could not use.
    QCOMPARE(reading.undecodable, !read);
    if (read) {
        QCOMPARE(reading.text->toUtf8(), content);
    }

    // Written again, the link itself is replaced; its target is left as it was.
    file.write(QStringLiteral("new"));
    // Writing succeeds for each kind of entry, including those whose reading was refused, so a bad
    // entry does not block the next token.
    QCOMPARE(file.read(), std::optional<QString>(QStringLiteral("new")));
    QVERIFY(!QFileInfo(path).isSymLink());
    if (kind == u"link") {
        QCOMPARE(fileBytes(target), content);
    }
}

void TestSecretFile::sealRoundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("token") << QByteArray("eyJ0eXAiOiJKV1Qi.x.y");
    QTest::newRow("empty input") << QByteArray();
    // The length is given because the data starts with a zero byte: a constructor that looks for
    // the end of the string would see nothing.
    QTest::newRow("binary with zero bytes") << QByteArray("\0\x01\xff", 3);
    QTest::newRow("large") << QByteArray(100000, 'k');
}

void TestSecretFile::sealRoundTrip()
{
    QFETCH(QByteArray, plain);
    const std::optional<QByteArray> first = m_sealed.protect(plain);
    const std::optional<QByteArray> second = m_sealed.protect(plain);
    QVERIFY(first && second);
    // The overhead is constant: empty input seals to 40 bytes and 100000 bytes seal to 100040.
    QCOMPARE(first->size(), plain.size() + 40); // 24-byte nonce, 16-byte tag
    QVERIFY(*first != *second);                 // a fresh nonce each time
    QCOMPARE(m_sealed.unprotect(*first), std::optional<QByteArray>(plain));
    QCOMPARE(m_sealed.unprotect(*second), std::optional<QByteArray>(plain));
}

void TestSecretFile::unsealRefuses_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::newRow("nonce changed") << Damage::FlipNonce;
    QTest::newRow("ciphertext changed") << Damage::FlipCipher;
    QTest::newRow("tag changed") << Damage::FlipTag;
    QTest::newRow("last byte cut off") << Damage::Truncate;
    QTest::newRow("shorter than nonce and tag") << Damage::TooShort;
    QTest::newRow("empty") << Damage::Empty;
    QTest::newRow("sealed under another key") << Damage::OtherKey;
}

// The sealed bytes are the nonce at 0 to 23, the tag at 24 to 39 and then the ciphertext. The 15
// characters sealed here give 55 bytes in all, so index 3 hits the nonce, 30 the tag and 53, the
// last but one, the ciphertext. Changing a single bit in any of them must make the unsealing
// refuse.
void TestSecretFile::unsealRefuses()
{
    QFETCH(Damage, damage);
    QByteArray sealed = m_sealed.protect("a device secret").value();
    switch (damage) {
    case Damage::FlipNonce:
        sealed[3] = static_cast<char>(sealed[3] ^ 0x01);
        break;
    case Damage::FlipCipher:
        sealed[sealed.size() - 2] = static_cast<char>(sealed[sealed.size() - 2] ^ 0x80);
        break;
    case Damage::FlipTag:
        sealed[30] = static_cast<char>(sealed[30] ^ 0x10);
        break;
    case Damage::Truncate:
        sealed.chop(1);
        break;
    case Damage::TooShort:
        // One byte less than nonce and tag together, so there is not even room for an empty text.
        sealed.truncate(39);
        break;
    case Damage::Empty:
        sealed.clear();
        break;
    case Damage::OtherKey:
        sealed = m_otherKey.protect("a device secret").value();
        break;
    }
    QCOMPARE(m_sealed.unprotect(sealed), std::nullopt);
}

void TestSecretFile::withoutSecretServiceFilesArePlainAndOwnerOnly()
{
    // No key can be looked up, because `initTestCase` pointed the session bus at a socket that
    // does not exist. The default protector then offers no protection, and files are plain but
    // still closed to others.
    QCOMPARE(SecretServiceProtector::lookUpKey(QStringLiteral("test-key")), std::nullopt);
    const std::unique_ptr<SecretProtector> protector = defaultSecretProtector();
    QVERIFY(!protector->protects());

    const QString path = QDir(m_dir).filePath(QStringLiteral("session"));
    SecretFile file(path, *protector);
    file.write(QStringLiteral("tok"));
    QCOMPARE(fileBytes(path), QByteArray("tok"));
    QCOMPARE(ownerBits(path), kOwnerOnly);
    QCOMPARE(ownerBits(m_dir), kOwnerOnly | QFile::ExeOwner);
}

void TestSecretFile::deferredProtectorIsMadeOnFirstUse()
{
    int made = 0;
    const SecretServiceProtector::Key key = randomKey();
    // Counts how often the real protector is made. The function holds `made` and `key` by
    // reference, so both are declared before the deferred protector.
    DeferredProtector deferred([&made, &key]() -> std::unique_ptr<SecretProtector> {
        ++made;
        return std::make_unique<SecretServiceProtector>(key);
    });
    const QString path = QDir(m_dir).filePath(QStringLiteral("session"));
    SecretFile file(path, deferred);

    // A first start: nothing to read, nothing to remove, so no key is looked for.
    QCOMPARE(file.read(), std::nullopt);
    file.remove();
    QCOMPARE(made, 0);

    file.write(QStringLiteral("tok"));
    // Writing is the first step that needs a key. The counter must stay at 1 through the read and
    // the `protects` call that follow, so the protector is made once and kept.
    QCOMPARE(made, 1);
    QVERIFY(fileBytes(path).startsWith("DPAPI1:"));
    QCOMPARE(file.read(), std::optional<QString>(QStringLiteral("tok")));
    QVERIFY(deferred.protects());
    QCOMPARE(made, 1);
    // What it sealed opens with the same key elsewhere.
    SecretServiceProtector sameKey(key);
    QCOMPARE(SecretFile(path, sameKey).read(), std::optional<QString>(QStringLiteral("tok")));

    // A maker that has nothing leaves the file plain, as no protection does.
    DeferredProtector nothing([] { return std::unique_ptr<SecretProtector>(); });
    // The maker returned a null pointer, which must act like no protection: `protects` is false
    // and the file holds the bare text.
    SecretFile plain(path + QStringLiteral("-plain"), nothing);
    plain.write(QStringLiteral("tok"));
    QVERIFY(!nothing.protects());
    QCOMPARE(fileBytes(plain.path()), QByteArray("tok"));
}

void TestSecretFile::tokenStore()
{
    QString folder = m_dir;
    // The store gets a function and not a fixed path. The function reads `folder` by reference, so
    // assigning to the variable later moves the store.
    FileTokenStore store([&folder] { return folder; },
                         std::make_unique<SecretServiceProtector>(randomKey()));
    QCOMPARE(store.read(), std::nullopt);
    store.clear();

    store.write(QStringLiteral("tok-1"));
    QVERIFY(fileBytes(QDir(m_dir).filePath(QStringLiteral("session"))).startsWith("DPAPI1:"));
    QCOMPARE(store.read(), std::optional<QString>(QStringLiteral("tok-1")));

    // The folder is looked up at each operation.
    folder = m_dir + QStringLiteral("-moved");
    // The first token stays in the old folder and is not carried over, so the store looks empty
    // until something is written in the new one.
    QCOMPARE(store.read(), std::nullopt);
    store.write(QStringLiteral("tok-2"));
    QCOMPARE(store.read(), std::optional<QString>(QStringLiteral("tok-2")));

    store.clear();
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("session"))));
    QCOMPARE(store.read(), std::nullopt);
}

void TestSecretFile::tokenStoreWithoutFolder()
{
    // An empty folder name means there is no place to store a token. Writing is then dropped
    // without an error, reading gives nothing and clearing is harmless.
    FileTokenStore store([] { return QString(); }, std::make_unique<NoProtector>());
    store.write(QStringLiteral("tok"));
    QCOMPARE(store.read(), std::nullopt);
    store.clear();
    QVERIFY(QDir(m_root.path()).entryList({QStringLiteral("session")}).isEmpty());
}

QTEST_GUILESS_MAIN(TestSecretFile)
#include "test_secret_file.moc"
