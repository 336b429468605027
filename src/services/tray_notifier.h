#pragma once

#include "services/desktop_notifier.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace zp {

// Notifications as balloon messages of a notification-area icon; on Windows 10 and later the
// system shows them as toasts in its action centre. The program's choice on Windows, where there
// is no freedesktop notification service.
class TrayDesktopNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    static constexpr int kShownMs = 10000;

    // `trayAvailable` says whether the desktop has a notification area (tests answer it).
    explicit TrayDesktopNotifier(
        QIcon icon, std::function<bool()> trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable,
        QObject *parent = nullptr);
    ~TrayDesktopNotifier() override;

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] QSystemTrayIcon &tray() { return m_tray; }
    [[nodiscard]] QCoro::Task<void> setup();
    [[nodiscard]] QCoro::Task<void> show(QString title, QString body, ClickAction onClick) override;

private:
    QSystemTrayIcon m_tray;
    std::function<bool()> m_trayAvailable;
    bool m_ready = false;
    // A balloon has no id: a click always means the latest one.
    ClickAction m_latestAction;
};

} // namespace zp
