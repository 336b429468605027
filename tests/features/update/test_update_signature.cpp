/*
 * Checks how an update offer is judged, from small text functions up to the whole decision. The
 * first tests cover the text that is signed, the file name taken from a URL, the rules for that
 * name and strict base64 decoding. The later ones use them together in Ed25519UpdateVerifier,
 * first with published Ed25519 vectors and then with offers signed by freshly made keys. An offer
 * passes only if its signature matches under one of the given keys and its version is newer than
 * the running one. No network or container is involved, so a failure points at the rules
 * themselves.
 */
#include "features/update/update_installer.h"
#include "features/update/update_signature.h"
#include "task_outcome.h"
#include "update_test_keys.h"

#include <QRegularExpression>
#include <QTest>

#include <functional>

using namespace zp;

using zp::test::TestSigningKey;

// Allows a function to be a data column. The comma sits inside the parentheses of the function
// type, so the macro still sees a single argument.
Q_DECLARE_METATYPE(std::function<void(UpdateInfo &, const TestSigningKey &)>)

namespace {

// The vectors are published in hex, while the verifier takes base64 text. A 32-byte key becomes 44
// characters and a 64-byte signature 88.
QString base64OfHex(const char *hex)
{
    return QString::fromLatin1(QByteArray::fromHex(hex).toBase64());
}

const QString kRunning = QStringLiteral("1.3.1");

} // namespace

// The table-driven tests come in pairs: a function ending in _data fills the rows, and QTest runs
// the one without the suffix once for each row.
class TestUpdateSignature final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Any warning fails the test, including one logged by Qt while it handles the odd input below.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // The lines are a fixed tag, the platform, the version, the file name, the digest and the
    // size, which is not the order of the arguments. The digest is put in lower case, so
    // "ABCdef0123" is signed as "abcdef0123", while the file name keeps its case.
    void signedTextIsSixLinesWithoutTrailingBreak()
    {
        const QString text =
            signedUpdateText(QStringLiteral("Setup 1.4.exe"), QStringLiteral("ABCdef0123"), 1048576,
                             QStringLiteral("1.4.0-beta"));
        QCOMPARE(text, QStringLiteral("zorim-update-v1\nwindows\n1.4.0-beta\nSetup 1.4.exe\n"
                                      "abcdef0123\n1048576"));
        // Empty fields still take up their line: version, name and digest leave three blank ones
        // before the 0. A value can therefore never slide into the place of another.
        QCOMPARE(signedUpdateText({}, {}, 0, {}),
                 QStringLiteral("zorim-update-v1\nwindows\n\n\n\n0"));
    }

    // "segment" is the last part of the path after decoding. "fileName" is what may be used on
    // disk, and an empty one means that the URL gives no usable name.
    void fileNameOfUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "https://h.test/dl/Setup.exe"
                               << "Setup.exe"
                               << "Setup.exe";
        QTest::newRow("query and fragment ignored") << "https://h.test/dl/Setup.exe?t=1#x"
                                                    << "Setup.exe"
                                                    << "Setup.exe";
        QTest::newRow("decoded") << "https://h.test/dl/Zorim%20Setup%201.4.exe"
                                 << "Zorim Setup 1.4.exe"
                                 << "Zorim Setup 1.4.exe";
        QTest::newRow("trailing slash") << "https://h.test/dl/"
                                        << ""
                                        << "";
        QTest::newRow("no path") << "https://h.test"
                                 << ""
                                 << "";
        // The encoded backslashes only turn into separators on decoding. The segment shows them as
        // they are, while the file name loses both the separators and the climbing dots.
        QTest::newRow("encoded backslash climbs out") << "https://h.test/dl/..%5C..%5Cevil.exe"
                                                      << "..\\..\\evil.exe"
                                                      << "evil.exe";
        // The path is split before it is decoded, so %2F does not start a new segment. Decoding
        // first would have given "b.exe" as the segment.
        QTest::newRow("encoded slash stays in its segment") << "https://h.test/dl/a%2F..%2Fb.exe"
                                                            << "a/../b.exe"
                                                            << "ab.exe";
        QTest::newRow("only dots") << "https://h.test/dl/..%2F.."
                                   << "../.."
                                   << "";
        // The port is far above 65535, so the URL is invalid. Both functions answer with an empty
        // text.
        QTest::newRow("unparsable") << "https://h.test:99999999/x.exe"
                                    << ""
                                    << "";
        QTest::newRow("three dots") << "https://h.test/dl/..."
                                    << "..."
                                    << "";
        // Windows can take a device name for the device even with an extension, so "nul.exe" would
        // not be an ordinary file there.
        QTest::newRow("device name") << "https://h.test/dl/nul.exe"
                                     << "nul.exe"
                                     << "";
        // The segment is not a device name until the dots and the backslash are removed. The rules
        // must therefore hold for the cleaned name.
        QTest::newRow("cleaned into a device name") << "https://h.test/dl/..%5CCON"
                                                    << "..\\CON"
                                                    << "";
        // Windows drops spaces and dots at the end of a name, so the file on disk would differ
        // from the signed name. The name is refused, not trimmed.
        QTest::newRow("trailing encoded space") << "https://h.test/dl/Setup.exe%20"
                                                << "Setup.exe "
                                                << "";
        // A line break in the name would also split its line in the signed text, which separates
        // its fields by line breaks.
        QTest::newRow("encoded line break") << "https://h.test/dl/Set%0Aup.exe"
                                            << "Set\nup.exe"
                                            << "";
    }
    void fileNameOfUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, segment);
        QFETCH(QString, fileName);
        // Both functions get the same URL, so a failing row shows whether the splitting and
        // decoding went wrong or the cleaning.
        QCOMPARE(installerUrlSegment(url), segment);
        QCOMPARE(installerFileName(url), fileName);
    }

    // The same rules on every platform, so the names refused on Windows are refused here too.
    void installerNameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("setup program") << QStringLiteral("ZorimSetup-1.4.0.exe") << true;
        QTest::newRow("spaces inside") << QStringLiteral("Zorim Setup 1.4.exe") << true;
        // Letters outside ASCII are fine. The rules forbid certain characters and do not list the
        // permitted ones.
        QTest::newRow("Devanagari") << QStringLiteral("सेटअप.exe") << true;
        // A dot is refused at the end of a name but not at its start.
        QTest::newRow("leading dot") << QStringLiteral(".setup.sh") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one dot") << QStringLiteral(".") << false;
        QTest::newRow("two dots") << QStringLiteral("..") << false;
        QTest::newRow("three dots") << QStringLiteral("...") << false;
        QTest::newRow("ends in a dot") << QStringLiteral("setup.exe.") << false;
        QTest::newRow("ends in a space") << QStringLiteral("setup.exe ") << false;
        QTest::newRow("CON") << QStringLiteral("CON") << false;
        QTest::newRow("NUL with an extension") << QStringLiteral("NUL.exe") << false;
        // The part before the first dot decides, whatever its case: "nul.tar.gz" is judged by
        // "nul".
        QTest::newRow("nul in lower case, two extensions") << QStringLiteral("nul.tar.gz") << false;
        QTest::newRow("PRN") << QStringLiteral("prn.exe") << false;
        QTest::newRow("AUX") << QStringLiteral("Aux") << false;
        QTest::newRow("COM1") << QStringLiteral("COM1") << false;
        QTest::newRow("com9 with an extension") << QStringLiteral("com9.exe") << false;
        QTest::newRow("LPT1") << QStringLiteral("LPT1.exe") << false;
        // Windows also reserves COM and LPT followed by the superscript digits one to three.
        QTest::newRow("COM superscript one") << QStringLiteral("COM\u00B9.exe") << false;
        // The space before the dot does not hide the device name: "CON " counts as "CON".
        QTest::newRow("device name, space before the extension")
            << QStringLiteral("CON .exe") << false;
        QTest::newRow("CONIN$") << QStringLiteral("CONIN$.exe") << false;
        // The whole stem has to match, so a name that merely begins with CON passes.
        QTest::newRow("device name inside a longer stem") << QStringLiteral("CONSOLE.exe") << true;
        QTest::newRow("device name after the dot") << QStringLiteral("setup.CON") << true;
        // The reserved ports have a single digit, so COM10 is an ordinary name.
        QTest::newRow("COM10") << QStringLiteral("COM10.exe") << true;
        QTest::newRow("COM without a number") << QStringLiteral("COM.exe") << true;
        QTest::newRow("line break") << QStringLiteral("set\nup.exe") << false;
        QTest::newRow("tab") << QStringLiteral("set\tup.exe") << false;
        // A QString keeps its length and can carry this character, but a system call that reads up
        // to the first NUL would see only "setup".
        QTest::newRow("NUL character")
            << QString(QStringLiteral("setup") + QChar(0) + QStringLiteral(".exe")) << false;
        QTest::newRow("DEL") << QStringLiteral("set\u007Fup.exe") << false;
        QTest::newRow("C1 control") << QStringLiteral("set\u0085up.exe") << false;
        QTest::newRow("slash") << QStringLiteral("a/b.exe") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b.exe") << false;
        // On NTFS the part after the colon names a second stream of x.exe, not a file of its own.
        QTest::newRow("alternate data stream") << QStringLiteral("x.exe:zone") << false;
        // This form means a file in the current folder of drive C, so joining it to the download
        // folder would not keep it there.
        QTest::newRow("drive-relative") << QStringLiteral("C:setup.exe") << false;
        // The extension adds four characters to the limit minus four, which lands exactly on the
        // limit. The next row is one character longer and must fail.
        QTest::newRow("128 characters")
            << QString(QString(kMaxInstallerNameLength - 4, u'a') + QStringLiteral(".exe")) << true;
        QTest::newRow("129 characters")
            << QString(QString(kMaxInstallerNameLength - 3, u'a') + QStringLiteral(".exe"))
            << false;
    }
    void installerNameRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(isAcceptableInstallerName(name), accepted);
    }

    // "bytes" is compared only in valid rows. In the others the 0 is just a filler.
    void strictBase64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("bytes");
        // Eight characters with two "=" decode to the four bytes 00 01 02 03.
        QTest::newRow("padded") << "AAECAw==" << true << 4;
        QTest::newRow("no padding needed") << "AAEC" << true << 3;
        // Empty text is valid and gives no bytes, so whoever needs a key or a signature must check
        // the length as well.
        QTest::newRow("empty") << "" << true << 0;
        // Qt's own decoder accepts this by default. The strict one insists on full groups of four
        // characters.
        QTest::newRow("missing padding") << "AAECAw" << false << 0;
        QTest::newRow("url alphabet") << "-_-_" << false << 0;
        QTest::newRow("space inside") << "AAEC Aw==" << false << 0;
        QTest::newRow("line break") << "AAEC\nAw==" << false << 0;
        // A conversion to Latin-1 would silently replace this letter, so it has to be noticed in
        // the original text.
        QTest::newRow("non-latin") << QStringLiteral("AAEC\u0905") << false << 0;
        // Before "==" only the top two bits of the last character count. "w" is 110000 and "x" is
        // 110001, so a lenient decoder gives the same four bytes for both. Refusing "x" leaves one
        // valid spelling for each value.
        QTest::newRow("stray bits in last char") << "AAECAx==" << false << 0;
    }
    void strictBase64()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, bytes);
        const std::optional<QByteArray> decoded = decodeStrictBase64(text);
        QCOMPARE(decoded.has_value(), valid);
        if (valid) {
            QCOMPARE(decoded->size(), bytes);
        }
    }

    // RFC 8032 section 7.1, tests 1 to 3 and "SHA(abc)": the public key and signature are
    // checked through the verifier's own decoding and key loop.
    void rfc8032Vectors_data()
    {
        // "secret" is the 32-byte seed. Only the check of the table itself uses it, since the
        // verifier never sees it.
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QString>("publicKey");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("signature");
        QTest::newRow("test 1, empty message")
            << QByteArray::fromHex(
                   "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
            << base64OfHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")
            << QByteArray()
            << base64OfHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555f"
                           "b8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
        QTest::newRow("test 2, one byte")
            << QByteArray::fromHex(
                   "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb")
            << base64OfHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")
            << QByteArray::fromHex("72")
            << base64OfHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da08"
                           "5ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
        QTest::newRow("test 3, two bytes")
            << QByteArray::fromHex(
                   "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7")
            << base64OfHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025")
            << QByteArray::fromHex("af82")
            << base64OfHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18"
                           "ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
    }
    void rfc8032Vectors()
    {
        QFETCH(QByteArray, secret);
        QFETCH(QString, publicKey);
        QFETCH(QByteArray, message);
        QFETCH(QString, signature);
        // sodium_init() returns 0 the first time and 1 when it has already run, so both count as
        // success. It has to come before the other libsodium calls.
        QVERIFY(sodium_init() >= 0);

        // The vector's secret really gives its public key, so the table holds no typo.
        QByteArray derived(crypto_sign_PUBLICKEYBYTES, '\0');
        // The function below always writes the secret key too, so it needs room for 64 bytes even
        // though the test does not use them.
        QByteArray full(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(derived.data()),
                                 reinterpret_cast<unsigned char *>(full.data()),
                                 reinterpret_cast<const unsigned char *>(secret.constData()));
        QCOMPARE(QString::fromLatin1(derived.toBase64()), publicKey);

        const Ed25519UpdateVerifier verifier({publicKey});
        QVERIFY(verifier.signatureMatches(message, signature));

        QByteArray changed = message;
        // Adds a zero byte, so the empty message of test 1 becomes one byte long. A verifier that
        // ignored the length or stopped at a NUL would miss the change.
        changed.append('\0');
        QVERIFY(!verifier.signatureMatches(changed, signature));
        QByteArray flipped = QByteArray::fromBase64(signature.toLatin1());
        // Flips a single bit. The result is still 64 bytes and proper base64, so it gets past the
        // decoding and only the signature check can refuse it.
        flipped[10] = char(flipped[10] ^ 0x01);
        QVERIFY(!verifier.signatureMatches(message, QString::fromLatin1(flipped.toBase64())));
    }

    // Each row changes a good offer in one respect. Rows marked "signed" sign it again afterwards,
    // so the signature matches and the refusal must come from another rule. The remaining rows
    // keep or spoil the old signature.
    void tamperedOffers_data()
    {
        QTest::addColumn<std::function<void(UpdateInfo &, const TestSigningKey &)>>("tamper");
        QTest::addColumn<bool>("accepted");
        using Tamper = std::function<void(UpdateInfo &, const TestSigningKey &)>;
        // Taking the lambda as a Tamper converts it to the type of the column. QTest would reject
        // the lambda's own type when it is streamed into the row.
        const auto row = [](const char *name, Tamper tamper, bool accepted) {
            QTest::newRow(name) << tamper << accepted;
        };
        // The control row: if the unchanged offer were refused, the refusals below would prove
        // nothing.
        row(
            "untouched", [](UpdateInfo &, const TestSigningKey &) {}, true);
        row(
            "version changed",
            [](UpdateInfo &o, const TestSigningKey &) { o.version = QStringLiteral("1.4.1"); },
            false);
        row(
            "file name changed",
            [](UpdateInfo &o, const TestSigningKey &) {
                o.url = QStringLiteral("https://downloads.example.test/app/ZorimSetup-1.4.1.exe");
            },
            false);
        // Only the file name is in the signed text, so the host and the folder may change without
        // a new signature.
        row(
            "other folder, same file name",
            [](UpdateInfo &o, const TestSigningKey &) {
                o.url = QStringLiteral("https://mirror.example.test/x/ZorimSetup-1.4.0.exe");
            },
            true);
        row(
            "sha256 changed",
            [](UpdateInfo &o, const TestSigningKey &) {
                // Still 64 hexadecimal characters, so the digest looks well formed and differs
                // only in its value.
                o.sha256 = QString(63, QLatin1Char('a')) + QLatin1Char('b');
            },
            false);
        // Works because the signed text puts the digest in lower case before the comparison.
        row(
            "sha256 case changed only",
            [](UpdateInfo &o, const TestSigningKey &) { o.sha256 = o.sha256->toUpper(); }, true);
        row(
            "size changed", [](UpdateInfo &o, const TestSigningKey &) { o.size += 1; }, false);
        row(
            "signature of 63 bytes",
            [](UpdateInfo &o, const TestSigningKey &) {
                // Encoded afresh, so the text is valid base64 and only the length of 63 bytes is
                // wrong.
                o.signature = QString::fromLatin1(
                    QByteArray::fromBase64(o.signature->toLatin1()).left(63).toBase64());
            },
            false);
        row(
            "signature of 65 bytes",
            [](UpdateInfo &o, const TestSigningKey &) {
                o.signature = QString::fromLatin1(
                    QByteArray(QByteArray::fromBase64(o.signature->toLatin1()) + '\0').toBase64());
            },
            false);
        row(
            "signature not base64",
            [](UpdateInfo &o, const TestSigningKey &) { o.signature = *o.signature + u'!'; },
            false);
        // 64 bytes are 21 groups of three and one byte over, so the text ends in "==". Cutting two
        // characters removes exactly the padding and no data.
        row(
            "signature without padding",
            [](UpdateInfo &o, const TestSigningKey &) { o.signature->chop(2); }, false);
        // The signature covers an empty file name here and does match. The offer is refused
        // because there is no name to save under.
        row(
            "url ending in slash, signed",
            [](UpdateInfo &o, const TestSigningKey &k) {
                o.url = QStringLiteral("https://downloads.example.test/app/");
                o.signature = k.signOffer(o);
            },
            false);
        row(
            "url that leaves the folder only as dots, signed",
            [](UpdateInfo &o, const TestSigningKey &k) {
                o.url = QStringLiteral("https://downloads.example.test/app/..%5C..");
                o.signature = k.signOffer(o);
            },
            false);
        row(
            "device name, signed",
            [](UpdateInfo &o, const TestSigningKey &k) {
                o.url = QStringLiteral("https://downloads.example.test/app/CON.exe");
                o.signature = k.signOffer(o);
            },
            false);
        // An offer that was once genuine keeps its valid signature, so the version must be
        // compared too, or the program could be taken back to an older release.
        row(
            "older version, signed",
            [](UpdateInfo &o, const TestSigningKey &k) {
                o.version = QStringLiteral("1.2.9");
                o.signature = k.signOffer(o);
            },
            false);
        row(
            "running version, signed",
            [](UpdateInfo &o, const TestSigningKey &k) {
                o.version = QStringLiteral("1.3.1");
                o.signature = k.signOffer(o);
            },
            false);
        row(
            "not available",
            [](UpdateInfo &o, const TestSigningKey &) { o.updateAvailable = false; }, false);
        row(
            "no version", [](UpdateInfo &o, const TestSigningKey &) { o.version.reset(); }, false);
        row(
            "no url", [](UpdateInfo &o, const TestSigningKey &) { o.url.reset(); }, false);
        // The digest is present but empty, unlike the rows that reset a field. There would be
        // nothing to check the download against.
        row(
            "empty sha256, signed",
            [](UpdateInfo &o, const TestSigningKey &k) {
                o.sha256 = QString();
                o.signature = k.signOffer(o);
            },
            false);
        row(
            "no signature", [](UpdateInfo &o, const TestSigningKey &) { o.signature.reset(); },
            false);
        // A new TestSigningKey has its own key pair, so this signature is well formed but does not
        // match the key the verifier was given.
        row(
            "signed by another key",
            [](UpdateInfo &o, const TestSigningKey &) {
                o.signature = TestSigningKey().signOffer(o);
            },
            false);
        // Neither field is among the six signed lines, so changing them leaves the signature
        // matching.
        row(
            "mandatory and notes are not signed",
            [](UpdateInfo &o, const TestSigningKey &) {
                o.mandatory = true;
                o.notes = {QStringLiteral("anything")};
            },
            true);
    }
    void tamperedOffers()
    {
        QFETCH(std::function<void(UpdateInfo &, const TestSigningKey &)>, tamper);
        QFETCH(bool, accepted);
        const TestSigningKey key;
        // The offer is a fresh copy for each row, so a change cannot leak into the next one. The
        // verifier knows only the public half of the key that signed it.
        UpdateInfo offer = key.offer();
        tamper(offer, key);
        const Ed25519UpdateVerifier verifier({key.publicBase64()});
        QCOMPARE(verifier.accepts(offer, kRunning), accepted);
    }

    void everyTrustedKeyIsTried()
    {
        const TestSigningKey signer;
        const TestSigningKey other;
        const UpdateInfo offer = signer.offer();
        // With only the wrong key the offer is refused, so the acceptance below must come from the
        // signer's key.
        QVERIFY(!Ed25519UpdateVerifier({other.publicBase64()}).accepts(offer, kRunning));
        // A malformed key and a key of the wrong length are skipped, not fatal.
        const Ed25519UpdateVerifier verifier({QStringLiteral("not base64!"),
                                              QStringLiteral("AAECAw=="), other.publicBase64(),
                                              signer.publicBase64()});
        // The signer's key stands last, so the loop has to get past two unusable keys and one that
        // does not match.
        QVERIFY(verifier.accepts(offer, kRunning));
        // Without keys nothing can match, and the answer is a refusal, not a pass.
        QVERIFY(!Ed25519UpdateVerifier({}).accepts(offer, kRunning));
    }

    // Calls the verifier through its base type, where the answer comes as a task. The second call
    // claims that 1.5.0 is running, so the same good offer is now too old.
    void verifyAnswersThroughTheInterface()
    {
        const TestSigningKey key;
        Ed25519UpdateVerifier verifier({key.publicBase64()});
        UpdateVerifier &asInterface = verifier;
        QVERIFY(zp::test::finish(asInterface.verify(key.offer(), kRunning)));
        QVERIFY(!zp::test::finish(asInterface.verify(key.offer(), QStringLiteral("1.5.0"))));
    }
};

// The tasks awaited above need an event loop but no window, so a main function without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "test_update_signature.moc"
