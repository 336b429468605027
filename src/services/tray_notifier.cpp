/*
 * Shows notifications through one tray icon and keeps the click action of the latest message only.
 * setup() has to find a notification area first; until then show() returns without doing anything.
 * A click takes the stored action out and runs it, so it runs at most once.
 */
#include "services/tray_notifier.h"

#include "core/config.h"

namespace zp {

TrayDesktopNotifier::TrayDesktopNotifier(QIcon icon, std::function<bool()> trayAvailable,
                                         QObject *parent)
    : QObject(parent), m_tray(std::move(icon)), m_trayAvailable(std::move(trayAvailable))
{
    m_tray.setToolTip(QString(kAppTitle));
    connect(&m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
        // Taken first: the action may show another notification.
        ClickAction action = std::exchange(m_latestAction, {});
        if (action)
            action();
    });
}

TrayDesktopNotifier::~TrayDesktopNotifier() = default;

QCoro::Task<void> TrayDesktopNotifier::setup()
{
    if (!m_trayAvailable()) {
        logUnavailable(QStringLiteral("this desktop has no notification area"));
        co_return;
    }
    m_tray.show();
    m_ready = true;
}

QCoro::Task<void> TrayDesktopNotifier::show(QString title, QString body, ClickAction onClick)
{
    if (!m_ready)
        co_return;
    if (!QSystemTrayIcon::supportsMessages()) {
        logShowFailed(QStringLiteral("the notification area does not show messages"));
        co_return;
    }
    // Stored before the message appears, so a click finds it. An empty action replaces the earlier
    // one too, while the early returns above leave that in place.
    m_latestAction = std::move(onClick);
    m_tray.showMessage(title, body, QSystemTrayIcon::Information, kShownMs);
}

} // namespace zp
