/*
 * Drives the sign-in dialog in the program's window against the development backend, from phone
 * number to code to name, and checks what is shown, which requests went out and what the caller
 * gets back. A new backend and guest window are made before each test or table row, so a
 * remembered computer or a scripted answer stays within its own test. openDialog() starts
 * showSignIn() and keeps its outcome in m_result; the typing helpers move the dialog on, and the
 * tests wait for its step, the gate or m_result to change. The resend countdown runs on the
 * backend's clock, advanced by hand.
 */
#include "app/auth_gate.h"
#include "app_fixture.h"
#include "features/auth/sign_in_dialog.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/widgets/app_button.h"
#include "ui_kit.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zp;

using namespace zp::test;
using Step = SignInDialog::Step;
// Lets a Step be a column of a test table: addColumn and QFETCH carry their values by metatype.
Q_DECLARE_METATYPE(Step)

namespace {
// The number chosen decides the road: this account is finished once its code is accepted, while
// kNewcomer goes on to the name step.
const QString kCandidate = QStringLiteral("9812345678"); // seeded, code 123456
const QString kNewcomer = QStringLiteral("9801111111");  // seeded without a name, code 222222
} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void normalisesMobileNumbers_data();
    void normalisesMobileNumbers();
    void phoneFieldDropsOtherCharacters();
    void refusesBadInput_data();
    void refusesBadInput();
    void codeStepWithCountdown();
    void otherNumberStopsCountdown();
    void resendInZeroEnablesAtOnce();
    void nameStepForNewAccount();
    void knownDeviceSkipsTheCode();
    void refusedDeviceSecretAsksForCode();
    void serverErrorKeepsStep();
    void errorLineIsInViewOnEveryStep_data();
    void errorLineIsInViewOnEveryStep();
    void cancelAndEscape();
    void ensureSignedIn();

private:
    // Null when the phone field does not appear in time, so callers wrap it in QVERIFY before they
    // use dialog().
    SignInDialog *openDialog();
    // Looked up afresh on each call and null when no dialog exists; no pointer is kept that could
    // outlive a closed dialog.
    SignInDialog *dialog() const { return m_app->findChild<SignInDialog *>(); }
    // Finds visible widgets only, so !key(...) holds for a hidden widget as well as for one that
    // does not exist.
    QWidget *key(const QString &name) const { return findVisible(name, m_app.get()); }
    void typePhoneAndSend(const QString &phone);
    void typeCodeAndVerify(const QString &code);
    void typeNameAndContinue(const QString &name);
    // Signed in with the code, which makes this computer known, and signed out again.
    void signInThenOut();

    // Declared before m_app, which is built on it, so that even without cleanup() the window would
    // be destroyed first.
    std::unique_ptr<AppBackend> m_backend;
    std::unique_ptr<MavrelApp> m_app;
    // The outcome of the latest openDialog(). It is done once the dialog has finished: true for
    // signed in, false for cancelled.
    std::shared_ptr<Outcome<bool>> m_result;
};

void TestSignIn::init()
{
    // A warning logged from here on, by Qt or by the program, fails the running test even if its
    // comparisons hold.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_backend = std::make_unique<AppBackend>();
    m_app = shownApp(*m_backend, AuthGate::Shown::guest);
    QVERIFY(m_app);
    // The guest home's catalogue and notices arrive first: the timer counts below are the
    // dialog's alone.
    QTRY_COMPARE(m_backend->inFlight(), 0);
}

void TestSignIn::cleanup()
{
    // The window goes before the backend, because shownApp() built it on *m_backend.
    m_app.reset();
    m_backend.reset();
    m_result.reset();
}

SignInDialog *TestSignIn::openDialog()
{
    // start() returns while the dialog is still open, so the test can go on to play the person;
    // the answer arrives in m_result later. A second opening replaces the outcome of the first.
    m_result = start(showSignIn(m_app.get()));
    SignInDialog *d = dialog();
    if (!d || !waitForVisible(QStringLiteral("signin-phone"), 5000, m_app.get()))
        return nullptr;
    return d;
}

// Returns right after the click. A number the dialog refuses by itself can be checked at once, but
// a step that needs the server's answer has to be waited for with QTRY_COMPARE.
void TestSignIn::typePhoneAndSend(const QString &phone)
{
    QVERIFY(typeInto(QStringLiteral("signin-phone"), phone, m_app.get()));
    QVERIFY(click(QStringLiteral("signin-send"), m_app.get()));
}

// Needs the code step to be showing, so callers wait for Step::code first. It does not wait for
// the answer to the code.
void TestSignIn::typeCodeAndVerify(const QString &code)
{
    QVERIFY(typeInto(QStringLiteral("signin-code"), code, m_app.get()));
    QVERIFY(click(QStringLiteral("signin-verify"), m_app.get()));
}

void TestSignIn::typeNameAndContinue(const QString &name)
{
    QVERIFY(typeInto(QStringLiteral("signin-name"), name, m_app.get()));
    QVERIFY(click(QStringLiteral("signin-name-continue"), m_app.get()));
}

// A failed check here leaves only this helper, not the test that called it; callers therefore look
// at QTest::currentTestFailed() before they go on.
void TestSignIn::signInThenOut()
{
    QVERIFY(openDialog());
    typePhoneAndSend(kCandidate);
    QTRY_COMPARE(dialog()->step(), Step::code);
    typeCodeAndVerify(QStringLiteral("123456"));
    QTRY_COMPARE(m_app->gate()->shown(), AuthGate::Shown::shell);
    // Logging out ends the session but keeps this computer known to the backend, which is the
    // state that the two device tests start from.
    auto out = start(m_backend->c().read(authProvider.notifier()).logout());
    QTRY_VERIFY(out->done);
    QTRY_COMPARE(m_app->gate()->shown(), AuthGate::Shown::guest);
}

void TestSignIn::normalisesMobileNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number"); // empty: refused
    QTest::newRow("ten digits") << QStringLiteral("9812345678") << QStringLiteral("9812345678");
    QTest::newRow("spaces and hyphens")
        << QStringLiteral("981-234 5678") << QStringLiteral("9812345678");
    // The country code is taken off whether it is written +977 or 00977, and the separator after
    // it does not matter.
    QTest::newRow("+977") << QStringLiteral("+977 9812345678") << QStringLiteral("9812345678");
    QTest::newRow("00977") << QStringLiteral("00977-9812345678") << QStringLiteral("9812345678");
    QTest::newRow("starts 97") << QStringLiteral("9712345678") << QStringLiteral("9712345678");
    // Ten digits already make a whole number, so this 977 is no country code: without it only the
    // seven digits 1234567 would be left.
    QTest::newRow("ten digits starting 977 stay")
        << QStringLiteral("9771234567") << QStringLiteral("9771234567");
    // Ten digits are not enough: 97 and 98 are accepted as a beginning, 96 is not. Other tests use
    // this same number as their bad phone.
    QTest::newRow("starts 96") << QStringLiteral("9612345678") << QString();
    QTest::newRow("nine digits") << QStringLiteral("981234567") << QString();
    // Twelve digits: taking off 977 leaves 981234567, one digit short.
    QTest::newRow("977 and nine digits") << QStringLiteral("977981234567") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSignIn::normalisesMobileNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, number);
    // A refusal comes back as no value, and value_or turns it into the empty string that stands
    // for a refusal in the table.
    const std::optional<QString> got = nepaliMobile(typed);
    QCOMPARE(got.value_or(QString()), number);
}

void TestSignIn::phoneFieldDropsOtherCharacters()
{
    QVERIFY(openDialog());
    // The letters a and b are dropped, but the plus sign, spaces and hyphen stay as typed: the
    // field filters characters and does not rewrite the number into its ten digits.
    QVERIFY(typeInto(QStringLiteral("signin-phone"), QStringLiteral("+977 98a1-2b34 5678"),
                     m_app.get()));
    QCOMPARE(textOf(QStringLiteral("signin-phone"), m_app.get()),
             QStringLiteral("+977 981-234 5678"));
    QCOMPARE(textOf(QStringLiteral("sign-in-title"), m_app.get()),
             QStringLiteral("Sign up or log in"));
}

void TestSignIn::refusesBadInput_data()
{
    QTest::addColumn<QString>("code"); // empty: the phone is refused
    QTest::addColumn<QString>("error");
    QTest::newRow("bad phone") << QString()
                               << QStringLiteral(
                                      "Enter your 10-digit phone number, for example 98XXXXXXXX.");
    // The spaces around the digits do not count towards the length of the code.
    QTest::newRow("three-digit code")
        << QStringLiteral(" 123 ") << QStringLiteral("Enter the code from the SMS.");
}

void TestSignIn::refusesBadInput()
{
    QFETCH(QString, code);
    QFETCH(QString, error);
    QVERIFY(openDialog());
    // An empty code picks the phone row, which must stay on the first step; the other row has to
    // get through a good phone number before its code can be refused.
    if (code.isEmpty()) {
        typePhoneAndSend(QStringLiteral("9612345678"));
        QCOMPARE(dialog()->step(), Step::phone);
    } else {
        typePhoneAndSend(kCandidate);
        QTRY_COMPARE(dialog()->step(), Step::code);
        // Clears what the phone step logged, leaving only the requests that the click on verify
        // may cause.
        m_backend->server.clearLog();
        dialog()->findChild<QLineEdit *>(QStringLiteral("signin-code"))->setText(code);
        QVERIFY(click(QStringLiteral("signin-verify"), m_app.get()));
    }
    QCOMPARE(textOf(QStringLiteral("sign-in-error"), m_app.get()), error);
    QVERIFY(!dialog()->isBusy());
    // The message alone could also have come from the server; the empty log shows that the dialog
    // refused the input without asking it.
    QVERIFY(m_backend->server.log("POST", QStringLiteral("/auth/otp/verify")).isEmpty());
}

void TestSignIn::codeStepWithCountdown()
{
    QVERIFY(openDialog());
    // Measured on the phone step, since the check below needs the height from before the dialog
    // grew.
    const int phoneHeight = dialog()->height();
    typePhoneAndSend(kCandidate);
    QTRY_COMPARE(dialog()->step(), Step::code);
    // The dialog grows to the taller step: the whole code field is in view.
    QWidget *codeField = key(QStringLiteral("signin-code"));
    QTRY_VERIFY(dialog()->height() > phoneHeight);
    QVERIFY(codeField);
    // A maximum of 0 means that the content fits the viewport and there is nothing to scroll to.
    QTRY_COMPARE(dialog()->findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
    QCOMPARE(textOf(QStringLiteral("sign-in-title"), m_app.get()),
             QStringLiteral("Enter the code"));
    QCOMPARE(textOf(QStringLiteral("signin-sent-to"), m_app.get()),
             QStringLiteral("Code sent to +977 9812345678"));
    QCOMPARE(textOf(QStringLiteral("signin-dev-code"), m_app.get()),
             QStringLiteral("Development server: the code is 123456."));
    auto *resend = findVisibleAs<AppButton>(QStringLiteral("signin-resend"), m_app.get());
    QCOMPARE(resend->label(), QStringLiteral("Send again in 30 s"));
    QVERIFY(!resend->isEnabled());
    // The timers fire inside advance(), so the label can be compared straight away: 30 - 1 gives
    // 29, and the 29 seconds that follow bring it to zero.
    m_backend->clock.advance(std::chrono::seconds(1));
    QCOMPARE(resend->label(), QStringLiteral("Send again in 29 s"));
    m_backend->clock.advance(std::chrono::seconds(29));
    QCOMPARE(resend->label(), QStringLiteral("Send again"));
    QVERIFY(resend->isEnabled());
    // At zero the countdown stops its timer and does not go on ticking unseen.
    QCOMPARE(m_backend->clock.activeTimers(), 0);

    // "Send again" tries the device secret first (none here), then sends a new code.
    m_backend->server.clearLog();
    QVERIFY(click(resend));
    // The log was cleared after the first code went out, so the one request counted here is the
    // one from "Send again".
    QTRY_COMPARE(m_backend->server.log("POST", QStringLiteral("/auth/otp/send")).size(), 1);
    QTRY_COMPARE(resend->label(), QStringLiteral("Send again in 30 s"));

    typeCodeAndVerify(QStringLiteral("123456"));
    QTRY_VERIFY(m_result->done);
    QCOMPARE(m_result->value, std::optional<bool>(true));
    QTRY_COMPARE(m_app->gate()->shown(), AuthGate::Shown::shell);
}

void TestSignIn::otherNumberStopsCountdown()
{
    QVERIFY(openDialog());
    typePhoneAndSend(kCandidate);
    QTRY_COMPARE(dialog()->step(), Step::code);
    // Two digits are refused on the spot, which leaves an error line that going back to the phone
    // step must take away.
    typeCodeAndVerify(QStringLiteral("12"));
    QVERIFY(key(QStringLiteral("sign-in-error")));
    m_backend->clock.advance(std::chrono::seconds(3));
    QVERIFY(click(QStringLiteral("signin-change"), m_app.get()));
    QCOMPARE(dialog()->step(), Step::phone);
    QVERIFY(!key(QStringLiteral("sign-in-error")));
    QCOMPARE(m_backend->clock.activeTimers(), 0);
    // 30 seconds less the 3 that passed.
    QCOMPARE(dialog()->secondsToResend(), 27); // stopped, not reset
    QCOMPARE(textOf(QStringLiteral("signin-phone"), m_app.get()), kCandidate);
    // The code field is hidden on the phone step, so it is reached with findChild; key() would not
    // find it. What was typed there is kept.
    QCOMPARE(dialog()->findChild<QLineEdit *>(QStringLiteral("signin-code"))->text(),
             QStringLiteral("12"));
    // Sending again starts over from the new answer.
    QVERIFY(click(QStringLiteral("signin-send"), m_app.get()));
    QTRY_COMPARE(dialog()->step(), Step::code);
    // The count that stopped at 27 is replaced by the full wait from the new answer.
    QCOMPARE(dialog()->secondsToResend(), 30);
}

void TestSignIn::resendInZeroEnablesAtOnce()
{
    // Scripted before the dialog opens, so that it is in place when the send request arrives. It
    // holds a wait of zero and no code.
    m_backend->server.script("POST", QStringLiteral("/auth/otp/send"),
                             dev::Response::json(dev::Json{{"resend_in", 0}, {"expires_in", 300}}));
    QVERIFY(openDialog());
    typePhoneAndSend(kCandidate);
    QTRY_COMPARE(dialog()->step(), Step::code);
    auto *resend = findVisibleAs<AppButton>(QStringLiteral("signin-resend"), m_app.get());
    QCOMPARE(resend->label(), QStringLiteral("Send again"));
    QVERIFY(resend->isEnabled());
    // With nothing to count down, no timer is started at all.
    QCOMPARE(m_backend->clock.activeTimers(), 0);
    // A production answer carries no code.
    QVERIFY(!key(QStringLiteral("signin-dev-code")));
}

void TestSignIn::nameStepForNewAccount()
{
    QVERIFY(openDialog());
    typePhoneAndSend(kNewcomer);
    QTRY_COMPARE(dialog()->step(), Step::code);
    QVERIFY(typeInto(QStringLiteral("signin-code"), QStringLiteral("222222"), m_app.get()));
    // Return in the code field does the same as a click on the verify button, which the other
    // tests use.
    QTest::keyClick(dialog()->findChild<QLineEdit *>(QStringLiteral("signin-code")),
                    Qt::Key_Return);
    QTRY_COMPARE(dialog()->step(), Step::name);
    QCOMPARE(textOf(QStringLiteral("sign-in-title"), m_app.get()), QStringLiteral("Your name"));
    // Signed in already: the shell is behind the dialog, which has no Cancel now.
    QTRY_COMPARE(m_app->gate()->shown(), AuthGate::Shown::shell);
    QVERIFY(!key(QStringLiteral("signin-cancel")));
    // Spaces alone count as no name, and the dialog stays open for another try.
    typeNameAndContinue(QStringLiteral("   "));
    QCOMPARE(textOf(QStringLiteral("sign-in-error"), m_app.get()),
             QStringLiteral("Enter your name."));
    // Typed in small letters, it is written as a name is.
    typeNameAndContinue(QStringLiteral(" ram thapa "));
    QTRY_VERIFY(m_result->done);
    QCOMPARE(m_result->value, std::optional<bool>(true));
    const AuthState state = m_backend->c().read(authProvider);
    QCOMPARE(std::get<SignedIn>(state).user.fullName, QStringLiteral("Ram Thapa"));
    // One request for two tries: the blank name was never sent.
    QCOMPARE(m_backend->server.log("PATCH", QStringLiteral("/auth/me")).size(), 1);
}

void TestSignIn::knownDeviceSkipsTheCode()
{
    signInThenOut();
    if (QTest::currentTestFailed())
        return;

    // signInThenOut() sent a code of its own; without clearing the log the check for no
    // /auth/otp/send would fail.
    m_backend->server.clearLog();
    QVERIFY(openDialog());
    // Written differently from kCandidate but normalised to the same ten digits, so the computer
    // is still recognised for this account.
    typePhoneAndSend(QStringLiteral("+977-981-234-5678"));
    // The dialog finishes straight from the phone step, with no code typed.
    QTRY_VERIFY(m_result->done);
    QCOMPARE(m_result->value, std::optional<bool>(true));
    QCOMPARE(m_backend->server.log("POST", QStringLiteral("/auth/device/signin")).size(), 1);
    QVERIFY(m_backend->server.log("POST", QStringLiteral("/auth/otp/send")).isEmpty());
    QTRY_COMPARE(m_app->gate()->shown(), AuthGate::Shown::shell);
}

void TestSignIn::refusedDeviceSecretAsksForCode()
{
    signInThenOut();
    if (QTest::currentTestFailed())
        return;

    m_backend->store.deviceSecrets.clear(); // the backend forgot this computer: 401
    m_backend->server.clearLog();
    QVERIFY(openDialog());
    typePhoneAndSend(kCandidate);
    QTRY_COMPARE(dialog()->step(), Step::code);
    // The device secret is tried once and, when refused, the code is sent in the same go, without
    // a second click.
    QCOMPARE(m_backend->server.log("POST", QStringLiteral("/auth/device/signin")).size(), 1);
    QCOMPARE(m_backend->server.log("POST", QStringLiteral("/auth/otp/send")).size(), 1);
    // The refusal stays between client and server: the person sees the ordinary code step and no
    // red line.
    QVERIFY(!key(QStringLiteral("sign-in-error")));
}

void TestSignIn::serverErrorKeepsStep()
{
    QVERIFY(openDialog());
    typePhoneAndSend(kCandidate);
    QTRY_COMPARE(dialog()->step(), Step::code);
    // Long enough to pass the dialog's own check, unlike "123", but not the 123456 of this
    // account, so it is the server that turns it down.
    typeCodeAndVerify(QStringLiteral("999999"));
    QTRY_VERIFY(key(QStringLiteral("sign-in-error")));
    QVERIFY(!textOf(QStringLiteral("sign-in-error"), m_app.get()).isEmpty());
    QCOMPARE(dialog()->step(), Step::code);
    QVERIFY(!dialog()->isBusy());
    // The field has to be usable again after the failure, or the person could not correct the
    // code.
    QVERIFY(key(QStringLiteral("signin-code"))->isEnabled());
    QCOMPARE(m_app->gate()->shown(), AuthGate::Shown::guest);
}

void TestSignIn::errorLineIsInViewOnEveryStep_data()
{
    // The step on which the error is to appear; the test first walks the dialog there and then
    // enters the row's input.
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("error"); // empty: the client's own offline message
    QTest::addColumn<QString>("screenshot");
    const QString badPhone =
        QStringLiteral("Enter your 10-digit phone number, for example 98XXXXXXXX.");
    QTest::newRow("phone, empty") << Step::phone << QString() << badPhone << QString();
    QTest::newRow("phone, short") << Step::phone << QStringLiteral("98-12") << badPhone
                                  << QString();
    QTest::newRow("phone, not Nepali") << Step::phone << QStringLiteral("9612345678") << badPhone
                                       << QStringLiteral("sign-in-phone-error");
    QTest::newRow("phone, no connection")
        << Step::phone << kCandidate << QString() << QStringLiteral("sign-in-offline-error");
    QTest::newRow("code, too short") << Step::code << QStringLiteral("12")
                                     << QStringLiteral("Enter the code from the SMS.") << QString();
    QTest::newRow("name, empty") << Step::name << QStringLiteral("   ")
                                 << QStringLiteral("Enter your name.")
                                 << QStringLiteral("sign-in-name-error");
}

// At the window's smallest size the red line shows inside the dialog without scrolling; the fake
// clock holds the code step's countdown, so nothing else lays the dialog out again.
void TestSignIn::errorLineIsInViewOnEveryStep()
{
    QFETCH(Step, step);
    QFETCH(QString, input);
    QFETCH(QString, error);
    // Resized before the dialog opens, so that it is laid out for the small window from the start.
    m_app->resize(960, 640);
    QVERIFY(openDialog());
    if (step == Step::phone) {
        if (error.isEmpty()) {
            dev::Response drop;
            // The connection is closed without an answer, which the client sees as a lost
            // connection and not as a status from the server.
            drop.closeWithoutAnswer = true;
            m_backend->server.script("POST", QStringLiteral("/auth/otp/send"), drop, 2);
        }
        typePhoneAndSend(input);
    } else {
        // Only the new account reaches the name step, so the number follows from the step the row
        // asks for.
        typePhoneAndSend(step == Step::code ? kCandidate : kNewcomer);
        QTRY_COMPARE(dialog()->step(), Step::code);
        if (step == Step::code) {
            typeCodeAndVerify(input);
        } else {
            typeCodeAndVerify(QStringLiteral("222222"));
            // The name field can be typed into only once the server has accepted the code and the
            // step has changed.
            QTRY_COMPARE(dialog()->step(), Step::name);
            typeNameAndContinue(input);
        }
    }
    QTRY_VERIFY(key(QStringLiteral("sign-in-error")));
    // The row with the lost connection is busy until the request has failed; the step and the
    // layout are checked after that.
    QTRY_VERIFY(!dialog()->isBusy());
    QCOMPARE(dialog()->step(), step);
    if (error.isEmpty())
        QVERIFY(!textOf(QStringLiteral("sign-in-error"), m_app.get()).isEmpty());
    else
        QCOMPARE(textOf(QStringLiteral("sign-in-error"), m_app.get()), error);

    QWidget *line = key(QStringLiteral("sign-in-error"));
    auto *scroll = dialog()->findChild<QScrollArea *>();
    QWidget *viewport = scroll->viewport();
    // Maps the line's rectangle into the viewport's coordinates and asks for all of it to be
    // inside, so a line cut off at the bottom edge does not count as seen.
    const auto lineInView = [&] {
        return viewport->rect().contains(QRect(line->mapTo(viewport, QPoint(0, 0)), line->size()));
    };
    QTRY_VERIFY(lineInView());
    // Whole: as high as its lines need, not squeezed into the room there was.
    QTRY_COMPARE(dialog()->height(), dialog()->heightForWidth(dialog()->width()));
    QTRY_COMPARE(line->height(), line->heightForWidth(line->width()));
    // Looked at again because the dialog may have changed its height since the first check.
    QVERIFY(lineInView());
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    // The dialog may not grow past the window to make room for the error: at 960 by 640 all of it
    // still has to fit.
    QVERIFY(m_app->rect().contains(
        QRect(dialog()->mapTo(m_app.get(), QPoint(0, 0)), dialog()->size())));
    QFETCH(QString, screenshot);
    if (!screenshot.isEmpty()) {
        // The scroll bar that the longer text brought in goes with the next layout pass.
        QVERIFY(waitUntilLaidOut(m_app.get()));
        QVERIFY(!saveScreenshot(m_app.get(), screenshot).isEmpty());
    }
}

void TestSignIn::cancelAndEscape()
{
    QVERIFY(openDialog());
    // Esc and a click on the scrim leave the dialog open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The dialog's parent is the scrim, and the point near its corner lies outside the dialog.
    QTest::mouseClick(m_app->dialogs()->topDialog()->parentWidget(), Qt::LeftButton, {},
                      QPoint(5, 5));
    QCOMPARE(m_app->dialogs()->count(), 1);
    // While busy, Cancel is disabled.
    dev::Response held = dev::Response::json(dev::Json{{"resend_in", 30}, {"expires_in", 300}});
    // The server keeps this answer back until release() is called with the same tag, so the busy
    // state lasts long enough to be checked.
    held.holdTag = QStringLiteral("send");
    m_backend->server.script("POST", QStringLiteral("/auth/otp/send"), held);
    typePhoneAndSend(kCandidate);
    QTRY_VERIFY(dialog()->isBusy());
    QVERIFY(!key(QStringLiteral("signin-cancel"))->isEnabled());
    QVERIFY(!key(QStringLiteral("signin-phone"))->isEnabled());
    // Waits for the request to reach the server and be held, so that release() has an answer to
    // let go.
    QTRY_COMPARE(m_backend->server.heldCount(QStringLiteral("send")), 1);
    m_backend->server.release(QStringLiteral("send"));
    QTRY_VERIFY(!dialog()->isBusy());
    QCOMPARE(dialog()->error().value_or(QString()), QString());
    QCOMPARE(dialog()->step(), Step::code);
    QVERIFY(click(QStringLiteral("signin-change"), m_app.get()));
    QVERIFY(click(QStringLiteral("signin-cancel"), m_app.get()));
    QTRY_VERIFY(m_result->done);
    // Cancelling is an ordinary end with the value false, not an outcome without a value.
    QCOMPARE(m_result->value, std::optional<bool>(false));
    QCOMPARE(m_app->dialogs()->count(), 0);
    QCOMPARE(m_app->gate()->shown(), AuthGate::Shown::guest);
}

// This slot has the same name as the function it tests and hides it inside the class, so the calls
// below need the zp:: in front.
void TestSignIn::ensureSignedIn()
{
    // Signed out: Cancel gives no.
    auto first = start(zp::ensureSignedIn(m_app->gate()));
    QVERIFY(waitForVisible(QStringLiteral("signin-cancel"), 5000, m_app.get()));
    QVERIFY(click(QStringLiteral("signin-cancel"), m_app.get()));
    QTRY_VERIFY(first->done);
    QCOMPARE(first->value, std::optional<bool>(false));

    // A new account without a name is asked for one, then yes.
    auto second = start(zp::ensureSignedIn(m_app->gate()));
    QVERIFY(waitForVisible(QStringLiteral("signin-phone"), 5000, m_app.get()));
    typePhoneAndSend(kNewcomer);
    QTRY_VERIFY(key(QStringLiteral("signin-code")));
    typeCodeAndVerify(QStringLiteral("222222"));
    QTRY_VERIFY(key(QStringLiteral("signin-name")));
    typeNameAndContinue(QStringLiteral("Ram Thapa"));
    QTRY_VERIFY(second->done);
    QCOMPARE(second->value, std::optional<bool>(true));

    // Signed in with a name: yes without a dialog.
    QTRY_COMPARE(m_app->dialogs()->count(), 0);
    // Given the navigator this time, not the gate. The wait above lets the second dialog go first;
    // otherwise the count of 0 at the end could still see it.
    auto third = start(zp::ensureSignedIn(m_app->navigator()));
    QTRY_VERIFY(third->done);
    QCOMPARE(third->value, std::optional<bool>(true));
    QCOMPARE(m_app->dialogs()->count(), 0);
}

// The class is declared in this source file, so the moc output with its slots has to be included
// below for the program to link.
QTEST_MAIN(TestSignIn)
#include "test_sign_in.moc"
