// How far a hostile or broken server can stretch one request: every download is held to a size,
// every request to a deadline that no trickle of bytes restarts, and a compressed answer to the
// answer cap once inflated.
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

    // 1 MB on the wire that inflates to 1 GiB is refused once the inflated answer passes the cap;
    // the clock stands still, so it is not a time-out that ends it.
    void gzipBombIsRefusedAtTheCap()
    {
        server().script("GET", QStringLiteral("/me/attempts"), dev::Response::gzipBomb(1LL << 30));
        FakeClock clock;
        Fixture f(server().url(), clock);
        f.token = QStringLiteral("tok");
        auto out = start(f.client.attempts(3));
        QTRY_VERIFY_WITH_TIMEOUT(out->done, 1000);
        const ApiException e = out->errorAs<ApiException>();
        QCOMPARE(e.message(), generic());
        QCOMPARE(e.statusCode(), std::nullopt);
        QTRY_COMPARE(server().openConnections(), 0);
    }

    // A compressed answer within the cap is inflated and read as any other.
    void compressedAnswerIsRead()
    {
        dev::Response small = dev::Response::gzipBomb(4096);
        server().script("GET", kAssetPath, small);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("zeros.bin"));
        Fixture f(server().url());
        auto out = start(f.client.downloadAsset(3, 9, target, {}, 4096));
        QTRY_VERIFY(out->done);
        QVERIFY(out->value);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray(4096, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestApiBounds)
#include "test_api_bounds.moc"
