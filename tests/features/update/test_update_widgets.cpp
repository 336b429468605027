/*
 * Checks what a person sees of an app update: a strip for an optional offer, and a screen over the
 * pages when the update is mandatory or the app is outdated. A test builds its own window,
 * provider container and scripted backend, so no state passes from one test to the next. It sets
 * the feed's answer, has the controller check or report an outdated app, then clicks and reads
 * widgets by object name. Downloads pause at chosen byte counts, so a progress text can be
 * compared before the next bytes arrive. What has to wait for the network or for a layout is
 * polled with the QTRY macros.
 */
#include "api_fixture.h"
#include "core/config.h"
#include "data/providers.h"
#include "fake_url_opener.h"
#include "features/update/update_banner.h"
#include "features/update/update_controller.h"
#include "features/update/update_gate.h"
#include "features/update/update_installer.h"
#include "features/update/update_required_screen.h"
#include "features/update/update_signature.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "state/container.h"
#include "task_outcome.h"
#include "update_fakes.h"
#include "update_test_keys.h"

#include "fake_clock.h"
#include "ui_kit.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

using namespace zp::test;

// Test data columns carry their values through Qt's meta-type system; this is the type of the
// "latest" column that QFETCH reads back.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The installer the offers name: a thousand bytes, so that its download's shares are whole
// thousandths.
const QByteArray kInstaller = QByteArray("setup program").leftJustified(1000, '.');

// A window with the banner on top of a page, all inside the update gate, over a controller
// whose feed is the development backend as the test scripts it, and whose installer and page
// opener are fakes (the verifier is the real one).
struct Rig {
    // Automatic updates are switched off through updatesEnabledProvider, and the tests call
    // check() or outdated() themselves. The verifier gets only this rig's public key, so an offer
    // has to come from the same rig's key to be accepted.
    Rig()
        : installer(
              std::make_shared<LinuxUpdateInstaller>(folder.path(), launcher, [this] { ++quits; })),
          container({apiClientProvider.overrideWithValue(feed.client(clock)),
                     updateVerifierProvider.overrideWithValue(
                         std::make_shared<Ed25519UpdateVerifier>(QStringList{key.publicBase64()})),
                     updateInstallerProvider.overrideWithValue(installer),
                     clockProvider.overrideWithValue(&clock),
                     updatesEnabledProvider.overrideWithValue(false),
                     urlOpenerProvider.overrideWithValue(
                         zp::test::recordingUrlOpener([this](const QUrl &url) { opened << url; }))})
    {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Palette::ink);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        // The banner and the gate are handed only widgets, never the container, so it is attached
        // to the window before they are built.
        container.attach(&window);
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *page = new QWidget(&window);
        auto *rows = new QVBoxLayout(page);
        rows->setContentsMargins(0, 0, 0, 0);
        banner = new UpdateBanner(page);
        rows->addWidget(banner);
        auto *pageButton = new AppButton(QStringLiteral("Start a practical test"), page);
        pageButton->setObjectName(QStringLiteral("page-button"));
        pageButton->setOnPressed([] {});
        rows->addWidget(pageButton, 0, Qt::AlignCenter);
        rows->addStretch(1);
        // Only the gate goes into the outer layout; the page reaches the window through it, which
        // lets the gate swap what is shown.
        gate = new UpdateGate(page, &window);
        outer->addWidget(gate);
        window.resize(1100, 720);
        window.show();
    }

    UpdateController &controller() { return container.read(updateProvider.notifier()); }
    [[nodiscard]] UpdateRequiredScreen *screen() const
    {
        // Null when the gate holds no such screen. The tests dereference the result directly, so
        // call it only after a mandatory offer was shown.
        return gate->findChild<UpdateRequiredScreen *>();
    }
    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but the
    // caller's next lines still run.
    template <class T> void finish(QCoro::Task<T> task)
    {
        QVERIFY(zp::test::succeeds(std::move(task), 5000));
    }
    UpdateInfo offer(bool mandatory, QStringList notes = {QStringLiteral("Faster uploads")})
    {
        // Building an offer also resets what the backend serves. A test that wants a spoiled
        // download must therefore replace installerBytes after this call, or the good bytes come
        // back.
        feed.installerBytes = kInstaller;
        UpdateInfo info =
            key.offer(QStringLiteral("1.4.0"), feed.installerUrl(QStringLiteral("ZorimSetup.exe")),
                      QString::fromLatin1(
                          QCryptographicHash::hash(kInstaller, QCryptographicHash::Sha256).toHex()),
                      kInstaller.size());
        // Set on the finished info, so nothing key.offer() worked out from its arguments depends
        // on these two fields.
        info.mandatory = mandatory;
        info.notes = notes;
        return info;
    }
    void show(const UpdateInfo &info)
    {
        // The answer must be in place before the check asks for it. As the single entry in the
        // queue it also stays for later checks.
        feed.answer(info);
        finish(controller().check());
    }
    [[nodiscard]] QWidget *visible(const char *key) const
    {
        // The tests read null as "not shown", whether the widget is hidden or absent. The cast is
        // needed because a const method sees the window as const, while the search takes a plain
        // pointer.
        return findVisible(QString::fromLatin1(key), const_cast<QWidget *>(&window));
    }
    // The widget is looked up afresh on each call, so a QTRY_COMPARE polling this follows the
    // screen even if a widget is replaced meanwhile.
    [[nodiscard]] QString text(const char *key) const { return textOf(visible(key)); }
    // Lets pending layouts settle first, so the picture shows what a person would see.
    void shoot(const QString &name)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!saveScreenshot(&window, name).isEmpty());
    }

    // Order matters here: members are built from top to bottom, and the installer and container
    // initialisers use the ones above them. Destruction runs the other way, so the window and its
    // widgets go before the container they are attached to.
    TestSigningKey key;
    QTemporaryDir folder;
    FakeClock clock;
    RecordingLauncher launcher;
    // Counts calls of the callback given to the installer in place of really quitting.
    int quits = 0;
    QList<QUrl> opened;
    FeedBackend feed;
    std::shared_ptr<LinuxUpdateInstaller> installer;
    zp::Container container;
    QWidget window;
    // Not owned here: both widgets have Qt parents below the window and are deleted with it.
    UpdateBanner *banner = nullptr;
    UpdateGate *gate = nullptr;
};

// The installer's size, not its digest.
QByteArray spoiled()
{
    QByteArray bytes = kInstaller;
    // The first byte is a lowercase s, so exactly one byte changes and the length stays 1000. A
    // size check still passes and only the SHA-256 differs. Writing detaches the copy, so
    // kInstaller keeps its bytes.
    bytes[0] = 'S';
    return bytes;
}

} // namespace

class TestUpdateWidgets final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setFont(buildTheme().font); }
    // Qt Test drops this setting when a test function ends, so it belongs in init(), which runs
    // before each one, and not in initTestCase(). The pattern matches every message.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void idleShowsNothing()
    {
        Rig rig;
        QVERIFY(rig.banner->isHidden());
        QVERIFY(!rig.gate->isCovering());
        QVERIFY(rig.visible("page-button"));
    }

    void optionalOfferShowsTheBannerOnly()
    {
        Rig rig;
        rig.show(rig.offer(false));
        QVERIFY(rig.visible("update-banner"));
        QCOMPARE(rig.text("update-banner-text"),
                 QStringLiteral("Version 1.4.0 is ready: Faster uploads"));
        QVERIFY(rig.visible("update-later"));
        QVERIFY(rig.visible("update-now"));
        QVERIFY(!rig.visible("update-retry"));
        QCOMPARE(rig.banner->accent(), QColor(0x3B, 0x82, 0xF6));
        QVERIFY(!rig.gate->isCovering());
        rig.shoot(QStringLiteral("update-banner-available"));
        // The buttons sit at the right edge, inside the strip's padding.
        const QWidget *now = rig.visible("update-now");
        // right() is left + width - 1 in the parent's coordinates: in a strip 1100 wide it must
        // reach at least 1076. Polled, because the layout may settle only after the banner
        // appears.
        QTRY_VERIFY(rig.banner->width() - now->geometry().right() <= 24);

        // Taken while the banner still takes up space, and in window coordinates, so that the two
        // heights can be compared after the click.
        const int pageButtonY = rig.visible("page-button")->mapTo(&rig.window, QPoint()).y();
        QVERIFY(click(QStringLiteral("update-later"), &rig.window));
        QVERIFY(rig.banner->isHidden());
        // Hidden, it takes no space: the page moves up.
        QTRY_VERIFY(rig.visible("page-button")->mapTo(&rig.window, QPoint()).y() < pageButtonY);
    }

    void bannerWithoutNotesHasNoColon()
    {
        Rig rig;
        rig.show(rig.offer(false, {}));
        QCOMPARE(rig.text("update-banner-text"), QStringLiteral("Version 1.4.0 is ready"));
    }

    void bannerFollowsTheDownloadAndTheInstall()
    {
        Rig rig;
        rig.show(rig.offer(false));
        // The backend reads the stops when the download request arrives, so they are set before
        // the click. The body halts at byte 0 and again at byte 426.
        rig.feed.downloadStops = {0, 426};
        QVERIFY(click(QStringLiteral("update-now"), &rig.window));
        QTRY_COMPARE(rig.text("update-banner-text"),
                     QStringLiteral("Downloading version 1.4.0… 0%"));
        QVERIFY(!rig.visible("update-later"));
        QVERIFY(!rig.visible("update-now"));
        // release() first waits until the backend really holds the download, so it can't run ahead
        // of the body.
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_COMPARE(rig.text("update-banner-text"),
                     QStringLiteral("Downloading version 1.4.0… 43%"));
        auto *bar = rig.banner->findChild<QProgressBar *>();
        QVERIFY(bar && bar->isVisible());
        // The bar counts in thousandths while the text rounds to whole percent: 426 of 1000 bytes
        // is 42.6%, shown as 43%.
        QCOMPARE(bar->value(), 426);
        rig.shoot(QStringLiteral("update-banner-downloading"));

        // The second and last stop: the other 574 bytes now arrive, and verification and
        // installation follow without another release.
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_COMPARE(rig.text("update-banner-text"),
                     QStringLiteral("Installing the update. The app restarts by itself…"));
        QVERIFY(!bar->isVisible());
        QCOMPARE(rig.quits, 1);
    }

    void bannerShowsAFailureWithTryAgain()
    {
        Rig rig;
        const UpdateInfo offer = rig.offer(false);
        rig.show(offer);
        // Must come after offer(), which put the good bytes back. The offer still carries the
        // digest of kInstaller, so the download arrives complete and fails the check.
        rig.feed.installerBytes = spoiled();
        QVERIFY(click(QStringLiteral("update-now"), &rig.window));
        QTRY_COMPARE(rig.text("update-banner-text"), UpdateController::kDamaged);
        QCOMPARE(rig.banner->accent(), QColor(0xF5, 0x9E, 0x0B));
        QVERIFY(rig.visible("update-retry"));
        QVERIFY(!rig.visible("update-now"));
        rig.shoot(QStringLiteral("update-banner-failed"));

        // The offer is unchanged; only the served bytes are good again, so the retry has to
        // download anew to succeed.
        rig.feed.installerBytes = kInstaller;
        QVERIFY(click(QStringLiteral("update-retry"), &rig.window));
        QTRY_COMPARE(rig.quits, 1);
    }

    void mandatoryOfferCoversThePages()
    {
        Rig rig;
        rig.show(
            rig.offer(true, {QStringLiteral("Faster uploads"), QStringLiteral("New typing sets")}));
        QVERIFY(rig.gate->isCovering());
        QVERIFY(!rig.visible("page-button"));
        QVERIFY(rig.visible("update-required"));
        const QString paragraph = QStringLiteral(
            "This version of Zorim Pelvar Skill Test & Interview is too old to work with our "
            "server. Install the new version (1.4.0): it takes a minute and your sign-in and "
            "results stay.");
        const auto labels = rig.gate->findChildren<QWidget *>();
        QStringList texts;
        for (QWidget *w : labels) {
            // The search also returns hidden descendants, so without this test a text nobody can
            // see would count as shown.
            if (w->isVisible()) {
                texts << textOf(w);
            }
        }
        QVERIFY(texts.contains(QStringLiteral("Please update the app")));
        QVERIFY(texts.contains(paragraph));
        QVERIFY(texts.contains(QStringLiteral("What is new")));
        QVERIFY(texts.contains(QStringLiteral("• Faster uploads")));
        QVERIFY(texts.contains(QStringLiteral("• New typing sets")));
        QCOMPARE(rig.text("update-required-install"), QStringLiteral("Update now"));
        QVERIFY(!rig.visible("update-required-site"));
        QVERIFY(!rig.visible("update-error"));
        QVERIFY(!rig.screen()->findChild<QProgressBar *>()->isVisible());
        rig.shoot(QStringLiteral("update-required"));

        // Esc leads nowhere.
        QTest::keyClick(rig.visible("update-required"), Qt::Key_Escape);
        QVERIFY(rig.gate->isCovering());

        // Three stops need three releases: the texts read 0%, 25% and 75%, and the last release
        // sends the final 250 bytes.
        rig.feed.downloadStops = {0, 250, 750};
        QVERIFY(click(QStringLiteral("update-required-install"), &rig.window));
        QTRY_COMPARE(rig.text("update-required-install"), QStringLiteral("Downloading… 0%"));
        auto *button = qobject_cast<AppButton *>(rig.visible("update-required-install"));
        QVERIFY(!button->isEnabled());
        QVERIFY(!button->isBusy()); // busy would hide the percentage
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_COMPARE(rig.text("update-required-install"), QStringLiteral("Downloading… 25%"));
        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_COMPARE(rig.text("update-required-install"), QStringLiteral("Downloading… 75%"));
        QVERIFY(rig.screen()->findChild<QProgressBar *>()->isVisible());
        // The notes stay on screen while the state changes under them.
        QVERIFY(findVisible(QStringLiteral("update-required"), &rig.window));
        int shownNotes = 0;
        for (QWidget *w : rig.screen()->findChildren<QWidget *>()) {
            // The && binds tighter than the ?:, so a widget adds 1 only if it is visible and
            // starts with a bullet. Comparing with exactly 2 also catches notes that were added
            // twice.
            shownNotes += w->isVisible() && textOf(w).startsWith(QStringLiteral("• ")) ? 1 : 0;
        }
        QCOMPARE(shownNotes, 2);
        rig.shoot(QStringLiteral("update-required-downloading"));

        QVERIFY(rig.feed.release(FeedBackend::kDownloadHeld));
        QTRY_COMPARE(rig.text("update-required-install"), QStringLiteral("Installing…"));
        QVERIFY(!rig.visible("update-required-install")->isEnabled());
        QVERIFY(!rig.visible("page-button"));
    }

    void failedMandatoryInstallShowsTheMessage()
    {
        Rig rig;
        rig.show(rig.offer(true, {}));
        QVERIFY(rig.screen()->findChild<AppCard *>()->isHidden()); // no notes, no card
        rig.feed.installerBytes = spoiled();
        QVERIFY(click(QStringLiteral("update-required-install"), &rig.window));
        QTRY_COMPARE(rig.text("update-error"), UpdateController::kDamaged);
        QCOMPARE(rig.text("update-required-install"), QStringLiteral("Update now"));
        QVERIFY(rig.visible("update-required-install")->isEnabled());
        QVERIFY(rig.gate->isCovering());
        rig.shoot(QStringLiteral("update-required-failed"));
    }

    // Windows' prompt for an administrator declined: the candidate's words, never the system's,
    // and the install can be tried again.
    void declinedAdministratorPromptIsWorded()
    {
        Rig rig;
        rig.show(rig.offer(true, {}));
        // Both are set before the click, since the launcher is used only once the download is
        // through. The text in failWith must not reach the screen.
        rig.launcher.failWith = QStringLiteral("The program could not start.");
        rig.launcher.elevationDeclined = true;
        QVERIFY(click(QStringLiteral("update-required-install"), &rig.window));
        QTRY_COMPARE(rig.text("update-error"), UpdateController::kNeedsAdministrator);
        QCOMPARE(rig.text("update-required-install"), QStringLiteral("Update now"));
        QVERIFY(rig.visible("update-required-install")->isEnabled());
        QCOMPARE(rig.quits, 0);
        rig.shoot(QStringLiteral("update-required-administrator"));
    }

    void outdatedWithNothingOfferedOpensTheDownloadPage_data()
    {
        // The column names must match the QFETCH names in the test. versionPart brings its own
        // leading space and brackets, so the row without a version leaves no gap before the colon.
        QTest::addColumn<std::optional<QString>>("latest");
        QTest::addColumn<QString>("versionPart");
        QTest::newRow("426 names a version")
            << std::optional<QString>(QStringLiteral("1.9.0")) << QStringLiteral(" (1.9.0)");
        QTest::newRow("426 names none") << std::optional<QString>() << QString();
    }
    void outdatedWithNothingOfferedOpensTheDownloadPage()
    {
        QFETCH(std::optional<QString>, latest);
        QFETCH(QString, versionPart);
        Rig rig;
        rig.feed.answer(UpdateInfo{});
        // The outdated notice is given to the controller directly; the backend sends no 426
        // itself.
        rig.finish(rig.controller().outdated(OutdatedApp{latest}));
        QVERIFY(rig.gate->isCovering());
        QVERIFY(!rig.visible("update-required-install"));
        QCOMPARE(rig.text("update-required-site"), QStringLiteral("Open the download page"));
        bool found = false;
        for (QWidget *w : rig.gate->findChildren<QWidget *>()) {
            if (w->isVisible() && textOf(w) == QStringLiteral("This version of Zorim Pelvar Skill "
                                                              "Test & Interview is too old to "
                                                              "work with our server. Install the "
                                                              "new version") +
                                                   versionPart +
                                                   QStringLiteral(": it takes a minute and your "
                                                                  "sign-in and results stay.")) {
                found = true;
            }
        }
        QVERIFY(found);
        // Both rows would save under the same name, so only the one that names a version takes the
        // picture.
        if (latest) {
            rig.shoot(QStringLiteral("update-required-site"));
        }
        QVERIFY(click(QStringLiteral("update-required-site"), &rig.window));
        // Comparing the whole list proves that one click opened exactly one page. It also guards
        // the first() below, as a mismatch ends the test here.
        QCOMPARE(rig.opened, QList<QUrl>{AppConfig::fromBuild().downloadPageUri()});
        QCOMPARE(rig.opened.first().path(), QStringLiteral("/download"));
    }

    void gateReturnsWhenTheMandatoryOfferIsGone()
    {
        Rig rig;
        rig.feed.answer(UpdateInfo{});
        rig.finish(rig.controller().outdated(OutdatedApp{}));
        QVERIFY(rig.gate->isCovering());
        // A dismissed flag is not what ends it: only losing the mandatory offer does.
        rig.controller().later();
        QVERIFY(rig.gate->isCovering());
        // The feed gives the same answer as before, yet the result differs: outdated() keeps the
        // gate closed without an offer, while a plain check that finds none opens it.
        rig.finish(rig.controller().check()); // the feed still offers nothing
        QVERIFY(!rig.gate->isCovering());
        QVERIFY(rig.visible("page-button"));
        // The gate must give back the very page it was built with, not a new one; the button's
        // parent is that page.
        QCOMPARE(rig.gate->child(), rig.visible("page-button")->parentWidget());
    }
};

// With Qt Widgets in use this main creates a QApplication, which the widgets need. The moc include
// after it is required because a Q_OBJECT class defined in a .cpp file has its meta-object code
// compiled in here.
QTEST_MAIN(TestUpdateWidgets)
#include "test_update_widgets.moc"
