// The whole self-update path against the development backend: the signed feed, the download with
// progress, the digest check and a real detached start of the test installer.
#include "data/api_client.h"
#include "data/api_failure.h"
#include "data/providers.h"
#include "features/update/update_controller.h"
#include "features/update/update_installer.h"
#include "features/update/update_signature.h"
#include "state/container.h"

#include "api_fixture.h"
#include "fake_clock.h"
#include "task_outcome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zp;

using namespace std::chrono_literals;

// Apart from the key test and the container test at the end, each test builds its own Rig. No
// state, log entry or downloaded file carries over from one test to the next.
class TestUpdateInstall final : public QObject {
    Q_OBJECT

    struct Rig {
        // The order of these members matters. They are built from top to bottom, so the server has
        // a URL before the client asks for it, and they are destroyed in reverse, so the container
        // goes before the client, the clock and the server it was given.
        zp::test::ApiBackend backend;
        zp::test::FakeClock clock;
        QTemporaryDir folder;
        // Counts the installer's requests to quit. The callback only adds one here, so a
        // successful install does not end the test process.
        int quits = 0;
        // Breaks a circle: the client needs this function, the function needs the container, and
        // the container needs the client. The client's lambda captures the Rig and looks the
        // member up at call time, so filling it in the constructor body is early enough. Because
        // of that captured pointer, a Rig must stay where it was built.
        std::function<void(const OutdatedApp &)> onOutdated;
        std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>(
            zp::test::configFor(backend.server.url()), [] { return std::optional<QString>(); },
            [] {}, [this](const OutdatedApp &app) { onOutdated(app); }, clock);
        std::shared_ptr<LinuxUpdateInstaller> installer = std::make_shared<LinuxUpdateInstaller>(
            folder.path(), systemProcessLauncher(), [this] { ++quits; });
        // The clock is passed as a bare address, so it must outlive the container. The tests call
        // check() themselves, and the request counts below rely on no other check reaching the
        // feed.
        zp::Container container{{apiClientProvider.overrideWithValue(client),
                                 updateInstallerProvider.overrideWithValue(installer),
                                 clockProvider.overrideWithValue(&clock),
                                 updatesEnabledProvider.overrideWithValue(false)}};

        // The client's 426 function, as start-up wires it.
        Rig() : onOutdated(nullptr) { onOutdated = updateOutdatedHook(container); }
        UpdateController &controller() { return container.read(updateProvider.notifier()); }
        UpdateState state() { return container.read(updateProvider); }
        template <class T> bool finish(QCoro::Task<T> task)
        {
            return zp::test::succeeds(std::move(task), 10000);
        }
        // The name has to equal the last part of the URL the backend offers, since the download is
        // looked for under it. The test installer writes its arguments beside it, with ".args"
        // added.
        QString installerPath() const
        {
            return QDir(folder.path()).filePath(QStringLiteral("ZorimPelvarSetup-1.4.0.sh"));
        }
    };

private Q_SLOTS:
    // Turns any logged warning into a failure. QTest forgets the pattern after each test function,
    // so it is set again before every one.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Builds without APP_UPDATE_KEYS trust the development key the backend signs with.
    void buildTrustsEd25519Keys()
    {
        const QStringList keys = trustedUpdateKeys();
        QVERIFY(!keys.isEmpty());
        for (const QString &key : keys) {
            // 32 bytes need 44 base64 characters: ten full groups carry 30 bytes in 40 characters,
            // and the last two bytes take three characters and one "=".
            QCOMPARE(key.size(), 44);
            const std::optional<QByteArray> raw = decodeStrictBase64(key);
            QVERIFY(raw);
            // The text length alone is not enough, since 44 characters can also hold 31 or 33
            // bytes, depending on the padding.
            QCOMPARE(raw->size(), 32);
        }
    }

    // Walks the controller through three answers: no offer, a newer version, and the version
    // already running. The last one must also take the shown offer away again.
    void feedOffersASignedUpdateOnlyToOlderClients()
    {
        Rig rig;
        QVERIFY(rig.finish(rig.controller().check()));
        QVERIFY(std::holds_alternative<UpdateIdle>(rig.state()));

        rig.backend.store.updateOffered = true;
        QVERIFY(rig.finish(rig.controller().check()));
        // Kept in a local variable because state() returns a copy, and get_if gives a pointer into
        // it. A pointer into the temporary would dangle on the next line.
        const UpdateState state = rig.state();
        const auto *shown = std::get_if<UpdateAvailable>(&state);
        QVERIFY(shown);
        QCOMPARE(shown->offer.version, QStringLiteral("1.4.0"));
        QVERIFY(!shown->offer.mandatory);
        QCOMPARE(shown->offer.notes, rig.backend.store.updateNotes);

        const auto asked = rig.backend.server.log("GET", QStringLiteral("/app/update"));
        // One request for each check() so far, so neither call was skipped or sent twice.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last().query.queryItemValue(QStringLiteral("version")),
                 QStringLiteral("1.3.1"));
        QCOMPARE(asked.last().query.queryItemValue(QStringLiteral("platform")),
                 QStringLiteral("windows"));

        // Offers exactly the version the client reported above. Equal is not newer, so the state
        // falls back to idle.
        rig.backend.store.updateVersion = QStringLiteral("1.3.1");
        QVERIFY(rig.finish(rig.controller().check()));
        QVERIFY(std::holds_alternative<UpdateIdle>(rig.state()));
    }

    void installRunsTheDownloadedInstaller()
    {
        Rig rig;
        rig.backend.store.updateOffered = true;
        QVERIFY(rig.finish(rig.controller().check()));
        // Copied before install(), because the state then moves on and no longer holds
        // UpdateAvailable.
        const UpdateInfo offer = std::get<UpdateAvailable>(rig.state()).offer;

        QList<double> shares;
        // Collects the progress of each downloading state in order. It has to listen before
        // install() starts, or the first report of 0.0 would be missed.
        rig.container.listen(updateProvider, this, [&](const UpdateState &, const UpdateState &s) {
            if (const auto *d = std::get_if<UpdateDownloading>(&s)) {
                shares << d->progress;
            }
        });
        QVERIFY(rig.finish(rig.controller().install()));

        // Compares the whole state, so the offer must also come through the download unchanged.
        QCOMPARE(rig.state(), UpdateState(UpdateInstalling{offer}));
        QVERIFY(!shares.isEmpty());
        QCOMPARE(shares.first(), 0.0);
        QCOMPARE(shares.last(), 1.0);
        QCOMPARE(rig.quits, 1);
        // The installer really ran, detached, with the five switches.
        QFile args(rig.installerPath() + QStringLiteral(".args"));
        // install() does not wait for the detached process, so the file it writes may appear
        // later.
        QTRY_VERIFY_WITH_TIMEOUT(args.exists(), 10000);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()),
                 QStringLiteral("/SILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n"
                                "/RELAUNCH=1\n"));
        const auto fetched = rig.backend.server.log(
            "GET", QStringLiteral("/app/update/installer/ZorimPelvarSetup-1.4.0.sh"));
        // The log shows a single fetch: the file that was checked is the file that was started.
        QCOMPARE(fetched.size(), 1);
    }

    void progressGrowsWhileTheBodyArrives()
    {
        Rig rig;
        rig.backend.store.updateOffered = true;
        QVERIFY(rig.finish(rig.controller().check()));
        // The same installer, sent a few bytes at a time.
        dev::Response slow =
            dev::Response::raw(200, testInstallerBytes(rig), "application/octet-stream");
        // The small pieces and the pause between them spread the body over several progress
        // reports. A body sent at once could go straight from 0 to 1.
        slow.chunkBytes = 16;
        slow.chunkInterval = 30ms; // the network layer reports progress at most every 20 ms
        // Replaces the route for any installer name. The real bytes have been fetched by now.
        // Scripting the route earlier would have caught that fetch too.
        rig.backend.server.script("GET", QStringLiteral("/app/update/installer/{name}"), slow);
        QList<double> shares;
        rig.container.listen(updateProvider, this, [&](const UpdateState &, const UpdateState &s) {
            if (const auto *d = std::get_if<UpdateDownloading>(&s)) {
                shares << d->progress;
            }
        });
        QVERIFY(rig.finish(rig.controller().install()));
        QVERIFY(std::holds_alternative<UpdateInstalling>(rig.state()));
        QVERIFY2(shares.size() >= 3, qPrintable(QString::number(shares.size())));
        // Equal neighbours are allowed here, so the next check asks for a value strictly between 0
        // and 1. Without it a run such as 0, 0, 1 would pass.
        QVERIFY(std::is_sorted(shares.begin(), shares.end()));
        QVERIFY(std::any_of(shares.begin(), shares.end(), [](double s) { return s > 0 && s < 1; }));
        // The installer runs detached and writes into the folder last: the folder may go only
        // once it has.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rig.installerPath() + QStringLiteral(".args")),
                                 10000);
    }

    void damagedDownloadIsDeleted()
    {
        Rig rig;
        rig.backend.store.updateOffered = true;
        QVERIFY(rig.finish(rig.controller().check()));
        const UpdateInfo offer = std::get<UpdateAvailable>(rig.state()).offer;
        // Answers with status 200, so the transfer itself succeeds and only the comparison with
        // the signed offer can reject the body.
        rig.backend.server.script("GET", QStringLiteral("/app/update/installer/{name}"),
                                  dev::Response::raw(200, "#!/bin/sh\necho spoiled\n"));
        QVERIFY(rig.finish(rig.controller().install()));
        QCOMPARE(rig.state(), UpdateState(UpdateFailed{offer, UpdateController::kDamaged}));
        QVERIFY(!QFile::exists(rig.installerPath()));
        // The program must keep running when there is no good installer to hand over to.
        QCOMPARE(rig.quits, 0);
    }

    void failedDownloadShowsTheClientsMessage()
    {
        Rig rig;
        rig.backend.store.updateOffered = true;
        QVERIFY(rig.finish(rig.controller().check()));
        const UpdateInfo offer = std::get<UpdateAvailable>(rig.state()).offer;
        rig.backend.server.script("GET", QStringLiteral("/app/update/installer/{name}"),
                                  dev::Response::error(404, QStringLiteral("Not Found")));
        QVERIFY(rig.finish(rig.controller().install()));
        const UpdateState state = rig.state();
        const auto *failed = std::get_if<UpdateFailed>(&state);
        QVERIFY(failed);
        QVERIFY(!failed->message.isEmpty());
        // A failed download and a failed installer start are reported differently. The text must
        // come from the client's own failure, not from the message for a start that went wrong.
        QVERIFY(!failed->message.startsWith(UpdateController::kInstallFailed));
        QVERIFY(!QFile::exists(rig.installerPath()));
    }

    void a426MakesTheShownOfferMandatory()
    {
        Rig rig;
        rig.backend.store.updateOffered = true;
        QVERIFY(rig.finish(rig.controller().check()));
        // The body names only a version and has no URL, so a URL in the final state must come from
        // a full offer.
        rig.backend.server.script(
            "GET", QStringLiteral("/dashboard"),
            dev::Response::json(426, Json{{"detail", {{"latest_version", "1.4.0"}}}}));
        ApiClient::Request request;
        request.path = QStringLiteral("/dashboard");
        auto fetched = zp::test::start(rig.client->fetchJson(std::move(request)));
        QTRY_VERIFY(fetched->done);
        // The caller still gets its exception. The outdated hook works beside the failed request
        // and does not replace it.
        QVERIFY(fetched->failedWith<ApiException>());
        // Waits again, since the state may change after the request has ended.
        QTRY_VERIFY(holdsMandatoryOffer(rig.state()) &&
                    std::get<UpdateAvailable>(rig.state()).offer.url.has_value());
        QCOMPARE(std::get<UpdateAvailable>(rig.state()).offer.version, QStringLiteral("1.4.0"));
    }

    // The controller only borrows the program's client: a call held by the backend ends,
    // cancelled, when the container that owns the client goes, and leaves no file behind.
    void callInFlightEndsWithTheContainer_data()
    {
        // The rows choose the call that is cut off: false holds the feed request of check(), true
        // holds the file request of install().
        QTest::addColumn<bool>("download");
        QTest::newRow("offer") << false;
        QTest::newRow("installer download") << true;
    }
    void callInFlightEndsWithTheContainer()
    {
        QFETCH(bool, download);
        // Declared before the backend, so the folder is still there while the installer and its
        // container are taken down.
        QTemporaryDir folder;
        zp::test::ApiBackend backend(
            {.overrides = {
                 updatesEnabledProvider.overrideWithValue(false),
                 updateInstallerProvider.overrideWithValue(std::make_shared<LinuxUpdateInstaller>(
                     folder.path(), systemProcessLauncher(), [] {})),
             }});
        const QString target =
            QDir(folder.path()).filePath(QStringLiteral("ZorimPelvarSetup-1.4.0.sh"));
        UpdateController &controller = backend.c().read(updateProvider.notifier());
        // install() needs a shown offer, so the download row runs a normal check first, before any
        // route is held.
        if (download) {
            backend.store.updateOffered = true;
            QVERIFY(zp::test::succeeds(controller.check(), 10000));
            QVERIFY(std::holds_alternative<UpdateAvailable>(backend.c().read(updateProvider)));
        }
        const QString path = download
                                 ? QStringLiteral("/app/update/installer/ZorimPelvarSetup-1.4.0.sh")
                                 : QStringLiteral("/app/update");
        dev::Response held = dev::Response::json(Json{{"update_available", false}});
        held.holdTag = QStringLiteral("held");
        backend.server.script("GET", path, held);

        // A weak pointer, so that the test does not keep the client alive itself.
        const std::weak_ptr<ApiClient> client = backend.c().read(apiClientProvider);
        auto ended = zp::test::start(download ? controller.install() : controller.check());
        // Waits until the server really holds the request. Otherwise the container could go before
        // anything was sent, and nothing would be cancelled in flight.
        QTRY_COMPARE_WITH_TIMEOUT(backend.server.heldCount(QStringLiteral("held")), 1, 10000);

        backend.container.reset();
        // Expired at once means that the running task held no share of the client. The controller
        // reference above is dead from here on as well.
        QVERIFY(client.expired());
        QTRY_VERIFY(ended->done);
        QVERIFY(!ended->failed()); // the controller's own task takes the cancellation quietly
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    }

private:
    // Goes through the client directly, so the controller's state does not change. The fetch does
    // add an entry to the server's log, which matters to a test that counts downloads. The bytes
    // are read into memory before the temporary folder is removed.
    static QByteArray testInstallerBytes(Rig &rig)
    {
        // The bytes the feed signed: fetch them once through the route itself.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("probe"));
        ApiClient::Request request;
        request.path = QStringLiteral("/app/update/installer/ZorimPelvarSetup-1.4.0.sh");
        zp::test::finish(rig.client->download(request, path, {}));
        QFile file(path);
        (void)file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

// Runs under a QCoreApplication: the tasks and the local server get an event loop, and no display
// is needed.
QTEST_GUILESS_MAIN(TestUpdateInstall)
#include "test_update_install.moc"
