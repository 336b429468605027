#pragma once

#include "core/lifetime_guard.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace zp {

class AppButton;
class AuthController;
class DialogPanel;
class LabeledField;
class PlainLabel;
class Timer;

// Ten digits starting 97 or 98, from a number typed with or without +977 / 00977, spaces or
// hyphens; none when it is no Nepali mobile number.
[[nodiscard]] std::optional<QString> nepaliMobile(const QString &text);

// Phone, then (unless this computer may sign in with its device secret) the SMS code, then the
// name when the account has none. Closes with true once signed in, false from Cancel.
class SignInDialog final : public QWidget {
    Q_OBJECT
public:
    enum class Step { phone, code, name };

    explicit SignInDialog(bool atNameStep, QWidget *parent = nullptr);
    ~SignInDialog() override;

    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] int secondsToResend() const { return m_resendIn; }
    [[nodiscard]] std::optional<QString> error() const { return m_error; }

    // From the panel itself: the body scrolls, so the layouts would keep the first step's size.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildPhoneStep();
    QWidget *buildCodeStep();
    QWidget *buildNameStep();
    void showStep(Step step);
    void focusStep();
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void updateResendButton();
    void startCountdown(qint64 seconds);
    void stopCountdown();
    void tick();
    void finish(bool result);
    [[nodiscard]] AuthController &auth();

    void send();
    void verify();
    void save();
    // One busy action around the steps: nothing while another runs, the error cleared at the
    // start, an ApiException's message shown, busy ended when the steps fail (on success they
    // end it themselves), and nothing changed once the dialog has closed. A failure of another
    // kind is logged as "<what> failed".
    [[nodiscard]] QCoro::Task<> busyFlow(std::function<QCoro::Task<>()> steps, const char *what);
    [[nodiscard]] QCoro::Task<> sendSteps(QString phone);
    [[nodiscard]] QCoro::Task<> verifySteps(QString code, QString phone);
    [[nodiscard]] QCoro::Task<> saveSteps(QString name);

    Step m_step;
    bool m_busy = false;
    std::optional<QString> m_error;
    QString m_phone;
    std::optional<QString> m_devCode;
    int m_resendIn = 0;
    std::unique_ptr<Timer> m_countdown;

    DialogPanel *m_panel;
    PlainLabel *m_title;
    PlainLabel *m_errorLabel;
    QWidget *m_steps[3];
    LabeledField *m_phoneField;
    LabeledField *m_codeField;
    LabeledField *m_nameField;
    PlainLabel *m_sentTo;
    PlainLabel *m_devCodeLabel;
    AppButton *m_cancel;
    AppButton *m_sendButton;
    AppButton *m_change;
    AppButton *m_resend;
    AppButton *m_verify;
    AppButton *m_continue;
    // Ended when the dialog finishes, and last declared so that it is ended first when the
    // dialog is destroyed.
    LifetimeGuard m_lifetime;
};

// The dialog at the phone step over `context`'s window; no result counts as false.
[[nodiscard]] QCoro::Task<bool> showSignIn(QWidget *context);
// The dialog at the name step.
[[nodiscard]] QCoro::Task<bool> showNameDialog(QWidget *context);
// True when the caller may go on with a signed-in candidate who has a name; asks for what is
// missing.
[[nodiscard]] QCoro::Task<bool> ensureSignedIn(QWidget *context);

} // namespace zp
