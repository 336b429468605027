// How far a hostile or broken server can stretch one request: every download is held to a size,
// every request to a deadline that no trickle of bytes restarts, and a compressed answer to its
// cap once inflated, in memory that stays flat.
#include "api_suite.h"
#include "data/api_client.h"
#include "dev_server.h"
#include "fake_clock.h"
#include "idle.h"
#include "task_outcome.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace zp;

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using namespace zp::test;

using Fixture = ClientFixture;

namespace {

const QString kAssetPath = QStringLiteral("/sets/{setId}/assets/{assetId}");
// An asset whose record has no "size_bytes" at all; an installer offered without a size.
constexpr qint64 kNoSize = std::numeric_limits<qint64>::min();
const QString kInstallerPath = QStringLiteral("/files/setup.exe");

QString slow()
{
    return QString::fromUtf8(api_failure::kTooSlow);
}

QString generic()
{
    return QString::fromUtf8(api_failure::kGeneric);
}

// A figure of this process's /proc status ("VmHWM", "VmRSS") in MB; -1 when unreadable.
double statusMb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak resident set again from the current one, and gives it.
double startPeakMb()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusMb("VmHWM");
}

} // namespace

class TestApiBounds : public ApiSuite {
    Q_OBJECT

    // Starts the named call; a download goes to target.
    std::shared_ptr<zp::test::Outcome<>> call(Fixture &f, const QString &kind,
                                              const QString &target, qint64 size)
    {
        if (kind == u"asset")
            return start(f.client.downloadAsset(
                3, 9, target, {}, size == kNoSize ? std::nullopt : std::optional(size)));
        if (kind == u"installer")
            return start(f.client.downloadInstaller(server().url().toString() + kInstallerPath,
                                                    size == kNoSize ? 0 : size, target));
        return start(f.client.fetchIgnored(
            ApiClient::Request::call("GET", QStringLiteral("/me/dashboard"))));
    }

private Q_SLOTS:
    // A download that would run for ever stops at its size: the asset's or the offer's when
    // given, the client's maximum otherwise. A size of 0 or less is not given. A starter file
    // that ends short of its size is no file. The clock stands still, so no time-out ends them,
    // and nothing is left on disk.
    void downloadsStopAtTheirSize_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<qint64>("sentBytes"); // of a body with a length
        QTest::addColumn<qint64>("sizeBytes"); // kNoSize: none in the record
        QTest::addColumn<bool>("ok");

        const qint64 size = 300000;
        const qint64 cap = 1 << 20; // the maximum, lowered for the suite
        QTest::newRow("endless asset, its size given")
            << u"asset"_s << true << qint64(0) << size << false;
        QTest::newRow("endless asset without a size: the maximum")
            << u"asset"_s << true << qint64(0) << kNoSize << false;
        QTest::newRow("endless asset whose size says 0: the maximum")
            << u"asset"_s << true << qint64(0) << qint64(0) << false;
        QTest::newRow("endless installer without a size: the maximum")
            << u"installer"_s << true << qint64(0) << kNoSize << false;
        QTest::newRow("asset one byte past its size")
            << u"asset"_s << false << size + 1 << size << false;
        QTest::newRow("asset of exactly its size") << u"asset"_s << false << size << size << true;
        QTest::newRow("asset one byte short of its size")
            << u"asset"_s << false << size - 1 << size << false;
        QTest::newRow("empty asset, its size given")
            << u"asset"_s << false << qint64(0) << size << false;
        QTest::newRow("asset without a size, under the maximum")
            << u"asset"_s << false << cap << kNoSize << true;
        QTest::newRow("asset whose size says 0: not given")
            << u"asset"_s << false << size << qint64(0) << true;
        QTest::newRow("asset whose size is below 0: not given")
            << u"asset"_s << false << size << qint64(-1) << true;
        QTest::newRow("asset without a size, past the maximum")
            << u"asset"_s << false << cap + 1 << kNoSize << false;
        QTest::newRow("asset whose size says 0, past the maximum")
            << u"asset"_s << false << cap + 1 << qint64(0) << false;
    }

    void downloadsStopAtTheirSize()
    {
        QFETCH(QString, kind);
        QFETCH(bool, endless);
        QFETCH(qint64, sentBytes);
        QFETCH(qint64, sizeBytes);
        QFETCH(bool, ok);
        dev::Response r = scripted(200, QByteArray(sentBytes, 'A'), "application/octet-stream");
        r.endless = endless;
        server().script("GET", kind == u"asset" ? kAssetPath : kInstallerPath, r);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("file.bin"));
        FakeClock clock;
        Fixture f(server().url(), clock);
        f.client.setMaxDownloadBytes(1 << 20);
        auto out = call(f, kind, target, sizeBytes);
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        if (ok) {
            QVERIFY(out->value);
            QCOMPARE(QFileInfo(target).size(), sentBytes);
            return;
        }
        QCOMPARE(out->errorAs<ApiException>().message(), generic());
        QVERIFY(!QFile::exists(target));
        // A stream too long to end on its own is cut off.
        if (endless)
            QTRY_COMPARE(server().openConnections(), 0);
    }

    // Two bytes at a time keep the idle time-out from ever ending an answer; the deadline of the
    // whole request ends it all the same, to the millisecond, with the time-out's text.
    void tricklesEndAtTheirDeadline_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("idleSeconds");
        QTest::addColumn<int>("deadlineSeconds");
        QTest::newRow("JSON answer") << u"json"_s << 30 << 120;
        QTest::newRow("starter file") << u"asset"_s << 120 << 1800;
        QTest::newRow("installer") << u"installer"_s << 600 << 7200;
    }

    void tricklesEndAtTheirDeadline()
    {
        QFETCH(QString, kind);
        QFETCH(int, idleSeconds);
        QFETCH(int, deadlineSeconds);
        dev::Response r = scripted(200, QByteArray(4 << 20, ' '), "application/octet-stream");
        r.chunkBytes = 2;
        r.chunkInterval = 5ms;
        server().script("GET",
                        kind == u"asset"       ? kAssetPath
                        : kind == u"installer" ? kInstallerPath
                                               : QStringLiteral("/me/dashboard"),
                        r);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("file.bin"));
        FakeClock clock;
        Fixture f(server().url(), clock);
        auto out = call(f, kind, target, kNoSize);
        QTRY_COMPARE(f.client.findChildren<QNetworkReply *>().size(), 1);
        QNetworkReply *reply = f.client.findChildren<QNetworkReply *>().constFirst();
        QSignalSpy bytes(reply, &QNetworkReply::downloadProgress);
        QVERIFY(bytes.wait(5000));

        // Just short of the idle time each time, with bytes in between.
        const auto step = std::chrono::seconds(idleSeconds - 5);
        std::chrono::milliseconds passed{0};
        while (passed + step < std::chrono::seconds(deadlineSeconds)) {
            bytes.clear();
            clock.advance(step);
            passed += step;
            QVERIFY(bytes.wait(5000));
            QVERIFY(!out->done);
        }
        clock.advance(std::chrono::seconds(deadlineSeconds) - passed - 1ms);
        QVERIFY(zp::test::runUntilIdle());
        QVERIFY(!out->done);
        clock.advance(1ms);
        QTRY_VERIFY(out->done);
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.message(), slow());
        QCOMPARE(e.statusCode(), std::nullopt);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

    // A compressed answer is inflated piece by piece under the cap that holds for it: a bomb in
    // any encoding fails at once, a JSON answer past the answer cap and a download past its
    // size or far past what its wire bytes could honestly hold. Brotli and Zstandard are never
    // asked for, so they are refused before their first byte is inflated. The clock stands
    // still, so it is not a time-out that ends them.
    void compressedBombsFailAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<qint64>("inflatedBytes");
        for (const char *encoding : {"gzip", "deflate", "br", "zstd"}) {
            // Brotli's encoder takes its time over gigabytes; a quarter of one is bomb enough.
            const qint64 bytes = QByteArray(encoding) == "br" ? (256LL << 20) : (4LL << 30);
            for (const char *kind : {"json", "asset", "installer"}) {
                QTest::addRow("%s %s", encoding, kind)
                    << QString::fromLatin1(kind) << QByteArray(encoding) << bytes;
            }
        }
    }

    void compressedBombsFailAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, encoding);
        QFETCH(qint64, inflatedBytes);
        server().script("GET",
                        kind == u"asset"       ? kAssetPath
                        : kind == u"installer" ? kInstallerPath
                                               : QStringLiteral("/me/dashboard"),
                        dev::Response::bomb(encoding, inflatedBytes));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("file.bin"));
        FakeClock clock;
        Fixture f(server().url(), clock);
        f.token = QStringLiteral("tok");
        auto out = call(f, kind, target, 0);
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 5000);
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.message(), generic());
        QCOMPARE(e.statusCode(), std::nullopt);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        // A stream that inflates is cut off in the middle.
        if (encoding == "gzip" || encoding == "deflate")
            QTRY_COMPARE(server().openConnections(), 0);
        // The client asks only for what it inflates itself.
        QCOMPARE(server().log().constLast().header("Accept-Encoding"), QByteArray("gzip, deflate"));
    }

    // What a bomb costs in memory, read from the process itself: a 4 GiB answer stays within
    // 64 MB of where it started, as a JSON answer and as a download.
    void compressedBombsKeepMemoryFlat_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("encoding");
        for (const char *encoding : {"gzip", "zstd"}) {
            for (const char *kind : {"json", "asset"}) {
                QTest::addRow("%s %s", encoding, kind)
                    << QString::fromLatin1(kind) << QByteArray(encoding);
            }
        }
    }

    void compressedBombsKeepMemoryFlat()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, encoding);
        server().script("GET", kind == u"asset" ? kAssetPath : QStringLiteral("/me/dashboard"),
                        dev::Response::bomb(encoding, 4LL << 30));
        QTemporaryDir dir;
        Fixture f(server().url());
        f.token = QStringLiteral("tok");
        const double start = startPeakMb();
        QVERIFY(start > 0);
        auto out = call(f, kind, dir.filePath(QStringLiteral("file.bin")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 20000);
        QCOMPARE(out->errorAs<ApiException>().message(), generic());
        const double grown = statusMb("VmHWM") - start;
        QVERIFY2(grown < 64, qPrintable(QStringLiteral("peak %1 MB above the start").arg(grown)));
    }

    // A compressed answer within its cap is inflated and read as any other, in either encoding
    // the client asks for; one cut short of its stream's end is no answer.
    void compressedAnswersAreRead_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<bool>("ok");
        QTest::newRow("gzip") << QByteArray("gzip") << false << true;
        QTest::newRow("deflate") << QByteArray("deflate") << false << true;
        QTest::newRow("gzip in capitals") << QByteArray("GZIP") << false << true;
        QTest::newRow("gzip cut short") << QByteArray("gzip") << true << false;
        QTest::newRow("brotli, never asked for") << QByteArray("br") << false << false;
        QTest::newRow("zstd, never asked for") << QByteArray("zstd") << false << false;
        QTest::newRow("an unknown encoding") << QByteArray("lzma") << false << false;
    }

    void compressedAnswersAreRead()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(bool, cutShort);
        QFETCH(bool, ok);
        QByteArray plain;
        for (int i = 0; i < 5000; ++i)
            plain += "row " + QByteArray::number(i) + '\n';
        dev::Response r =
            dev::Response::encoded(encoding.toLower(), plain, "application/octet-stream");
        r.headers = {{"Content-Encoding", encoding}};
        if (cutShort)
            r.body.chop(12);
        server().script("GET", kAssetPath, r);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("rows.txt"));
        Fixture f(server().url());
        auto out = start(f.client.downloadAsset(3, 9, target, {}, plain.size()));
        QTRY_VERIFY(out->done);
        if (!ok) {
            QCOMPARE(out->errorAs<ApiException>().message(), generic());
            QVERIFY(!QFile::exists(target));
            return;
        }
        QVERIFY(out->value);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), plain);
    }
};

QTEST_GUILESS_MAIN(TestApiBounds)
#include "test_api_bounds.moc"
