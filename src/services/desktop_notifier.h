#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace zp {

// Desktop notifications with a click action.
class DesktopNotifier {
public:
    using ClickAction = std::function<void()>;

    virtual ~DesktopNotifier() = default;
    // Never throws: a failure is written to the debug log and dropped.
    [[nodiscard]] virtual QCoro::Task<void> show(QString title, QString body,
                                                 ClickAction onClick) = 0;

protected:
    // The two debug messages every notifier writes: a failed set-up, a notification not shown.
    static void logUnavailable(const QString &error);
    static void logShowFailed(const QString &error);
};

// Notifications through the desktop's org.freedesktop.Notifications service over D-Bus. Until
// setup() has found the service, show() does nothing; without one the program goes on silently.
class LocalDesktopNotifier final : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 5000;

    // On the session bus.
    explicit LocalDesktopNotifier(QObject *parent = nullptr);
    // On another bus (tests use a private one).
    explicit LocalDesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);
    ~LocalDesktopNotifier() override;

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] QCoro::Task<void> setup();
    [[nodiscard]] QCoro::Task<void> show(QString title, QString body, ClickAction onClick) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    bool m_ready = false;
    bool m_subscribed = false;
    bool m_bodyMarkup = false;
    // Click actions of shown notifications by the service's id, until clicked or closed.
    std::map<uint, ClickAction> m_actions;
};

} // namespace zp
