/*
 * Runs sign-in by phone number as a dialog with a phone, a code and a name step, and offers
 * coroutines that open it and report whether it succeeded. A button or Enter reaches send(),
 * verify() or save(), which check the input and start the matching steps coroutine inside
 * busyFlow(), where the busy flag, the error line and exceptions are handled. The steps wait on
 * the auth controller, then move on with showStep() or end with finish(). The dialog can close
 * during a wait, so the lifetime watch is checked after each one before members are touched.
 */
#include "features/auth/sign_in_dialog.h"

#include "core/async.h"
#include "core/clock.h"
#include "data/api_exception.h"
#include "data/auth_provider.h"
#include "data/providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/dialog_panel.h"
#include "kit/widgets/labeled_field.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace zp {

Q_LOGGING_CATEGORY(lcSignIn, "zp.auth.signin")

namespace {

const QColor kErrorColour(0xF8, 0x71, 0x71);

// Drops every character a phone number cannot hold, keeping the cursor where it was.
void filterPhone(QLineEdit *edit)
{
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    QString kept;
    // Counts the kept characters left of the cursor, which is where the cursor belongs afterwards:
    // "98a1" with the cursor at 3 becomes "981" with the cursor at 2.
    int keptBeforeCursor = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const bool ok = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
                        ch == QLatin1Char(' ') || ch == QLatin1Char('+') || ch == QLatin1Char('-');
        if (!ok)
            continue;
        kept += ch;
        if (i < cursor)
            ++keptBeforeCursor;
    }
    if (kept == text)
        return;
    // setText moves the cursor to the end, so it is put back afterwards. It does not emit
    // textEdited, so the filter does not call itself.
    edit->setText(kept);
    edit->setCursorPosition(keptBeforeCursor);
}

// Keeps the fixed prefix as high as the field, so that it sits on the text's line.
class PrefixFollower final : public QObject {
public:
    // The edit is the parent and so owns the follower; callers can create it and forget it.
    PrefixFollower(QLineEdit *edit, QWidget *prefix) : QObject(edit), m_prefix(prefix)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *edit = static_cast<QWidget *>(watched);
            m_prefix->setGeometry(12, 0, m_prefix->width(), edit->height());
        }
        // Returning false lets the edit still handle its own resize.
        return false;
    }

private:
    QWidget *m_prefix;
};

AppButton *textButton(const QString &label, const QString &key, QWidget *parent)
{
    auto *button = new AppButton(label, parent);
    button->setObjectName(key);
    button->setVariant(AppButtonVariant::ghost);
    return button;
}

} // namespace

// Reduces any spelling of a mobile number to its ten digits, or gives nullopt. Separators and the
// plus sign are dropped first, so only the digits decide.
std::optional<QString> nepaliMobile(const QString &text)
{
    QString digits;
    for (const QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits += ch;
    }
    // Only the two zeros go here, leaving "977" and the number for the next test: 15 digits become
    // 13, then 10.
    if (digits.startsWith(QLatin1String("00977")))
        digits.remove(0, 2);
    // The length test protects local numbers that themselves begin with 977: such a number has 10
    // digits, not 13, and must stay whole.
    if (digits.startsWith(QLatin1String("977")) && digits.size() == 13)
        digits.remove(0, 3);
    static const QRegularExpression mobile(QStringLiteral("^9[78]\\d{8}$"));
    if (!mobile.match(digits).hasMatch())
        return std::nullopt;
    return digits;
}

// All three steps and their buttons are built up front and later only shown or hidden, so typed
// text survives a change of step. showStep() comes last because it touches widgets of each step.
SignInDialog::SignInDialog(bool atNameStep, QWidget *parent)
    : QWidget(parent), m_step(atNameStep ? Step::name : Step::phone)
{
    setObjectName(QStringLiteral("sign-in-dialog"));
    // 400 px of content inside the panel's padding.
    constexpr int kWidth = 400 + 48;
    setMaximumWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(kWidth, 720, this);
    m_panel = panel;
    outer->addWidget(panel);

    m_title = styledText(QString(), TextStyles::title(), panel);
    m_title->setObjectName(QStringLiteral("sign-in-title"));
    panel->header()->addWidget(m_title);

    m_steps[0] = buildPhoneStep();
    m_steps[1] = buildCodeStep();
    m_steps[2] = buildNameStep();
    auto *content = new QWidget(panel->bodyWidget());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10); // the gap above the error line
    // The pages are created without a parent; this hands them to the content widget, which then
    // owns them.
    for (QWidget *step : m_steps) {
        step->setParent(content);
        column->addWidget(step);
    }
    m_errorLabel =
        styledText(QString(), TextStyles::body().withSize(14).withColour(kErrorColour), content);
    m_errorLabel->setObjectName(QStringLiteral("sign-in-error"));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);
    panel->body()->addWidget(content);

    panel->footer()->addStretch(1);
    // The build functions above must have run by now, since they create these buttons. The order
    // here is the order in the footer, of which showStep() leaves only the current step's buttons
    // visible.
    for (AppButton *b : {m_cancel, m_sendButton, m_change, m_resend, m_verify, m_continue})
        panel->footer()->addWidget(b);

    showStep(m_step);
}

SignInDialog::~SignInDialog() = default;

QWidget *SignInDialog::buildPhoneStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_phoneField = new LabeledField(QStringLiteral("Phone number"), page);
    QLineEdit *edit = m_phoneField->edit();
    edit->setObjectName(QStringLiteral("signin-phone"));
    m_phoneField->setHint(QStringLiteral("98XXXXXXXX"));
    edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The fixed prefix sits inside the field, before the text.
    auto *prefix =
        styledText(QStringLiteral("+977  "), TextStyles::body().withColour(Palette::muted), edit);
    prefix->setObjectName(QStringLiteral("signin-phone-prefix"));
    prefix->setWordWrap(false);
    // Clicks on the prefix fall through to the edit, so they still place the cursor.
    prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int prefixWidth = prefix->sizeHint().width();
    prefix->setGeometry(12, 0, prefixWidth, 36);
    prefix->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    new PrefixFollower(edit, prefix);
    // Moves the typed text to the right of the prefix, which is only drawn over the field and is
    // never part of its text.
    edit->setTextMargins(prefixWidth + 4, 0, 0, 0);
    connect(edit, &QLineEdit::textEdited, this, [edit] { filterPhone(edit); });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        // send() checks the number before busyFlow() looks at the busy flag, so without this test
        // Enter during a request could put up an error.
        if (!m_busy)
            send();
    });
    column->addWidget(m_phoneField);

    m_cancel = textButton(QStringLiteral("Cancel"), QStringLiteral("signin-cancel"), this);
    m_cancel->setOnPressed([this] { finish(false); });
    m_sendButton = new AppButton(QStringLiteral("Send code"), this);
    m_sendButton->setObjectName(QStringLiteral("signin-send"));
    m_sendButton->setOnPressed([this] { send(); });
    return page;
}

QWidget *SignInDialog::buildCodeStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_sentTo =
        styledText(QString(), TextStyles::body().withSize(14).withColour(Palette::muted), page);
    m_sentTo->setObjectName(QStringLiteral("signin-sent-to"));
    column->addWidget(m_sentTo);
    m_devCodeLabel =
        styledText(QString(), TextStyles::body().withSize(12).withColour(Palette::muted), page);
    m_devCodeLabel->setObjectName(QStringLiteral("signin-dev-code"));
    column->addWidget(m_devCodeLabel);
    column->addSpacing(14);
    m_codeField = new LabeledField(QStringLiteral("SMS code"), page);
    QLineEdit *edit = m_codeField->edit();
    edit->setObjectName(QStringLiteral("signin-code"));
    edit->setMaxLength(6);
    // The pattern accepts each length from 0 to 6. QLineEdit emits returnPressed only for
    // acceptable input, so a short code still reaches verify(), which then explains what is
    // needed.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            verify();
    });
    column->addWidget(m_codeField);

    m_change = textButton(QStringLiteral("Other number"), QStringLiteral("signin-change"), this);
    // The code already sent is left behind: the countdown ends and the phone step returns with the
    // number still in its field, ready to be edited.
    m_change->setOnPressed([this] {
        stopCountdown();
        setError(std::nullopt);
        showStep(Step::phone);
    });
    m_resend = textButton(QStringLiteral("Send again"), QStringLiteral("signin-resend"), this);
    m_resend->setOnPressed([this] { send(); });
    m_verify = new AppButton(QStringLiteral("Sign in"), this);
    m_verify->setObjectName(QStringLiteral("signin-verify"));
    m_verify->setOnPressed([this] { verify(); });
    return page;
}

QWidget *SignInDialog::buildNameStep()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    m_nameField = new LabeledField(QStringLiteral("Full name"), page);
    QLineEdit *edit = m_nameField->edit();
    edit->setObjectName(QStringLiteral("signin-name"));
    edit->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_nameField->setCapitalisesWords(true);
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            save();
    });
    column->addWidget(m_nameField);
    m_continue = new AppButton(QStringLiteral("Continue"), this);
    m_continue->setObjectName(QStringLiteral("signin-name-continue"));
    m_continue->setOnPressed([this] { save(); });
    return page;
}

// Makes one step current: title, page, footer buttons and focus. The step's value indexes the
// titles here, the pages in m_steps and the fields in focusStep(), so these must keep the same
// order.
void SignInDialog::showStep(Step step)
{
    m_step = step;
    static const QString titles[] = {QStringLiteral("Sign up or log in"),
                                     QStringLiteral("Enter the code"), QStringLiteral("Your name")};
    m_title->setText(titles[int(step)]);
    for (int i = 0; i < 3; ++i)
        m_steps[i]->setVisible(i == int(step));
    m_cancel->setVisible(step == Step::phone);
    m_sendButton->setVisible(step == Step::phone);
    m_change->setVisible(step == Step::code);
    m_resend->setVisible(step == Step::code);
    m_verify->setVisible(step == Step::code);
    m_continue->setVisible(step == Step::name);
    if (step == Step::code) {
        // m_phone, m_devCode and the countdown are read here, so sendSteps() sets them before it
        // shows this step.
        m_sentTo->setText(QStringLiteral("Code sent to +977 ") + m_phone);
        m_devCodeLabel->setVisible(m_devCode.has_value());
        if (m_devCode)
            m_devCodeLabel->setText(
                QStringLiteral("Development server: the code is %1.").arg(*m_devCode));
        updateResendButton();
    }
    // Applies the present busy state again rather than clearing it. A caller that wants the new
    // step usable must call setBusy(false) first, or its field stays disabled and focusStep()
    // passes it over.
    setBusy(m_busy);
    focusStep();
}

// The size questions go straight to the panel, whose content decides how tall the dialog must be.
QSize SignInDialog::sizeHint() const
{
    return m_panel->sizeHint();
}

int SignInDialog::heightForWidth(int width) const
{
    return m_panel->heightForWidth(width);
}

void SignInDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusStep();
    // Again once the dialog host has placed its own focus.
    QTimer::singleShot(0, this, [this] { focusStep(); });
}

void SignInDialog::focusStep()
{
    LabeledField *fields[] = {m_phoneField, m_codeField, m_nameField};
    QLineEdit *edit = fields[int(m_step)]->edit();
    if (edit->isEnabled())
        edit->setFocus(Qt::OtherFocusReason);
}

// Locks or frees the inputs of all steps at once, so a request cannot be overtaken by an edit, a
// cancel or a change of number.
void SignInDialog::setBusy(bool busy)
{
    const bool wasBusy = m_busy;
    m_busy = busy;
    for (LabeledField *field : {m_phoneField, m_codeField, m_nameField})
        field->edit()->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_change->setEnabled(!busy);
    m_sendButton->setBusy(busy);
    m_verify->setBusy(busy);
    m_continue->setBusy(busy);
    updateResendButton();
    // Disabling the field took the focus from it, so it is given back, but only on the change from
    // busy to free.
    if (wasBusy && !busy)
        focusStep();
}

// Passing nullopt hides the line. updateGeometry() tells the surrounding layout that the wanted
// height may have changed.
void SignInDialog::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    updateGeometry();
}

// Sending again needs both an idle dialog and a finished countdown, so this runs whenever either
// changes.
void SignInDialog::updateResendButton()
{
    m_resend->setLabel(m_resendIn >= 1 ? QStringLiteral("Send again in %1 s").arg(m_resendIn)
                                       : QStringLiteral("Send again"));
    m_resend->setEnabled(!m_busy && m_resendIn <= 0);
}

// Replaces any countdown still running. With 2 seconds the label shows 2, then 1, and the second
// tick enables the button; with 0 no timer is created and the button is free at once.
void SignInDialog::startCountdown(qint64 seconds)
{
    stopCountdown();
    // Clamping comes before the narrowing to int: a negative wait becomes 0 and anything above a
    // day becomes 86400.
    m_resendIn = int(std::clamp<qint64>(seconds, 0, 24 * 3600));
    if (m_resendIn > 0) {
        Clock *clock = Container::of(this).read(clockProvider);
        m_countdown = clock->createTimer();
        connect(m_countdown.get(), &Timer::timeout, this, &SignInDialog::tick);
        m_countdown->start(std::chrono::seconds(1));
    }
    updateResendButton();
}

// Leaves m_resendIn as it is. Not to be used from the tick that ends the countdown, because
// reset() destroys the timer immediately.
void SignInDialog::stopCountdown()
{
    if (m_countdown)
        m_countdown->stop();
    m_countdown.reset();
}

void SignInDialog::tick()
{
    if (m_lifetime.ended()) {
        stopCountdown();
        return;
    }
    m_resendIn -= 1;
    updateResendButton();
    if (m_resendIn <= 0) {
        // The timer fired this very call: stop it, and drop it once the call has returned.
        m_countdown->stop();
        // Releasing first empties m_countdown, so a later stopCountdown() finds nothing and the
        // timer is not deleted twice.
        m_countdown.release()->deleteLater();
    }
}

// The first call wins and later ones do nothing. The lifetime ends before the dialog closes, so a
// coroutine that resumes afterwards sees it is gone and stops.
void SignInDialog::finish(bool result)
{
    if (m_lifetime.ended())
        return;
    m_lifetime.end();
    stopCountdown();
    DialogHost::close(this, result);
}

AuthController &SignInDialog::auth()
{
    return Container::of(this).read(authProvider.notifier());
}

// Serves both the first sending and "Send again". The latter reads the phone field too, which is
// hidden in the code step but keeps its text.
void SignInDialog::send()
{
    const std::optional<QString> phone = nepaliMobile(m_phoneField->edit()->text());
    if (!phone) {
        setError(QStringLiteral("Enter your 10-digit phone number, for example 98XXXXXXXX."));
        return;
    }
    startDetached(busyFlow([this, phone = *phone] { return sendSteps(phone); }, "sending the code"),
                  lcSignIn(), "sending the code");
}

void SignInDialog::verify()
{
    const QString code = m_codeField->edit()->text().trimmed();
    if (code.size() < 4) {
        setError(QStringLiteral("Enter the code from the SMS."));
        return;
    }
    // Takes m_phone, the number the code was sent to, and not the field's text. Code and number
    // are captured by value because the coroutine outlives this call.
    startDetached(
        busyFlow([this, code, phone = m_phone] { return verifySteps(code, phone); }, "signing in"),
        lcSignIn(), "checking the code");
}

void SignInDialog::save()
{
    const QString name = m_nameField->edit()->text().trimmed();
    if (name.isEmpty()) {
        setError(QStringLiteral("Enter your name."));
        return;
    }
    startDetached(busyFlow([this, name] { return saveSteps(name); }, "saving the name"), lcSignIn(),
                  "saving the name");
}

// Wraps one request: refuses a second while one runs, clears the old error, locks the dialog and
// turns failures into a message or a log line. Taking `steps` by value keeps its captures alive
// across the wait, while `what` is only a pointer and must be a string literal or live as long.
QCoro::Task<> SignInDialog::busyFlow(std::function<QCoro::Task<>()> steps, const char *what)
{
    if (m_busy)
        co_return;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    setError(std::nullopt);
    setBusy(true);
    try {
        co_await steps();
        // Success skips the unlocking below: the steps have either called setBusy(false)
        // themselves before changing step, or closed the dialog.
        co_return;
    } catch (const ApiException &error) {
        // Only this kind of error has text for the user. The others are logged, and the dialog is
        // unlocked without a message.
        if (!watch.gone())
            setError(error.message());
    } catch (const std::exception &error) {
        qCWarning(lcSignIn, "%s failed: %s", what, error.what());
    } catch (...) {
        qCWarning(lcSignIn, "%s failed", what);
    }
    if (!watch.gone())
        setBusy(false);
}

// Tries the known device first and asks for an SMS code only if that gives no result. A known user
// without a name goes straight to the name step, and one with a name is done.
QCoro::Task<> SignInDialog::sendSteps(QString phone)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    AuthController &controller = auth();
    QCoro::Task<std::optional<AuthResult>> knownTask = controller.signInKnownDevice(phone);
    const std::optional<AuthResult> known = co_await std::move(knownTask);
    if (watch.gone())
        co_return;
    if (known) {
        if (known->needsName) {
            setBusy(false);
            showStep(Step::name);
        } else {
            finish(true);
        }
        co_return;
    }
    QCoro::Task<OtpSent> sendTask = controller.sendCode(phone);
    const OtpSent sent = co_await std::move(sendTask);
    if (watch.gone())
        co_return;
    // Stored only once the code has gone out, so a failed sending leaves the previous number and
    // code in place.
    m_phone = phone;
    m_devCode = sent.devCode;
    m_codeField->edit()->clear();
    startCountdown(sent.resendIn);
    // Unlocks before showStep(), which applies the busy state it finds and then focuses the field.
    setBusy(false);
    showStep(Step::code);
}

QCoro::Task<> SignInDialog::verifySteps(QString code, QString phone)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    QCoro::Task<AuthResult> task = auth().verifyCode(code, phone);
    const AuthResult result = co_await std::move(task);
    if (watch.gone())
        co_return;
    if (result.needsName) {
        // The name step has no resend button, so the countdown has nothing left to update.
        stopCountdown();
        setBusy(false);
        showStep(Step::name);
    } else {
        finish(true);
    }
}

QCoro::Task<> SignInDialog::saveSteps(QString name)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    QCoro::Task<> task = auth().setName(name);
    co_await std::move(task);
    if (!watch.gone())
        finish(true);
}

namespace {

// Without a dialog host the answer is false. So it is when the dialog closes with no result,
// because an invalid QVariant is tested before its value is used.
[[nodiscard]] QCoro::Task<bool> openDialog(QWidget *context, bool atNameStep)
{
    DialogHost *host = DialogHost::of(context);
    if (!host)
        co_return false;
    auto *dialog = new SignInDialog(atNameStep);
    const QVariant result = co_await host->showDialog(dialog, false);
    co_return result.isValid() && result.toBool();
}

} // namespace

[[nodiscard]] QCoro::Task<bool> showSignIn(QWidget *context)
{
    return openDialog(context, false);
}

[[nodiscard]] QCoro::Task<bool> showNameDialog(QWidget *context)
{
    return openDialog(context, true);
}

// Resolves to true when the user is signed in and any name asked for has been saved. Someone
// already signed in with a name sees no dialog.
[[nodiscard]] QCoro::Task<bool> ensureSignedIn(QWidget *context)
{
    // The navigator may be destroyed while a dialog is open. QPointer then turns null, which is
    // why it is tested again after the wait.
    QPointer<Navigator> navigator = Navigator::of(context);
    Container &container = Container::of(context);
    if (!std::holds_alternative<SignedIn>(container.read(authProvider))) {
        QCoro::Task<bool> signIn =
            showSignIn(navigator ? static_cast<QWidget *>(navigator) : context);
        const bool yes = co_await std::move(signIn);
        if (!yes || !navigator)
            co_return false;
    }
    // Read afresh, since the dialog above may have changed the state. The copy also keeps `in`
    // valid, as it points into it.
    const AuthState state = container.read(authProvider);
    const auto *in = std::get_if<SignedIn>(&state);
    // Here the name dialog's answer becomes the result, so leaving it without saving gives false
    // even though the user is signed in. Without a navigator the question is skipped and being
    // signed in is enough.
    if (in && !in->user.hasName() && in->user.id != 0 && navigator) {
        QCoro::Task<bool> named = showNameDialog(navigator);
        co_return co_await std::move(named);
    }
    co_return in != nullptr;
}

} // namespace zp
