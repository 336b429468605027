/*
 * Makes sure the user has agreed to being recorded, asking in a dialog when no consent is on
 * record. ensureRecordingConsent() is the way in: it answers at once if consent is already given,
 * otherwise it shows the dialog and waits for its result. In the dialog, agreeing first saves the
 * consent through the auth controller and closes with true only once that succeeded; declining
 * closes with false. A failed save leaves the dialog open for another try.
 */
#include "features/consent/recording_consent.h"

#include "core/async.h"
#include "data/api_exception.h"
#include "data/auth_provider.h"
#include "kit/navigation/dialog_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/dialog_panel.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace zp {

Q_LOGGING_CATEGORY(lcConsent, "zp.consent")

namespace {

// Plain pointers to string literals, which live as long as the program, so the table can be
// constexpr and is turned into QString only when the dialog is built.
struct Point {
    const char *icon;
    const char *title;
    const char *text;
};

// The dialog shows one row for each entry, in this order. The texts tell users what is recorded
// and how long it is kept, so they have to stay in step with what the system does.
constexpr Point kPoints[] = {
    {"computer_outlined", "Computer test",
     "A video of your whole screen, from when you press Start until you finish. Close anything "
     "private first: everything on the screen is recorded, including messages that pop up."},
    {"mic_none_outlined", "Mock interview and group discussion",
     "Your voice and what the panel says while the session runs. The words are also written "
     "down, so that your answers can be marked."},
    {"lock_outline", "Who handles it",
     "Our system marks it, using outside services that process the video and the sound for us "
     "(for speech, voices and marking). It is not shown to other candidates."},
    {"delete_outline", "How long it is kept",
     "The video of your computer test is deleted from our server as soon as it has been marked: "
     "only your marks and result stay. The written words of your interviews and discussions stay "
     "in your account so that you can read them again. You can ask us to delete anything at any "
     "time: press Help and call or message us."},
};

} // namespace

// Watching, not just reading, ties the answer to the sign-in state, so it follows a sign-in, a
// sign-out or a newly saved consent. Signed out, no version and version 0 all count as not given;
// version 1 or higher counts as given, with no check for a particular version.
bool consentGivenFrom(Ref &ref)
{
    const AuthState state = ref.watch(authProvider);
    const auto *in = std::get_if<SignedIn>(&state);
    return in && in->user.consentVersion && *in->user.consentVersion > 0;
}

RecordingConsentDialog::RecordingConsentDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("consent-dialog"));
    setMaximumSize(540, 640);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(540, 640, this);
    outer->addWidget(panel);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(
        new IconGlyph(QStringLiteral("videocam_outlined"), Palette::blue, 24, panel));
    titleRow->addWidget(
        styledText(QStringLiteral("Before you start: recording"), TextStyles::title(), panel), 1);
    panel->header()->addLayout(titleRow);

    QWidget *body = panel->bodyWidget();
    panel->body()->addWidget(styledText(
        QStringLiteral("The computer test, the mock interview and the group discussion are "
                       "recorded, so that they can be marked and so that you can look at them "
                       "again afterwards. Please read what is recorded."),
        TextStyles::body(), body));
    for (const Point &point : kPoints) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconGlyph(QString::fromLatin1(point.icon), Palette::blue, 22, body), 0,
                       Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(styledText(QString::fromUtf8(point.title),
                                    TextStyles::body().withWeight(QFont::DemiBold), body));
        texts->addWidget(styledText(QString::fromUtf8(point.text), TextStyles::mutedBody(), body));
        row->addLayout(texts, 1);
        panel->body()->addLayout(row);
    }
    panel->body()->addWidget(styledText(
        QStringLiteral("You can say no. Then these three cannot be started, but the typing tests "
                       "and everything else in the app still work."),
        TextStyles::mutedBody(), body));
    // Made empty and hidden; agree() fills and shows it when the save is refused.
    m_error = styledText(QString(), TextStyles::body().withColour(Palette::redSoft), body);
    m_error->setObjectName(QStringLiteral("consent-error"));
    m_error->hide();
    panel->body()->addWidget(m_error);

    m_no = new AppButton(QStringLiteral("Not now"), panel);
    m_no->setObjectName(QStringLiteral("consent-no"));
    m_no->setVariant(AppButtonVariant::outline);
    // Ends the lifetime before closing, in the same order as agree() does after a successful save.
    m_no->setOnPressed([this] {
        m_lifetime.end();
        DialogHost::close(this, false);
    });
    m_yes = new AppButton(QStringLiteral("I agree"), panel);
    m_yes->setObjectName(QStringLiteral("consent-yes"));
    m_yes->setIconName(QStringLiteral("check"));
    // The press handler cannot wait for a coroutine, so agree() runs detached, with the log
    // category and a description passed along.
    m_yes->setOnPressed(
        [this] { startDetached(agree(), lcConsent(), "agreeing to the recording"); });
    panel->footer()->addStretch(1);
    panel->footer()->addWidget(m_no);
    panel->footer()->addWidget(m_yes);
}

// Locks the dialog while the answer is being saved: declining is disabled so that it cannot cross
// a save under way, and m_busy makes agree() ignore a second press.
void RecordingConsentDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_no->setEnabled(!busy);
    m_yes->setBusy(busy);
}

QCoro::Task<> RecordingConsentDialog::agree()
{
    if (m_busy)
        co_return;
    // Taken before the first suspension. The dialog may go away while the save is awaited, so
    // every later use of its members is preceded by a check of this local watch.
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    setBusy(true);
    m_error->hide();
    try {
        AuthController &auth = Container::of(this).read(authProvider.notifier());
        QCoro::Task<> task = auth.acceptRecordingConsent();
        co_await std::move(task);
        if (!watch.gone()) {
            m_lifetime.end();
            DialogHost::close(this, true);
        }
        // Leaves the dialog busy on purpose: it is closing, and the buttons must not come back to
        // life.
        co_return;
    } catch (const ApiException &error) {
        // This kind of failure carries a message fit to show to the user. The handlers below only
        // write to the log, which needs no dialog and so no check of the watch.
        if (!watch.gone()) {
            m_error->setText(QStringLiteral("Your answer could not be saved: ") + error.message());
            m_error->show();
        }
    } catch (const std::exception &error) {
        qCWarning(lcConsent, "saving the consent failed: %s", error.what());
    } catch (...) {
        qCWarning(lcConsent, "saving the consent failed");
    }
    // Reached only after a failure. Both buttons work again, so the user can retry or decline.
    if (!watch.gone())
        setBusy(false);
}

// True means the caller may start recording. The context is used only before the wait, so it need
// not survive until the dialog is answered.
[[nodiscard]] QCoro::Task<bool> ensureRecordingConsent(QWidget *context)
{
    if (Container::of(context).read(consentGivenProvider))
        co_return true;
    DialogHost *host = DialogHost::of(context);
    // With nowhere to show the question, the answer is no: recording never starts on a consent
    // that was not asked for.
    if (!host)
        co_return false;
    auto *dialog = new RecordingConsentDialog;
    const QVariant result = co_await host->showDialog(dialog, false);
    // A dialog that ends without a value gives an invalid QVariant, which counts as a refusal just
    // like an explicit false.
    co_return result.isValid() && result.toBool();
}

} // namespace zp
