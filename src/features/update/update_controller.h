#pragma once

#include "core/clock.h"
#include "data/session_records.h"
#include "features/update/update_state.h"
#include "state/notifier_provider.h"
#include "state/provider.h"

#include <functional>

#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace zp {

class ApiClient;

// Whether the program looks for updates at all.
inline const Provider<bool> updatesEnabledProvider{[](Ref &) { return true; }};

// Looks for a signed newer version at start and every 6 hours, and installs it on request.
class UpdateController final : public QObject, public Notifier<UpdateState> {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCheckInterval{21600};

    static inline const QString kNotSigned = QStringLiteral(
        "This update is not signed by us, so it was not installed. Download the app again from "
        "our website.");
    static inline const QString kDamaged = QStringLiteral("The download is damaged. Try again.");
    static inline const QString kInstallFailed =
        QStringLiteral("The update could not be installed: ");
    static inline const QString kNeedsAdministrator = QStringLiteral(
        "This update must be installed by an administrator of this computer. Ask one to install "
        "it, then try again.");

    UpdateController() = default;
    ~UpdateController() override;

    UpdateState build(Ref &ref) override;

    // Asks the feed; sets idle or the signed offer. Every failure leaves the state as it was.
    [[nodiscard]] QCoro::Task<void> check();
    // Hides an optional offer.
    void later();
    // Verifies, downloads, checks and starts the offered installer.
    [[nodiscard]] QCoro::Task<void> install();
    // install() without waiting, as a button starts it: it settles every failure in the state.
    void startInstall();
    // A backend answer said this version is too old: the update becomes mandatory.
    [[nodiscard]] QCoro::Task<void> outdated(OutdatedApp app);

private:
    void checkInBackground();
    // The program's backend client, borrowed for one call and never kept across it: a call in
    // flight when the container goes ends as cancelled with the client.
    [[nodiscard]] ApiClient &client() const;
    [[nodiscard]] QString runningVersion() const;
    [[nodiscard]] UpdateInfo failedOffer(UpdateInfo offer) const;
    void fail(const UpdateInfo &offer, const QString &message);

    std::unique_ptr<Timer> m_timer;
    // Set from the first verification of install() to its end, so a second click or a check
    // cannot start another download into the same file.
    bool m_installRunning = false;
    // A 426 arrived while a download or install was running; a failure then stays mandatory.
    bool m_outdatedDuringInstall = false;
};

inline const NotifierProvider<UpdateController> updateProvider{};

// The client's 426 function for this container: hands the answer to UpdateController.outdated
// without waiting for it. Start-up puts it into outdatedAppHookProvider.
[[nodiscard]] std::function<void(const OutdatedApp &)> updateOutdatedHook(Container &container);

} // namespace zp
