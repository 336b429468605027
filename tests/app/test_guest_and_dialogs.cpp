/*
 * Exercises the guest page and the sign-in, support, how-it-works and recording-consent dialogs
 * much as a user would. Tests of the whole app call startApp, click widgets found by object name,
 * and compare texts, the dialog count and the server's request log. The header and column tests
 * show one widget alone, where exact widths matter, and set the container root themselves. Dialogs
 * that run as a task are launched with start, and the test polls the outcome's done and value.
 * Cleanup releases the app, then the root, then the backend, in that order.
 */
#include "app/auth_gate.h"
#include "app_fixture.h"
#include "fake_url_opener.h"
#include "features/consent/recording_consent.h"
#include "features/shell/guest_home.h"
#include "kit/navigation/dialog_host.h"
#include "kit/widgets/app_button.h"
#include "ui/how_it_works.h"
#include "ui/support_dialog.h"
#include "ui_kit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zp;

using namespace zp::test;

// The starting state differs from test to test, so init builds no app; a test that needs one calls
// startApp with the session it wants.
class TestGuestAndDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void guestHeader_data();
    void guestHeader();
    void expiredSessionNotice();
    void supportDialogCopies();
    void helpVideoAddresses_data();
    void helpVideoAddresses();
    void howItWorksVideos();
    void howItWorksColumns_data();
    void howItWorksColumns();
    void consentAskedOnceAndSaved();
    void consentSaveFailureStaysOpen();
    void dialogsOpenOnTheirFirstControl_data();
    void dialogsOpenOnTheirFirstControl();
    void dialogsScrollOnlyWithoutRoom_data();
    void dialogsScrollOnlyWithoutRoom();

private:
    void startApp(std::optional<qint64> signedInAs, bool badToken = false);
    // Gives null for a widget that is hidden or absent, so it serves as a presence check too. It
    // searches anew on each call, which matters because the help cards are rebuilt while a dialog
    // is open.
    QWidget *key(const QString &name) const { return findVisible(name, m_app.get()); }

    std::unique_ptr<AppBackend> m_backend;
    std::unique_ptr<MavrelApp> m_app;
};

void TestGuestAndDialogs::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestGuestAndDialogs::cleanup()
{
    m_app.reset();
    // Some tests point the root at this backend's container. It is cleared before the backend
    // goes, so that it does not refer to a destroyed container.
    zp::Container::setRoot(nullptr);
    m_backend.reset();
}

// The page to expect follows from signedInAs alone. A bad token therefore goes with nullopt, as in
// expiredSessionNotice, where the app has to end up on the guest page. Session and token are both
// written before the app is shown.
void TestGuestAndDialogs::startApp(std::optional<qint64> signedInAs, bool badToken)
{
    m_backend = std::make_unique<AppBackend>();
    if (signedInAs)
        m_backend->storeSessionOf(*signedInAs);
    if (badToken)
        m_backend->tokens->write(QStringLiteral("not-a-session"));
    m_app = shownApp(*m_backend, signedInAs ? AuthGate::Shown::shell : AuthGate::Shown::guest);
    QVERIFY(m_app);
}

void TestGuestAndDialogs::guestHeader_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("oneRow");
    // 760 is the smallest width that keeps title and button in one row, and 759 checks the other
    // side of that limit.
    QTest::newRow("760: one row") << 760 << true;
    QTest::newRow("759: two lines") << 759 << false;
}

void TestGuestAndDialogs::guestHeader()
{
    QFETCH(int, width);
    QFETCH(bool, oneRow);
    m_backend = std::make_unique<AppBackend>();
    // No app is made here, so the root is set by hand before the page is built. The page is a
    // local and is gone by the time cleanup clears the root and drops the backend.
    zp::Container::setRoot(&m_backend->c());
    // The window cannot be that narrow: show the page on its own.
    GuestHome page(nullptr);
    GuestHome *home = &page;
    home->resize(width, 600);
    home->show();
    QVERIFY(QTest::qWaitForWindowExposed(home));
    // Guards the test itself: if the window came up at another width, the row could land on the
    // wrong side of the limit.
    QCOMPARE(home->width(), width);
    QCOMPARE(home->isHeaderOneRow(), oneRow);
    // Both positions are mapped to the page, because the two widgets need not share a parent. Two
    // lines means that the button's top lies below the title's bottom edge.
    QWidget *title = findVisible(QStringLiteral("guest-title"), home);
    QWidget *signIn = findVisible(QStringLiteral("guest-sign-in"), home);
    QVERIFY(title && signIn);
    // Laid out on the next turn of the event loop.
    QTRY_COMPARE(signIn->mapTo(home, QPoint()).y() >
                     title->mapTo(home, QPoint()).y() + title->height(),
                 !oneRow);
    QCOMPARE(textOf(QStringLiteral("guest-support"), home),
             QStringLiteral("Help: +977 9801234567"));
    // The sign-in state has to settle first: checked earlier, the notice could be missing just
    // because nothing had been decided yet.
    QTRY_VERIFY(m_backend->c().read(authProvider).index() == 2);
    QVERIFY(!findVisible(QStringLiteral("guest-notice"), home));
}

void TestGuestAndDialogs::expiredSessionNotice()
{
    // The stored token is no session, so the app falls back to the guest page with a notice. A
    // plain guest start shows none, as guestHeader checks.
    startApp(std::nullopt, true);
    QWidget *notice = waitForVisible(QStringLiteral("guest-notice"), 5000, m_app.get());
    QVERIFY(notice);
    // findChildren searches all levels below the notice; the widget with the text is the last in
    // its list.
    QCOMPARE(textOf(notice->findChildren<QWidget *>().constLast()),
             QStringLiteral("Your session expired. Please sign in again."));
    // Closing the sign-in dialog leaves the page as it was.
    QVERIFY(click(QStringLiteral("guest-sign-in"), m_app.get()));
    QVERIFY(waitForVisible(QStringLiteral("signin-cancel"), 5000, m_app.get()));
    QVERIFY(click(QStringLiteral("signin-cancel"), m_app.get()));
    QTRY_COMPARE(m_app->dialogs()->count(), 0);
    QVERIFY(key(QStringLiteral("guest-notice")));
}

void TestGuestAndDialogs::supportDialogCopies()
{
    startApp(std::nullopt);
    // The clipboard belongs to the whole application, so older text must not be able to satisfy
    // the checks below.
    QGuiApplication::clipboard()->clear();
    // The second round shows that the label is back to "Copy number" in a reopened dialog, and it
    // closes the dialog in another way.
    for (int opening = 0; opening < 2; ++opening) {
        QVERIFY(click(QStringLiteral("guest-support"), m_app.get()));
        QVERIFY(waitForVisible(QStringLiteral("support-dialog"), 5000, m_app.get()));
        QCOMPARE(textOf(QStringLiteral("support-number"), m_app.get()),
                 QStringLiteral("+977 9801234567"));
        auto *copy = findVisibleAs<AppButton>(QStringLiteral("support-copy"), m_app.get());
        QCOMPARE(copy->label(), QStringLiteral("Copy number"));
        QVERIFY(click(copy));
        QCOMPARE(copy->label(), QStringLiteral("Copied"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("+977 9801234567"));
        // The label already reads "Copied", so only an emptied clipboard can prove that the next
        // click copies again.
        QGuiApplication::clipboard()->clear();
        QVERIFY(click(copy)); // stays enabled and copies again
        QCOMPARE(copy->label(), QStringLiteral("Copied"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("+977 9801234567"));
        // The dialog's parent is the area around it, so the click at (5, 5) in the second round
        // lands near that area's corner and not on the dialog.
        if (opening == 0) {
            QVERIFY(click(QStringLiteral("support-close"), m_app.get()));
        } else {
            // A click outside closes it too.
            QTest::mouseClick(m_app->dialogs()->topDialog()->parentWidget(), Qt::LeftButton, {},
                              QPoint(5, 5));
        }
        QTRY_COMPARE(m_app->dialogs()->count(), 0);
    }
}

void TestGuestAndDialogs::helpVideoAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("button");
    // An address gets a button only if its scheme is http or https and it names a host; each row
    // marked false breaks that rule in its own way.
    QTest::newRow("https") << QStringLiteral("https://videos.example.com/a") << true;
    QTest::newRow("http") << QStringLiteral("http://videos.example.com/a") << true;
    QTest::newRow("relative") << QStringLiteral("help/typing.mp4") << false;
    // A well-formed address, refused for its scheme.
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    // Three slashes leave the host empty and make "/x" the path, so a check of the scheme alone
    // would let this through.
    QTest::newRow("no host") << QStringLiteral("https:///x") << false;
    // Neither the space in the host nor "%zz", which is not a hexadecimal pair, is allowed in an
    // address.
    QTest::newRow("not a URI") << QStringLiteral("http://exa mple.com/%zz") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestGuestAndDialogs::helpVideoAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, button);
    QCOMPARE(helpVideoUrl(text).has_value(), button);
}

void TestGuestAndDialogs::howItWorksVideos()
{
    startApp(std::nullopt);
    // The opener's callback holds this list by reference, so each video click shows up here as the
    // address it would have opened.
    QList<QUrl> opened;
    // Not the real browser: the container's opener records instead.
    m_backend.reset();
    m_app.reset();
    m_backend =
        std::make_unique<AppBackend>(std::vector<zp::Override>{urlOpenerProvider.overrideWithValue(
            zp::test::recordingUrlOpener([&opened](const QUrl &u) { opened.append(u); }))});
    // The discussion has no video yet, and a number is no link either.
    m_backend->server.on("GET", QStringLiteral("/catalog/help"), [](const dev::Request &) {
        dev::Json body = dev::Json::object();
        body["typing"] = "https://videos.example.com/help/typing";
        body["practical"] = "https://videos.example.com/help/practical";
        body["discussion"] = "";
        body["interview"] = "https://videos.example.com/help/interview";
        body["intro_seconds"] = 90;
        return dev::Response::json(body);
    });
    m_app = shownApp(*m_backend, AuthGate::Shown::guest);
    QVERIFY(m_app);

    for (int opening = 0; opening < 2; ++opening) {
        // The task ends only when the dialog closes. With start it runs alongside the test, which
        // can go on clicking in the meantime.
        auto done = start(showHowItWorks(m_app->gate()));
        QVERIFY(waitForVisible(QStringLiteral("how-it-works-dialog"), 5000, m_app.get()));
        // The cards depend on the fetched answer and can come later than the dialog, so the first
        // one is waited for. The others come from the same answer and can be looked up at once.
        QVERIFY(waitForVisible(QStringLiteral("help-video-typing"), 5000, m_app.get()));
        QVERIFY(key(QStringLiteral("help-video-practical")));
        QVERIFY(key(QStringLiteral("help-video-interview")));
        // An empty text is no video.
        QVERIFY(key(QStringLiteral("help-soon-discussion")));
        QCOMPARE(textOf(QStringLiteral("help-link-typing"), m_app.get()),
                 QStringLiteral("https://videos.example.com/help/typing"));
        // The first round plays a video and uses the Close button, the second uses the glyph; both
        // have to end the task.
        if (opening == 0) {
            QVERIFY(click(QStringLiteral("help-video-typing"), m_app.get()));
            QCOMPARE(opened,
                     QList<QUrl>{QUrl(QStringLiteral("https://videos.example.com/help/typing"))});
            QVERIFY(click(QStringLiteral("how-it-works-close"), m_app.get()));
        } else {
            QVERIFY(click(QStringLiteral("how-it-works-x"), m_app.get()));
        }
        QTRY_VERIFY(done->done);
    }
    // Fetched again at every opening.
    QCOMPARE(m_backend->server.log("GET", QStringLiteral("/catalog/help")).size(), 2);

    // A failed fetch: every card says the video is coming.
    m_backend->server.script("GET", QStringLiteral("/catalog/help"),
                             dev::Response::error(500, QStringLiteral("down")));
    auto failed = start(showHowItWorks(m_app->gate()));
    QVERIFY(waitForVisible(QStringLiteral("how-it-works-dialog"), 5000, m_app.get()));
    // Two earlier openings plus this one make three requests. The failed fetch leaves the dialog
    // open and changes only its cards.
    QTRY_COMPARE(m_backend->server.log("GET", QStringLiteral("/catalog/help")).size(), 3);
    // Three of these had a video in the earlier openings, so finding them all as "soon" also shows
    // that no older answer is reused.
    for (const char *name : {"typing", "practical", "discussion", "interview"})
        QTRY_VERIFY(key(QStringLiteral("help-soon-") + QLatin1String(name)));
    QVERIFY(click(QStringLiteral("how-it-works-close"), m_app.get()));
    QTRY_VERIFY(failed->done);
}

void TestGuestAndDialogs::howItWorksColumns_data()
{
    QTest::addColumn<int>("bodyWidth");
    QTest::addColumn<bool>("twoColumns");
    // The limit applies to the width of the dialog's body, not to that of the dialog.
    QTest::newRow("640: two by two") << 640 << true;
    QTest::newRow("639: one column") << 639 << false;
}

void TestGuestAndDialogs::howItWorksColumns()
{
    QFETCH(int, bodyWidth);
    QFETCH(bool, twoColumns);
    m_backend = std::make_unique<AppBackend>();
    zp::Container::setRoot(&m_backend->c());
    HowItWorksDialog dialog;
    dialog.resize(800, 500);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // This is the scroll area itself and not its inner viewport() widget, so the widths below are
    // those of the whole area.
    QWidget *viewport = dialog.findChild<QScrollArea *>();
    // The first size serves only to measure what surrounds the body. If a dialog 800 wide had a
    // body of 752, a body of 640 would need 800 + 640 - 752 = 688.
    dialog.resize(800 + bodyWidth - viewport->width(), 500);
    QTRY_COMPARE(viewport->width(), bodyWidth);
    QCOMPARE(dialog.isTwoColumns(), twoColumns);
    // The cards are built again when the videos arrive: look them up each time.
    QTRY_VERIFY(m_backend->c().read(helpVideosProvider).hasValue());
    QTRY_VERIFY(findVisible(QStringLiteral("help-video-typing"), &dialog));
    // An empty result means that the card is not there at the moment, as can happen during a
    // rebuild, so the polling below tries again and does not dereference null.
    const auto rowOf = [&dialog](const char *name) {
        QWidget *card = findVisible(QStringLiteral("help-") + QLatin1String(name), &dialog);
        return card ? std::optional<QRect>(card->geometry()) : std::nullopt;
    };
    QTRY_VERIFY(rowOf("typing") && rowOf("practical"));
    QTRY_COMPARE(rowOf("typing")->y() == rowOf("practical")->y(), twoColumns);
    // Side by side, the cards must also be equally high; stacked, the second has to start below
    // the first one's bottom edge.
    if (twoColumns)
        QCOMPARE(rowOf("typing")->height(), rowOf("practical")->height());
    else
        QTRY_VERIFY(rowOf("practical")->y() > rowOf("typing")->bottom());
    // A line runs from each step's circle down to the next one's; none below the last.
    QVERIFY(waitUntilLaidOut(&dialog));
    // Below the 22-px circle: the line's column against the bare background beside it.
    const auto lineBelowCircle = [&dialog](int step) {
        // Column 11 is the middle of the 22-px circle, where the line runs, and column 19 lies
        // beside the line. The scan starts at 26 to stay clear of the circle, and one differing
        // pixel is enough to count as a line.
        QWidget *row = findVisible(QStringLiteral("help-step-typing-%1").arg(step), &dialog);
        const QImage shot = row->grab().toImage();
        for (int y = 26; y < shot.height(); ++y)
            if (shot.pixelColor(11, y) != shot.pixelColor(19, y))
                return true;
        return false;
    };
    QVERIFY(lineBelowCircle(1));
    QVERIFY(lineBelowCircle(2));
    QVERIFY(!lineBelowCircle(3));
}

void TestGuestAndDialogs::consentAskedOnceAndSaved()
{
    startApp(dev::SeedStore::kCandidateId);
    zp::Container &c = m_backend->c();
    // The seeded candidate has not agreed yet.
    QVERIFY(!c.read(consentGivenProvider));
    // Without consent on record the task opens the dialog and stays unfinished until an answer has
    // been saved.
    auto first = start(ensureRecordingConsent(m_app->gate()));
    QVERIFY(waitForVisible(QStringLiteral("consent-dialog"), 5000, m_app.get()));
    // Neither Esc nor a click outside closes it.
    QTest::keyClick(m_app->dialogs()->topDialog(), Qt::Key_Escape);
    QTest::mouseClick(m_app->dialogs()->topDialog()->parentWidget(), Qt::LeftButton, {},
                      QPoint(5, 5));
    QCOMPARE(m_app->dialogs()->count(), 1);

    dev::Response held = dev::Response::json(dev::Json::object());
    held.holdTag = QStringLiteral("consent");
    QVERIFY(click(QStringLiteral("consent-yes"), m_app.get()));
    // The busy state lasts only while the answer is being saved. During that time "no" is disabled
    // and "yes" shows as busy, so the answer cannot be changed halfway.
    QTRY_VERIFY(m_app->findChild<RecordingConsentDialog *>()->isBusy());
    QVERIFY(!key(QStringLiteral("consent-no"))->isEnabled());
    QVERIFY(findVisibleAs<AppButton>(QStringLiteral("consent-yes"), m_app.get())->isBusy());
    QTRY_VERIFY(first->done);
    QCOMPARE(first->value, std::optional<bool>(true));
    const auto posts = m_backend->server.log("POST", QStringLiteral("/auth/consent"));
    QCOMPARE(posts.size(), 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(posts.first().json(), (dev::Json{{"version", 1}}));
    QVERIFY(c.read(consentGivenProvider));

    // Consent is on record now, so the same call finishes with true, opens no dialog and sends no
    // second request.
    auto second = start(ensureRecordingConsent(m_app->gate()));
    QTRY_VERIFY(second->done);
    QCOMPARE(second->value, std::optional<bool>(true));
    QCOMPARE(m_app->dialogs()->count(), 0);
    QCOMPARE(m_backend->server.log("POST", QStringLiteral("/auth/consent")).size(), 1);
}

void TestGuestAndDialogs::consentSaveFailureStaysOpen()
{
    startApp(dev::SeedStore::kCandidateId);
    // The scripted error answers a single request: the first save fails, and the retry further
    // down gets the normal answer.
    m_backend->server.script("POST", QStringLiteral("/auth/consent"),
                             dev::Response::error(500, QStringLiteral("down")));
    auto asked = start(ensureRecordingConsent(m_app->gate()));
    QVERIFY(waitForVisible(QStringLiteral("consent-dialog"), 5000, m_app.get()));
    QVERIFY(click(QStringLiteral("consent-yes"), m_app.get()));
    QWidget *error = waitForVisible(QStringLiteral("consent-error"), 5000, m_app.get());
    QVERIFY(error);
    // Only the fixed beginning is compared, because the rest describes the failure itself.
    QVERIFY(textOf(error).startsWith(QStringLiteral("Your answer could not be saved: ")));
    // A failed save gives both buttons back and leaves the task waiting, so the user can still
    // answer either way.
    QVERIFY(key(QStringLiteral("consent-no"))->isEnabled());
    QVERIFY(key(QStringLiteral("consent-yes"))->isEnabled());
    QVERIFY(!asked->done);
    // A second try works and removes the error; "Not now" elsewhere gives false.
    QVERIFY(click(QStringLiteral("consent-yes"), m_app.get()));
    QTRY_VERIFY(asked->done);
    QCOMPARE(asked->value, std::optional<bool>(true));

    m_backend->store.user(dev::SeedStore::kCandidateId)->consentVersion.reset();
}

// The slots defined below this point run as well: moc takes them from the class declaration, so
// the place of their definitions does not matter.
QTEST_MAIN(TestGuestAndDialogs)
#include "test_guest_and_dialogs.moc"

void TestGuestAndDialogs::dialogsOpenOnTheirFirstControl_data()
{
    // The second column is the object name of the widget that must have the focus once the dialog
    // is open.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("focused");
    QTest::newRow("sign-in: the phone field")
        << QStringLiteral("sign-in") << QStringLiteral("signin-phone");
    QTest::newRow("support: Close, not the close glyph")
        << QStringLiteral("support") << QStringLiteral("support-close");
    QTest::newRow("how it works: Close, not the close glyph")
        << QStringLiteral("how it works") << QStringLiteral("how-it-works-close");
    QTest::newRow("recording consent: I agree")
        << QStringLiteral("consent") << QStringLiteral("consent-yes");
}

void TestGuestAndDialogs::dialogsOpenOnTheirFirstControl()
{
    QFETCH(QString, dialog);
    // Consent is asked of a signed-in candidate; the other three dialogs are opened from a guest
    // start.
    const bool signedIn = dialog == QLatin1String("consent");
    startApp(signedIn ? std::optional<qint64>(dev::SeedStore::kCandidateId) : std::nullopt);
    // Qt reports a focus widget only for an active window, so without this wait focusWidget()
    // could stay null.
    m_app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
    // Declared out here so that the outcome outlives the branch that starts the task; a row fills
    // at most one of the two.
    std::shared_ptr<Outcome<void>> help;
    std::shared_ptr<Outcome<bool>> asked;
    if (dialog == QLatin1String("sign-in"))
        QVERIFY(click(QStringLiteral("guest-sign-in"), m_app.get()));
    else if (dialog == QLatin1String("support"))
        QVERIFY(click(QStringLiteral("guest-support"), m_app.get()));
    else if (dialog == QLatin1String("how it works"))
        help = start(showHowItWorks(m_app->gate()));
    else
        asked = start(ensureRecordingConsent(m_app->gate()));
    QTRY_COMPARE(m_app->dialogs()->count(), 1);
    QFETCH(QString, focused);
    // Must come before the next check, which dereferences the focus widget.
    QTRY_VERIFY(QApplication::focusWidget());
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), focused);
    // A matching name alone would not prove that the focus is inside the dialog and not on the
    // page behind it.
    QVERIFY(m_app->dialogs()->topDialog()->isAncestorOf(QApplication::focusWidget()));
}

void TestGuestAndDialogs::dialogsScrollOnlyWithoutRoom_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QSize>("window");
    // Two dialogs in three window sizes make six rows, named like "consent at 960x640".
    for (const char *dialog : {"how it works", "consent"}) {
        for (const QSize window : {QSize(1280, 800), QSize(960, 640), QSize(1280, 1000)}) {
            QTest::addRow("%s at %dx%d", dialog, window.width(), window.height())
                << QString::fromLatin1(dialog) << window;
        }
    }
}

void TestGuestAndDialogs::dialogsScrollOnlyWithoutRoom()
{
    QFETCH(QString, dialog);
    QFETCH(QSize, window);
    const bool consent = dialog == QLatin1String("consent");
    startApp(consent ? std::optional<qint64>(dev::SeedStore::kCandidateId) : std::nullopt);
    // Resized before the dialog opens, so that it is laid out for this window from the start.
    m_app->resize(window);
    std::shared_ptr<Outcome<void>> help;
    std::shared_ptr<Outcome<bool>> asked;
    if (consent)
        asked = start(ensureRecordingConsent(m_app->gate()));
    else
        help = start(showHowItWorks(m_app->gate()));
    QTRY_COMPARE(m_app->dialogs()->count(), 1);
    QWidget *shown = m_app->dialogs()->topDialog();
    // The videos arrive and the cards are built again: the height is read once all is settled.
    if (!consent)
        QTRY_VERIFY(key(QStringLiteral("help-video-typing")) ||
                    key(QStringLiteral("help-soon-typing")));
    QVERIFY(waitUntilLaidOut(m_app.get()));
    auto *body = shown->findChild<QScrollArea *>();
    QVERIFY(body);
    // The margin is kept free above and below, hence twice. A scroll bar maximum of 0 means that
    // everything fits; otherwise the dialog must already be as high as the smaller of room and
    // cap. With a room of 592 and a cap of 560, scrolling is accepted only from a height of 560.
    const int room = m_app->dialogs()->height() - 2 * DialogHost::kMargin;
    // While the window has room to spare and the dialog is under its own cap, nothing scrolls.
    QTRY_VERIFY2(body->verticalScrollBar()->maximum() == 0 ||
                     shown->height() >= std::min(room, shown->maximumHeight()),
                 qPrintable(QStringLiteral("%1 high of %2 room, cap %3, scrolls %4")
                                .arg(shown->height())
                                .arg(room)
                                .arg(shown->maximumHeight())
                                .arg(body->verticalScrollBar()->maximum())));
}
