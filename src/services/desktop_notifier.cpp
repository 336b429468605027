/*
 * Shows desktop notifications over D-Bus and runs an action when one is clicked. setup() comes
 * first: it asks the service for its capabilities, subscribes to its two signals and sets m_ready,
 * without which show() returns at once. show() files the click action under the id in the
 * service's reply; the signal handlers find it there and drop it on a click or a close. Requests
 * go through call(), which turns a time-out or a destroyed owner into an error message, so its
 * callers check that the notifier still exists before touching a member.
 */
#include "services/desktop_notifier.h"

#include "core/config.h"

#include <QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

#include <chrono>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcNotifier, "zp.notifier")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

// Servers that understand markup would read backend text as tags.
QString escapeMarkup(const QString &text)
{
    QString out = text;
    // The ampersand goes first; replaced last, it would turn the &lt; made from < into &amp;lt;.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

// The call's own time-out ends it with an error reply; the await's is only a backstop.
[[nodiscard]] QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message,
                                             QObject *owner)
{
    // The watcher is a child of owner and dies with it, so guard tells after the await whether it
    // may still be touched.
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(message, LocalDesktopNotifier::kCallTimeoutMs), owner);
    QPointer<QDBusPendingCallWatcher> guard(watcher);
    // One second beyond the call's own limit, 6000 ms against 5000, so that the D-Bus error
    // normally arrives first.
    co_await qCoro(watcher, &QDBusPendingCallWatcher::finished,
                   std::chrono::milliseconds(LocalDesktopNotifier::kCallTimeoutMs + 1000));
    if (!guard)
        co_return QDBusMessage::createError(QDBusError::Disconnected,
                                            QStringLiteral("the notifier was closed"));
    watcher->deleteLater();
    if (!watcher->isFinished())
        co_return QDBusMessage::createError(QDBusError::NoReply,
                                            QStringLiteral("the service did not answer"));
    co_return watcher->reply();
}

} // namespace

LocalDesktopNotifier::LocalDesktopNotifier(QObject *parent)
    : LocalDesktopNotifier(QDBusConnection::sessionBus(), parent)
{}

LocalDesktopNotifier::LocalDesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{}

LocalDesktopNotifier::~LocalDesktopNotifier()
{
    if (m_subscribed) {
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
        m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
    }
}

void DesktopNotifier::logUnavailable(const QString &error)
{
    qCDebug(lcNotifier).noquote() << QStringLiteral("Desktop notifications are unavailable: ") +
                                         error;
}

void DesktopNotifier::logShowFailed(const QString &error)
{
    qCDebug(lcNotifier).noquote() << QStringLiteral("Could not show a notification: ") + error;
}

QCoro::Task<void> LocalDesktopNotifier::setup()
{
    if (m_ready)
        co_return;
    if (!m_bus.isConnected()) {
        const QString error = m_bus.lastError().message();
        logUnavailable(error.isEmpty() ? QStringLiteral("no session bus") : error);
        co_return;
    }
    // The notifier can be deleted while the call is pending; self is null then, and nothing below
    // may use a member.
    QPointer<LocalDesktopNotifier> self(this);
    // Asking for the capabilities also starts a service that is only activatable.
    const QDBusMessage reply =
        co_await call(m_bus,
                      QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                     QStringLiteral("GetCapabilities")),
                      this);
    if (!self)
        co_return;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        logUnavailable(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
        co_return;
    }
    // A reply without arguments gives an empty list, and bodies are then sent unescaped.
    const QStringList capabilities = reply.arguments().value(0).toStringList();
    m_bodyMarkup = capabilities.contains(QStringLiteral("body-markup"));

    if (!m_subscribed) {
        const bool clicks =
            m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                          SLOT(onActionInvoked(uint, QString)));
        const bool closes =
            m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                          SLOT(onNotificationClosed(uint, uint)));
        m_subscribed = clicks || closes;
        if (!clicks || !closes) {
            logUnavailable(QStringLiteral("could not listen to the notification service"));
            co_return;
        }
    }
    m_ready = true;
}

QCoro::Task<void> LocalDesktopNotifier::show(QString title, QString body, ClickAction onClick)
{
    if (!m_ready)
        co_return;
    // The explicit types matter, as they make up the D-Bus signature: uint 0 replaces no earlier
    // notification, the urgency travels as a byte, and int -1 leaves the display time to the
    // service.
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The default action is a click on the notification itself, not a button.
    message << QString(kAppTitle) << uint(0) << QString() << title
            << (m_bodyMarkup ? escapeMarkup(body) : body)
            << QStringList{kDefaultAction, QStringLiteral("Open")}
            << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}} << int(-1);
    QPointer<LocalDesktopNotifier> self(this);
    const QDBusMessage reply = co_await call(m_bus, message, this);
    if (!self)
        co_return;
    // A reply can succeed and still hold no usable id; without this check toUInt() would give 0
    // and the action would be filed under it.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().constFirst().canConvert<uint>()) {
        const QString error =
            reply.type() == QDBusMessage::ReplyMessage
                ? QStringLiteral("the service gave no notification id")
                : (reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
        logShowFailed(error);
        co_return;
    }
    const uint id = reply.arguments().constFirst().toUInt();
    // Without an action nothing is kept, so a later click on that id is ignored.
    if (onClick)
        m_actions[id] = std::move(onClick);
}

void LocalDesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    if (actionKey != kDefaultAction)
        return;
    const auto it = m_actions.find(id);
    if (it == m_actions.end())
        return;
    // Taken out of the map before it runs: the action may itself change m_actions, and a repeated
    // signal for the same id then finds nothing.
    const ClickAction action = std::move(it->second);
    m_actions.erase(it);
    try {
        action();
    } catch (...) {
        // A click action must not throw into the event loop; it has nowhere to report to.
    }
}

void LocalDesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Erasing an id that a click already removed, or that had no action, does nothing.
    m_actions.erase(id);
}

} // namespace zp
