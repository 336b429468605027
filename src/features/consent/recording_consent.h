#pragma once

#include "core/lifetime_guard.h"
#include "state/state.h"

#include <QCoroTask>
#include <QWidget>

namespace zp {

class AppButton;
class PlainLabel;

// Whether the signed-in user agreed to the recordings (a consent version above 0).
[[nodiscard]] bool consentGivenFrom(Ref &ref);
inline const Provider<bool> consentGivenProvider{&consentGivenFrom};

// Asks once for the agreement to record the screen and the voice. Closes with true once the
// answer is saved, false from "Not now". Neither a click outside nor Esc closes it.
class RecordingConsentDialog final : public QWidget {
    Q_OBJECT
public:
    explicit RecordingConsentDialog(QWidget *parent = nullptr);
    [[nodiscard]] bool isBusy() const { return m_busy; }

private:
    [[nodiscard]] QCoro::Task<> agree();
    void setBusy(bool busy);

    bool m_busy = false;
    PlainLabel *m_error;
    AppButton *m_no;
    AppButton *m_yes;
    // Ended when the dialog closes, and last declared so that it is ended first when the dialog
    // is destroyed.
    LifetimeGuard m_lifetime;
};

// True when the caller may start a recorded activity: consent already on record, or given now.
[[nodiscard]] QCoro::Task<bool> ensureRecordingConsent(QWidget *context);

} // namespace zp
