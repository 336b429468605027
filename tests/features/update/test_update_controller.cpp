/*
 * Drives the update controller through checks, dismissals, installs and the outdated-app signal,
 * and compares the whole state after each. Offers start as signed data in the rig, reach the
 * controller through a real check against the scripted feed, and end in a real installer whose
 * launches and quits are only recorded. Tests hold and release the feed's answers to fix the order
 * in which overlapping checks and downloads end. Most rigs turn scheduled updates off, so that the
 * requests counted are those the test itself caused.
 */
#include "api_fixture.h"
#include "data/api_failure.h"
#include "data/providers.h"
#include "features/update/update_controller.h"
#include "features/update/update_installer.h"
#include "features/update/update_signature.h"
#include "idle.h"
#include "state/container.h"
#include "update_fakes.h"
#include "update_test_keys.h"

#include "fake_clock.h"
#include "task_outcome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zp;

using namespace zp::test;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(UpdateState)

// Readable states in failure messages.
char *toString(const UpdateState &state)
{
    // Indexed by the variant's position, so the names must stand in the order of UpdateState's
    // alternatives, and a new alternative needs a name here.
    static const char *const names[] = {"idle", "available", "downloading", "installing", "failed"};
    QString text = QString::fromLatin1(names[state.index()]);
    // A state without an offer prints its name alone. With one, a mandatory 1.4.0 reads "available
    // 1.4.0 mandatory", and a missing version prints as "-".
    if (const auto offer = offerOf(state)) {
        text += QStringLiteral(" %1%2").arg(offer->version.value_or(QStringLiteral("-")),
                                            offer->mandatory ? QStringLiteral(" mandatory")
                                                             : QString());
    }
    if (const auto *a = std::get_if<UpdateAvailable>(&state); a && a->dismissed) {
        text += QStringLiteral(" dismissed");
    }
    if (const auto *d = std::get_if<UpdateDownloading>(&state)) {
        text += QStringLiteral(" %1").arg(d->progress);
    }
    if (const auto *f = std::get_if<UpdateFailed>(&state)) {
        text += QStringLiteral(" \"%1\"").arg(f->message);
    }
    // Qt Test frees the text with delete[], so it must be allocated by qstrdup() and not point
    // into `text`.
    return qstrdup(text.toUtf8().constData());
}

namespace {

// toHex() writes lower case, which is why installDownloadsChecksAndLaunches can test the
// comparison by raising the offer's digest to upper case.
QString hexSha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// One controller with its seams: the development backend as a scripted feed, the real verifier
// with a test key, the real installer (into a temporary folder) with a recording launcher, and a
// fake clock.
struct Rig {
    // The initialisers run in the order the members are declared, not in the order written here.
    // The quit callback only counts, so a successful install does not end the test program.
    explicit Rig(bool enabled = true)
        : verifier(std::make_shared<SwitchableVerifier>(QStringList{key.publicBase64()})),
          installer(
              std::make_shared<LinuxUpdateInstaller>(folder.path(), launcher, [this] { ++quits; })),
          container({apiClientProvider.overrideWithValue(feed.client(clock)),
                     updateVerifierProvider.overrideWithValue(verifier),
                     updateInstallerProvider.overrideWithValue(installer),
                     clockProvider.overrideWithValue(&clock),
                     updatesEnabledProvider.overrideWithValue(enabled)})
    {}

    // Returned by value: a test can keep one state and compare it with a later one.
    UpdateState state() { return container.read(updateProvider); }
    UpdateController &controller() { return container.read(updateProvider.notifier()); }
    // Runs a task of the controller to its end.
    template <class T> void finish(QCoro::Task<T> task)
    {
        // QVERIFY returns from the function it stands in, so this has to be void, and a failure
        // here is recorded while the calling test goes on to its next line.
        QVERIFY(zp::test::succeeds(std::move(task), 5000));
    }
    // An offer signed by the test key whose installer is `bytes`.
    UpdateInfo offerFor(const QByteArray &bytes, bool mandatory = false,
                        const QString &version = QStringLiteral("1.4.0"))
    {
        // Size and digest both come from `bytes`, so the offer matches what the feed serves until
        // a test changes one of them.
        UpdateInfo offer =
            key.offer(version, feed.installerUrl(QStringLiteral("ZorimSetup-%1.exe").arg(version)),
                      hexSha256(bytes), bytes.size());
        offer.mandatory = mandatory;
        // The feed serves the bytes of the latest offerFor() call. A test that wants a download to
        // differ from its offer must change `installerBytes` after this.
        feed.installerBytes = bytes;
        return offer;
    }
    // Puts the controller into UpdateAvailable with the offer, through a real check.
    void show(const UpdateInfo &offer)
    {
        // Adds one to the feed's count of checks and one to the verifier's calls, which later
        // counts in a test must allow for.
        feed.answer(offer);
        finish(controller().check());
    }
    // Counts requests at the client, so a check shows here as soon as it is sent, while
    // `feed.checks()` rises only when the backend has received it and has to be waited for.
    [[nodiscard]] int checksUnderWay()
    {
        return callsUnderWay(*container.read(apiClientProvider), FeedBackend::kCheckPath);
    }
    [[nodiscard]] int
    downloadsUnderWay(const QString &name = QStringLiteral("ZorimSetup-1.4.0.exe"))
    {
        return callsUnderWay(*container.read(apiClientProvider),
                             QStringLiteral("/downloads/") + name);
    }
    // Fits only offers of version 1.4.0, the default of offerFor(); the name is the last part of
    // the offer's URL.
    [[nodiscard]] QString installerPath() const
    {
        return QDir(folder.path()).filePath(QStringLiteral("ZorimSetup-1.4.0.exe"));
    }

    // The order matters. The key, folder, launcher, clock and feed come before the verifier,
    // installer and container built from them, and the container, declared last, is destroyed
    // first, while the clock it points to still exists.
    TestSigningKey key;
    QTemporaryDir folder;
    FakeClock clock;
    RecordingLauncher launcher;
    int quits = 0;
    FeedBackend feed;
    std::shared_ptr<SwitchableVerifier> verifier;
    std::shared_ptr<LinuxUpdateInstaller> installer;
    zp::Container container;
};

// An UpdateInfo left at its defaults is the feed's way of saying that nothing is offered; a check
// that gets it ends in idle.
UpdateInfo unavailable()
{
    return UpdateInfo{};
}

} // namespace

// Each test, and each data row, builds its own Rig, so no state, file or count passes from one to
// the next.
class TestUpdateController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test drops this setting when a test function ends, so it is made in init(), which runs
    // before each one. The controller's refusals are logged at debug level and do not trip it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void checksAtStartAndEverySixHours()
    {
        Rig rig;
        QVERIFY(std::holds_alternative<UpdateIdle>(rig.state()));
        // Scheduled, not run inside the first read.
        QCOMPARE(rig.checksUnderWay(), 0);
        QCOMPARE(rig.feed.checks(), 0);
        QTRY_COMPARE(rig.feed.checks(), 1);
        QTRY_COMPARE(rig.checksUnderWay(), 0);
        // Six hours are 21600 seconds. One millisecond short of that nothing is sent; the last
        // millisecond sends the check. The wait for the earlier call to end comes first, or that
        // call would be counted as the new one.
        rig.clock.advance(std::chrono::seconds(21600) - 1ms);
        QCOMPARE(rig.checksUnderWay(), 0);
        QCOMPARE(rig.feed.checks(), 1);
        rig.clock.advance(1ms);
        QCOMPARE(rig.checksUnderWay(), 1);
        QTRY_COMPARE(rig.feed.checks(), 2);
        QTRY_COMPARE(rig.checksUnderWay(), 0);
        // A full period again after the second check, to show that the timer repeats and does not
        // fire just once.
        rig.clock.advance(std::chrono::seconds(21600));
        QCOMPARE(rig.checksUnderWay(), 1);
        QTRY_COMPARE(rig.feed.checks(), 3);
    }

    void disabledNeverChecks()
    {
        Rig rig(false);
        QVERIFY(std::holds_alternative<UpdateIdle>(rig.state()));
        QCOMPARE(rig.clock.activeTimers(), 0);
        // Four periods' worth of time, and then the event loop runs until idle, so a check that
        // was merely queued would show up in the counts.
        rig.clock.advance(std::chrono::hours(24));
        QVERIFY(zp::test::runUntilIdle());
        QCOMPARE(rig.checksUnderWay(), 0);
        QCOMPARE(rig.feed.checks(), 0);
    }

    void checkOutcomes_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected"); // idle, available, kept
        QTest::newRow("nothing available, was showing an offer") << "unavailable"
                                                                 << "idle";
        QTest::newRow("signed newer offer") << "signed"
                                            << "available";
        QTest::newRow("unsigned offer") << "unsigned"
                                        << "idle";
        QTest::newRow("signed running version") << "same version"
                                                << "idle";
        // With no readable answer nothing is known about updates, so the offer on show stays. An
        // answer that was read but holds no acceptable offer clears it.
        QTest::newRow("offline") << "offline"
                                 << "kept";
        QTest::newRow("answer that does not parse") << "unparsable"
                                                    << "kept";
    }
    void checkOutcomes()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        Rig rig(false);
        // Each row starts with 1.3.5 on show, so that ending in idle is a change and can be told
        // from a check that did nothing.
        const UpdateInfo before = rig.offerFor("old", false, QStringLiteral("1.3.5"));
        rig.show(before);
        QVERIFY(std::holds_alternative<UpdateAvailable>(rig.state()));

        const UpdateInfo signedOffer = rig.offerFor("new");
        if (answer == u"unavailable") {
            rig.feed.answer(unavailable());
        } else if (answer == u"signed") {
            rig.feed.answer(signedOffer);
        } else if (answer == u"unsigned") {
            UpdateInfo forged = signedOffer;
            // The size is changed after signing, so the signature no longer fits although version
            // and digest are untouched.
            forged.size += 1;
            rig.feed.answer(forged);
            // Also an assertion: Qt Test fails the row if the announced message never comes.
            QTest::ignoreMessage(QtDebugMsg,
                                 "The server offers 1.4.0 without a valid signature: ignored.");
        } else if (answer == u"same version") {
            // This offer is properly signed. Its version alone gets it refused, with the same
            // message as a bad signature.
            rig.feed.answer(rig.offerFor("same", false, QStringLiteral("1.3.1")));
            QTest::ignoreMessage(QtDebugMsg,
                                 "The server offers 1.3.1 without a valid signature: ignored.");
        } else if (answer == u"offline") {
            dev::Response dropped;
            dropped.closeWithoutAnswer = true;
            rig.feed.answers = {dropped};
        } else {
            // A text where a boolean belongs: valid JSON, but not an answer the client can read.
            rig.feed.answers = {dev::Response::json(Json{{"update_available", "yes"}})};
        }
        rig.finish(rig.controller().check());

        const UpdateState after = rig.state();
        if (expected == u"idle") {
            QVERIFY(std::holds_alternative<UpdateIdle>(after));
        } else if (expected == u"available") {
            QCOMPARE(after, UpdateState(UpdateAvailable{signedOffer, false}));
        } else {
            QCOMPARE(after, UpdateState(UpdateAvailable{before, false}));
        }
    }

    // The flag survives only if the first offer was dismissed, the next has the same version and
    // the next is optional. Each of the other rows breaks one of these conditions.
    void dismissedCarriesOverOnlyForTheSameOptionalVersion_data()
    {
        QTest::addColumn<bool>("dismissFirst");
        QTest::addColumn<QString>("nextVersion");
        QTest::addColumn<bool>("nextMandatory");
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("same version, dismissed") << true << "1.4.0" << false << true;
        QTest::newRow("same version, not dismissed") << false << "1.4.0" << false << false;
        QTest::newRow("other version") << true << "1.4.1" << false << false;
        QTest::newRow("same version made mandatory") << true << "1.4.0" << true << false;
    }
    void dismissedCarriesOverOnlyForTheSameOptionalVersion()
    {
        QFETCH(bool, dismissFirst);
        QFETCH(QString, nextVersion);
        QFETCH(bool, nextMandatory);
        QFETCH(bool, dismissed);
        Rig rig(false);
        rig.show(rig.offerFor("a"));
        if (dismissFirst) {
            rig.controller().later();
        }
        // The bytes differ from those of the first offer, so the digests differ even when both are
        // 1.4.0: sameness goes by version, not by the whole offer.
        const UpdateInfo next = rig.offerFor("b", nextMandatory, nextVersion);
        rig.show(next);
        QCOMPARE(rig.state(), UpdateState(UpdateAvailable{next, dismissed}));
    }

    // Covers later() with no offer, where it does nothing, with an optional offer, which becomes
    // dismissed, and with a mandatory one, which stays on show.
    void laterHidesOnlyAnOptionalOffer()
    {
        Rig rig(false);
        rig.controller().later();
        QVERIFY(std::holds_alternative<UpdateIdle>(rig.state()));

        const UpdateInfo optional = rig.offerFor("x");
        rig.show(optional);
        rig.controller().later();
        QCOMPARE(rig.state(), UpdateState(UpdateAvailable{optional, true}));

        // A new version comes up undismissed, so the false at the end shows that later() left a
        // mandatory offer as it was.
        const UpdateInfo mandatory = rig.offerFor("y", true, QStringLiteral("1.5.0"));
        rig.show(mandatory);
        rig.controller().later();
        QCOMPARE(rig.state(), UpdateState(UpdateAvailable{mandatory, false}));
    }

    void installDownloadsChecksAndLaunches()
    {
        Rig rig(false);
        // 18 bytes long, so the stop at byte 9 below gives a share of exactly 0.5.
        UpdateInfo offer = rig.offerFor("#!/bin/sh\nexit 0\n\n");
        offer.sha256 = offer.sha256->toUpper(); // the digest is compared in lower case
        rig.show(offer);
        rig.feed.downloadStops = {9}; // half of it, then the rest

        QList<UpdateState> seen;
        // Listening starts after show(), so the list holds only the states that the install goes
        // through.
        rig.container.listen(updateProvider, this,
                             [&](const UpdateState &, const UpdateState &next) { seen << next; });
        auto installing = zp::test::start(rig.controller().install());
        // The feed holds the second half back, which keeps this state in place long enough to be
        // seen. Nothing further comes until the release.
        QTRY_COMPARE(rig.state(), UpdateState(UpdateDownloading{offer, 0.5}));
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_VERIFY(installing->done);
        QVERIFY(!installing->failed());

        QCOMPARE(seen.size(), 4); // 0 is already the first state, so no repeat of it
        QCOMPARE(seen[0], UpdateState(UpdateDownloading{offer, 0}));
        QCOMPARE(seen[1], UpdateState(UpdateDownloading{offer, 0.5}));
        QCOMPARE(seen[2], UpdateState(UpdateDownloading{offer, 1.0}));
        QCOMPARE(seen[3], UpdateState(UpdateInstalling{offer}));

        const QString path = rig.installerPath();
        QCOMPARE(rig.feed.downloads(), 1);
        QCOMPARE(rig.launcher.starts.size(), 1);
        QCOMPARE(rig.launcher.starts[0].program, path);
        // Compared as five separate arguments, so passing them as one string would not match.
        QCOMPARE(rig.launcher.starts[0].arguments,
                 QStringLiteral("/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS "
                                "/RELAUNCH=1")
                     .split(QLatin1Char(' ')));
        // The program quits once, after a launch that worked; installFailures shows that a failed
        // one does not quit.
        QCOMPARE(rig.quits, 1);
        QVERIFY(QFileInfo(path).isExecutable());
        QCOMPARE(rig.verifier->calls, 2); // at the check and again before the download
    }

    void progressWithoutATotalStaysAtZero()
    {
        Rig rig(false);
        const UpdateInfo offer = rig.offerFor("abc");
        rig.show(offer);
        // A chunked answer carries no length, so Qt reports the total as -1 and there is nothing
        // to divide by.
        rig.feed.chunked = true;
        rig.feed.downloadStops = {1};
        QList<double> shares;
        rig.container.listen(updateProvider, this, [&](const UpdateState &, const UpdateState &s) {
            if (const auto *d = std::get_if<UpdateDownloading>(&s))
                shares << d->progress;
        });
        auto installing = zp::test::start(rig.controller().install());
        QCOMPARE(rig.state(), UpdateState(UpdateDownloading{offer, 0}));
        // The reply to the check made by show() may still be a child of the client, so the
        // download is picked out as the one still running. The count of one on the next line makes
        // sure the search finds something before its result is dereferenced.
        const auto replies = rig.container.read(apiClientProvider)->findChildren<QNetworkReply *>();
        QCOMPARE(rig.downloadsUnderWay(), 1);
        auto *download = *std::find_if(replies.begin(), replies.end(),
                                       [](const QNetworkReply *r) { return r->isRunning(); });
        // Attached before the event loop runs again, so the first progress report cannot slip by.
        QSignalSpy reports(download, &QNetworkReply::downloadProgress);
        // A byte has come, its total not told: the share stays at zero.
        QTRY_VERIFY(!reports.isEmpty());
        QCOMPARE(reports.last(), (QList<QVariant>{qint64(1), qint64(-1)}));
        QCOMPARE(rig.state(), UpdateState(UpdateDownloading{offer, 0}));
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_VERIFY(installing->done);
        QCOMPARE(rig.state(), UpdateState(UpdateInstalling{offer}));
        // Zero and one are both allowed, since the end of the download may be reported as
        // complete; a share in between would have been made up.
        QVERIFY(
            std::none_of(shares.begin(), shares.end(), [](double s) { return s > 0 && s < 1; }));
    }

    // `fileLeft` splits the failures by stage: up to the digest check no installer remains in the
    // folder, while a file that passed it and only failed to launch is kept.
    void installFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fileLeft");
        QTest::newRow("signature refused at install")
            << "unsigned" << UpdateController::kNotSigned << false;
        QTest::newRow("digest differs") << "digest" << UpdateController::kDamaged << false;
        // The server was reached: a download it cuts short is its fault, not this computer's.
        QTest::newRow("connection cut during the download")
            << "api" << QString::fromLatin1(api_failure::kBrokenAnswer) << false;
        // The download is held to the offer's size.
        QTest::newRow("installer larger than offered")
            << "larger" << QString::fromLatin1(api_failure::kGeneric) << false;
        // The shown message is the controller's own prefix followed by the launcher's reason.
        QTest::newRow("installer does not start")
            << "launch"
            << UpdateController::kInstallFailed + QStringLiteral("The program could not start.")
            << true;
        // Windows' prompt for an administrator was declined: never its own words.
        QTest::newRow("administrator prompt declined")
            << "elevation" << UpdateController::kNeedsAdministrator << true;
    }
    void installFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, fileLeft);
        Rig rig(false);
        const UpdateInfo offer = rig.offerFor("real installer");
        rig.show(offer);
        if (fault == u"unsigned") {
            // Set only after show(): the same refusal during the check would have kept the offer
            // from being shown at all.
            rig.verifier->refuse = true;
        } else if (fault == u"digest") {
            // Both texts are 14 bytes long, so the size test passes and only the digest can catch
            // the difference.
            rig.feed.installerBytes = "REAL INSTALLER"; // the size offered, not its digest
        } else if (fault == u"api") {
            // The connection drops part of the way through.
            dev::Response cut = dev::Response::raw(200, "real installer");
            // Four of the 14 bytes arrive before the connection closes.
            cut.closeAfterBytes = 4;
            rig.feed.downloadAnswer = cut;
        } else if (fault == u"larger") {
            rig.feed.installerBytes = "real installer, and more";
        } else {
            // Both launch rows set this reason, so the declined prompt proves that its own message
            // replaces the launcher's words.
            rig.launcher.failWith = QStringLiteral("The program could not start.");
            rig.launcher.elevationDeclined = fault == u"elevation";
        }
        rig.finish(rig.controller().install());

        QCOMPARE(rig.state(), UpdateState(UpdateFailed{offer, message}));
        QCOMPARE(QFile::exists(rig.installerPath()), fileLeft);
        QCOMPARE(rig.quits, 0);
        // A refused signature stops the install before a request is sent; the other faults show
        // only once the download has been asked for.
        QCOMPARE(rig.feed.downloads(), fault == u"unsigned" ? 0 : 1);

        // Try again from the failure, this time with nothing in the way.
        rig.verifier->refuse = false;
        rig.feed.installerBytes = "real installer";
        rig.feed.downloadAnswer.reset();
        rig.launcher.failWith.clear();
        rig.launcher.elevationDeclined = false;
        rig.finish(rig.controller().install());
        QCOMPARE(rig.state(), UpdateState(UpdateInstalling{offer}));
        QCOMPARE(rig.quits, 1);
    }

    // Neither idle nor the placeholder set by outdated() has a URL to download from. The
    // verifier's zero calls show that install() gives up before it looks at a signature.
    void installNeedsAnOfferWithAUrl()
    {
        Rig rig(false);
        rig.finish(rig.controller().install());
        QVERIFY(std::holds_alternative<UpdateIdle>(rig.state()));
        rig.finish(rig.controller().outdated(OutdatedApp{QStringLiteral("2.0.0")}));
        const UpdateState placeholder = rig.state();
        rig.finish(rig.controller().install());
        QCOMPARE(rig.state(), placeholder);
        QCOMPARE(rig.verifier->calls, 0);
        QCOMPARE(rig.downloadsUnderWay(), 0);
        QCOMPARE(rig.feed.downloads(), 0);
    }

    // While one download runs, nothing may start a second one into the same file or show
    // Install again: not a second click, not a check, not a 426.
    void aRunningDownloadIsLeftAlone()
    {
        Rig rig(false);
        const UpdateInfo offer = rig.offerFor("setup");
        rig.show(offer);
        // What the held download brings: damaged.
        rig.feed.installerBytes = "Setup";
        rig.feed.holdDownloads = true;
        auto first = zp::test::start(rig.controller().install());
        QCOMPARE(rig.state(), UpdateState(UpdateDownloading{offer, 0}));

        // finish() waits for each task, so these three calls must return while the first download
        // is still held; one that waited for it would fail here.
        rig.finish(rig.controller().install());
        rig.finish(rig.controller().check());
        rig.finish(rig.controller().outdated(OutdatedApp{QStringLiteral("1.4.0")}));
        QCOMPARE(rig.state(), UpdateState(UpdateDownloading{offer, 0}));
        QCOMPARE(rig.downloadsUnderWay(), 1);
        QCOMPARE(rig.checksUnderWay(), 0);
        QCOMPARE(rig.feed.checks(), 1); // only the one that showed the offer

        // The download then fails: the 426 that came meanwhile keeps the failure mandatory.
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_VERIFY(first->done);
        // While the download ran, the state still compared equal to the optional offer. The
        // requirement is remembered and shows only in the failure that follows.
        UpdateInfo mandatory = offer;
        mandatory.mandatory = true;
        QCOMPARE(rig.state(), UpdateState(UpdateFailed{mandatory, UpdateController::kDamaged}));
    }

    void aCheckThatEndsDuringAnInstallIsDropped()
    {
        Rig rig(false);
        const UpdateInfo offer = rig.offerFor("setup");
        rig.show(offer);
        rig.feed.answer(unavailable());
        rig.feed.holdChecks = true;
        auto check = zp::test::start(rig.controller().check());
        // Waits until the backend holds the check, so that it is truly in flight when the install
        // begins.
        QTRY_COMPARE(rig.feed.server.heldCount(FeedBackend::kCheckHeld), 1);
        rig.feed.holdDownloads = true;
        auto install = zp::test::start(rig.controller().install());
        // The download is released first and the install ends while the check is still open. Only
        // then is the check's older answer let through.
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_VERIFY(install->done);
        QCOMPARE(rig.state(), UpdateState(UpdateInstalling{offer}));
        // Its "nothing offered" must not end the install.
        QVERIFY(rig.feed.release(FeedBackend::kCheckHeld));
        QTRY_VERIFY(check->done);
        QCOMPARE(rig.state(), UpdateState(UpdateInstalling{offer}));
    }

    // The placeholder stands when the feed has no offer or cannot be asked, so a failed check
    // never lifts the requirement. Any offer the feed does give takes its place and ends up
    // mandatory.
    void outdatedMakesTheUpdateMandatory_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("latestGiven");
        QTest::addColumn<QString>("expected");
        QTest::newRow("feed offers nothing") << "nothing" << true << "placeholder";
        QTest::newRow("no latest version, feed offers nothing")
            << "nothing" << false << "placeholder";
        QTest::newRow("feed fails") << "fails" << true << "placeholder";
        QTest::newRow("optional offer becomes mandatory")
            << "optional" << true << "offer made mandatory";
        QTest::newRow("mandatory offer kept") << "mandatory" << true << "offer";
    }
    void outdatedMakesTheUpdateMandatory()
    {
        QFETCH(QString, feed);
        QFETCH(bool, latestGiven);
        QFETCH(QString, expected);
        Rig rig(false);
        const UpdateInfo offer = rig.offerFor("s", feed == u"mandatory");
        if (feed == u"nothing") {
            rig.feed.answer(unavailable());
        } else if (feed == u"fails") {
            rig.feed.answers = {dev::Response::error(503, QStringLiteral("x"))};
        } else {
            rig.feed.answer(offer);
        }
        const std::optional<QString> latest =
            latestGiven ? std::optional<QString>(QStringLiteral("1.9.0")) : std::nullopt;

        // The first state recorded must be the placeholder, which shows that the update is
        // demanded at once and not after the feed has answered.
        QList<UpdateState> seen;
        rig.container.listen(updateProvider, this,
                             [&](const UpdateState &, const UpdateState &next) { seen << next; });
        rig.finish(rig.controller().outdated(OutdatedApp{latest}));

        // It has no URL, digest or size, only the version the server named, and not even that when
        // `latest` is empty.
        UpdateInfo placeholder;
        placeholder.updateAvailable = true;
        placeholder.mandatory = true;
        placeholder.version = latest;
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), UpdateState(UpdateAvailable{placeholder, false}));
        UpdateInfo want = placeholder;
        if (expected == u"offer made mandatory") {
            want = offer;
            want.mandatory = true;
        } else if (expected == u"offer") {
            want = offer;
        }
        QCOMPARE(rig.state(), UpdateState(UpdateAvailable{want, false}));
        QVERIFY(holdsMandatoryOffer(rig.state()));
    }

    void outdatedOnAMandatoryOfferAsksNothing()
    {
        Rig rig(false);
        const UpdateInfo offer = rig.offerFor("m", true);
        rig.show(offer);
        rig.finish(rig.controller().outdated(OutdatedApp{QStringLiteral("1.9.0")}));
        QCOMPARE(rig.checksUnderWay(), 0);
        // The one check is that of show(); a mandatory offer already on screen leaves nothing to
        // ask the feed.
        QCOMPARE(rig.feed.checks(), 1);
        QCOMPARE(rig.state(), UpdateState(UpdateAvailable{offer, false}));
    }

    void outdatedOnADismissedOfferShowsItAgain()
    {
        Rig rig(false);
        const UpdateInfo offer = rig.offerFor("o");
        rig.show(offer);
        rig.controller().later();
        // No latest version is given, yet the offer keeps its own 1.4.0. It becomes mandatory and
        // loses the dismissed flag, which mandatory offers do not carry.
        rig.finish(rig.controller().outdated(OutdatedApp{}));
        UpdateInfo mandatory = offer;
        mandatory.mandatory = true;
        QCOMPARE(rig.state(), UpdateState(UpdateAvailable{mandatory, false}));
    }
};

// Runs with a core application, without a display, but with the event loop that the network calls
// and the waiting macros need. The moc output is included after it because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdateController)
#include "test_update_controller.moc"
