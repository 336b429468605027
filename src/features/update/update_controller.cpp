/*
 * Drives the self-update as a state machine whose state the banner and the gate watch. check()
 * asks the backend for an offer and publishes it only when its signature verifies; install()
 * verifies again, downloads, compares the hash and starts the installer. Both are coroutines on
 * one object, so m_installRunning and the in-progress states keep them apart, and a QPointer tells
 * them after a wait whether the controller still exists. outdated() makes the update mandatory, at
 * once or, during an install, when that install fails.
 */
#include "features/update/update_controller.h"

#include "core/async.h"
#include "core/config.h"
#include "core/platform.h"
#include "data/api_client.h"
#include "data/api_exception.h"
#include "data/providers.h"
#include "features/update/update_installer.h"
#include "features/update/update_signature.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace zp {

namespace {
Q_LOGGING_CATEGORY(lcUpdate, "zp.update")
} // namespace

UpdateController::~UpdateController() = default;

UpdateState UpdateController::build(Ref &ref)
{
    // Ends the ticks with the provider. With updates disabled there is no timer to reset, and no
    // check starts from here.
    ref.onDispose([this] { m_timer.reset(); });
    if (ref.read(updatesEnabledProvider)) {
        // The first check runs once the current step is done, not inside the first watch.
        QTimer::singleShot(0, this, [this] { checkInBackground(); });
        m_timer = ref.read(clockProvider)->createTimer();
        QObject::connect(m_timer.get(), &Timer::timeout, this, [this] { checkInBackground(); });
        // 21600 s become 21,600,000 ms, the unit the timer takes.
        m_timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(kCheckInterval));
    }
    return UpdateIdle{};
}

void UpdateController::checkInBackground()
{
    // check() swallows every failure itself; the task finishes on its own.
    startDetached(check(), lcUpdate(), "checking for an update");
}

void UpdateController::startInstall()
{
    startDetached(install(), lcUpdate(), "installing the update");
}

ApiClient &UpdateController::client() const
{
    return *ref().read(apiClientProvider);
}

QString UpdateController::runningVersion() const
{
    return ref().read(appConfigProvider).appVersion;
}

QCoro::Task<void> UpdateController::check()
{
    if (isUpdateInProgress(state()) || m_installRunning) {
        co_return;
    }
    QPointer<UpdateController> self(this);
    try {
        QCoro::Task<UpdateInfo> asking = client().checkUpdate();
        const UpdateInfo offer = co_await std::move(asking);
        // self comes first: state() on a destroyed controller would be invalid. The other tests
        // repeat those at the top because the state may have changed during the wait; they are
        // needed again after the verification.
        if (!self || isUpdateInProgress(state()) || m_installRunning) {
            co_return; // an install began meanwhile; it owns the state now
        }
        if (!offer.updateAvailable) {
            setState(UpdateIdle{});
            co_return;
        }
        const std::shared_ptr<UpdateVerifier> verifier = ref().read(updateVerifierProvider);
        const bool signedOffer = co_await verifier->verify(offer, runningVersion());
        if (!self || isUpdateInProgress(state()) || m_installRunning) {
            co_return;
        }
        if (!signedOffer) {
            qCDebug(lcUpdate).noquote()
                << QStringLiteral("The server offers %1 without a valid signature: ignored.")
                       .arg(offer.version.value_or(QString()));
            // Also clears an offer or a failure shown earlier, so an unsigned answer leaves
            // nothing to install.
            setState(UpdateIdle{});
            co_return;
        }
        // Keeps "Later" in force across the regular checks: a dismissed 2.1 stays hidden while 2.1
        // is offered, but 2.2 shows again, and so does 2.1 once it is mandatory.
        bool dismissed = false;
        if (const auto *shown = std::get_if<UpdateAvailable>(&state())) {
            dismissed =
                shown->dismissed && shown->offer.version == offer.version && !offer.mandatory;
        }
        setState(UpdateAvailable{offer, dismissed});
    } catch (...) {
        // Offline, an HTTP failure, an answer that does not parse: try again at the next tick.
    }
}

void UpdateController::later()
{
    if (const auto *shown = std::get_if<UpdateAvailable>(&state())) {
        if (!shown->offer.mandatory) {
            setState(UpdateAvailable{shown->offer, true});
        }
    }
}

UpdateInfo UpdateController::failedOffer(UpdateInfo offer) const
{
    if (m_outdatedDuringInstall) {
        offer.mandatory = true;
    }
    return offer;
}

void UpdateController::fail(const UpdateInfo &offer, const QString &message)
{
    // failedOffer reads the flag, so it may be cleared only after this line.
    setState(UpdateFailed{failedOffer(offer), message});
    m_outdatedDuringInstall = false;
}

// Runs the steps in a fixed order: verify, download, compare the hash, launch. Each failure clears
// m_installRunning and ends in UpdateFailed with the offer kept, so that a retry can start from
// it.
QCoro::Task<void> UpdateController::install()
{
    if (m_installRunning) {
        co_return;
    }
    std::optional<UpdateInfo> current;
    if (const auto *shown = std::get_if<UpdateAvailable>(&state())) {
        current = shown->offer;
    } else if (const auto *failed = std::get_if<UpdateFailed>(&state())) {
        current = failed->offer;
    }
    // The placeholder made by outdated() has no address, so starting an install from it does
    // nothing.
    if (!current || !current->url) {
        co_return;
    }
    // A copy of its own, since the state is replaced several times while this coroutine runs.
    const UpdateInfo offer = *current;
    // Set before the first wait: the state does not change until the download begins, so during
    // the verification only this flag turns away a second click or a check.
    m_installRunning = true;
    m_outdatedDuringInstall = false;
    QPointer<UpdateController> self(this);
    try {
        const std::shared_ptr<UpdateInstaller> installer = ref().read(updateInstallerProvider);
        const std::shared_ptr<UpdateVerifier> verifier = ref().read(updateVerifierProvider);

        const bool signedOffer = co_await verifier->verify(offer, runningVersion());
        if (!self) {
            co_return;
        }
        if (!signedOffer) {
            // Cleared before the failure is published, so a retry made in answer to it is not
            // turned away.
            m_installRunning = false;
            fail(offer, kNotSigned);
            co_return;
        }
        setState(UpdateDownloading{offer, 0});
        const QString path = QDir(installer->workDir()).filePath(installerFileName(*offer.url));
        // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
        ApiClient::DownloadProgress progress = [self, offer](qint64 received, qint64 total) {
            // An unknown total leaves the share at 0, and a late report cannot bring back
            // UpdateDownloading after the state has moved on. 5 MB of 20 MB give 0.25; more than
            // the total stays at 1.
            if (self && total > 0 && std::holds_alternative<UpdateDownloading>(self->state())) {
                const double share = std::clamp(double(received) / double(total), 0.0, 1.0);
                self->setState(UpdateDownloading{offer, share});
            }
        };
        QCoro::Task<void> download =
            client().downloadInstaller(*offer.url, offer.size, path, std::move(progress));
        co_await std::move(download);
        if (!self) {
            co_return;
        }
        // Lower case because installer->sha256() returns lower-case digits and the comparison is
        // exact.
        const QString expected = offer.sha256.value_or(QString()).toLower();
        if (!expected.isEmpty()) {
            const QString actual = co_await installer->sha256(path);
            if (!self) {
                co_return;
            }
            if (actual != expected) {
                // Deleted before the failure shows, so the damaged file does not wait in the
                // folder for a retry.
                installer->remove(path);
                m_installRunning = false;
                fail(offer, kDamaged);
                co_return;
            }
        }
        setState(UpdateInstalling{offer});
        // When this succeeds, the state stays UpdateInstalling and m_installRunning stays set, so
        // no check or second install begins while the program quits.
        co_await installer->launchAndQuit(path);
    } catch (const ApiException &e) {
        // An exception can arrive after a wait during which the controller was destroyed; then
        // there is no state left to set.
        if (self) {
            m_installRunning = false;
            fail(offer, e.message());
        }
    } catch (const OpenError &e) {
        // The installer asks for an administrator; a declined prompt is not a broken update.
        if (self) {
            m_installRunning = false;
            fail(offer, e.elevationDeclined() ? kNeedsAdministrator : kInstallFailed + e.message());
        }
    } catch (const std::exception &e) {
        if (self) {
            m_installRunning = false;
            fail(offer, kInstallFailed + QString::fromUtf8(e.what()));
        }
    } catch (...) {
        if (self) {
            m_installRunning = false;
            fail(offer, kInstallFailed + QStringLiteral("unknown error"));
        }
    }
}

QCoro::Task<void> UpdateController::outdated(OutdatedApp app)
{
    if (isUpdateInProgress(state()) || m_installRunning) {
        // Replacing the state now would re-enable Install mid-download; remember it instead.
        m_outdatedDuringInstall = true;
        co_return;
    }
    // A mandatory offer is already on show, and the placeholder would overwrite its address. A
    // mandatory failure goes on and asks the backend afresh.
    if (holdsMandatoryOffer(state()) && std::holds_alternative<UpdateAvailable>(state())) {
        co_return;
    }
    UpdateInfo placeholder;
    placeholder.updateAvailable = true;
    placeholder.mandatory = true;
    placeholder.version = app.latestVersion;
    // Published before asking the backend, so the mandatory update shows at once and also stays
    // when check() fails, since a failure leaves the state alone.
    setState(UpdateAvailable{placeholder, false});

    QPointer<UpdateController> self(this);
    co_await check();
    if (!self) {
        co_return;
    }
    // check() found no offer or refused its signature and went idle, but this version is still too
    // old, so the placeholder returns.
    if (std::holds_alternative<UpdateIdle>(state())) {
        setState(UpdateAvailable{placeholder, false});
    } else if (const auto *shown = std::get_if<UpdateAvailable>(&state())) {
        // The backend's offer replaced the placeholder without being marked mandatory; the mark is
        // added and the address kept.
        if (!shown->offer.mandatory) {
            UpdateInfo mandatory = shown->offer;
            mandatory.mandatory = true;
            setState(UpdateAvailable{mandatory, false});
        }
    }
}

std::function<void(const OutdatedApp &)> updateOutdatedHook(Container &container)
{
    // Holds the container by reference, so the function must not be called after the container is
    // gone.
    return [&container](const OutdatedApp &app) {
        // outdated() settles everything itself; the task finishes on its own.
        startDetached(container.read(updateProvider.notifier()).outdated(app), lcUpdate(),
                      "handling an outdated app");
    };
}

} // namespace zp
