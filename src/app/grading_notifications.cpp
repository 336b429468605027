/*
 * Compares successive snapshots of the tracked attempts and announces the ones whose processing
 * has ended. Each announcement runs as its own detached coroutine: it refreshes the dashboard, may
 * show a snack bar, then asks whether the window has focus and, if not, shows a desktop
 * notification. The click handlers of both lead to open(), which brings the window forward and
 * pushes the attempt's screen.
 */
#include "app/grading_notifications.h"

#include "core/async.h"
#include "features/practical/attempt_feed.h"

#include "core/format.h"
#include "data/providers.h"
#include "data/viewed_attempt.h"
#include "kit/navigation/global_keys.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "services/desktop_notifier_provider.h"

#include <QLoggingCategory>
#include <QWidget>

#include <chrono>

namespace zp {

Q_LOGGING_CATEGORY(lcGrading, "zp.app.grading")

namespace {
constexpr std::chrono::milliseconds kSnackDuration{12000};
}

Announcement announcementFor(const TrackedAttempt &entry)
{
    const PracticalAttempt &attempt = entry.attempt;
    const QString name = entry.title.isEmpty() ? QStringLiteral("Your practical") : entry.title;
    if (attempt.isCompleted()) {
        return {QStringLiteral("%1 is graded: %2 / %3")
                    .arg(name, formatScore(attempt.score), QString::number(attempt.maxScore)),
                QStringLiteral("View result"), QStringLiteral("Your result is ready")};
    }
    // An attempt that left processing without being completed gets the failure texts, which carry
    // no score.
    return {QStringLiteral("%1 could not be graded").arg(name), QStringLiteral("Details"),
            QStringLiteral("Grading did not finish")};
}

GradingNotifications::GradingNotifications(Container &container, QWidget *window, QObject *parent)
    : QObject(parent), m_container(container), m_window(window)
{
    m_container.listen(attemptTrackerProvider, this,
                       [this](const TrackedAttempts &prev, const TrackedAttempts &next) {
                           onChanged(prev, next);
                       });
}

void GradingNotifications::onChanged(const TrackedAttempts &prev, const TrackedAttempts &next)
{
    for (const auto &[id, entry] : next.entries()) {
        const TrackedAttempt *before = prev.find(id);
        // An attempt that was not in the earlier snapshot has no change to report, so one first
        // seen already graded stays silent.
        if (!before)
            continue;
        if (isProcessing(before->attempt) && !isProcessing(entry->attempt))
            startDetached(announce(entry), lcGrading(), "announcing a grade");
    }
}

// The entry is taken by value, so the coroutine's own copy stays valid across the awaits, after
// the snapshots given to onChanged may be gone.
QCoro::Task<> GradingNotifications::announce(TrackedAttempts::Entry entry)
{
    QPointer<GradingNotifications> self(this);
    try {
        const Announcement texts = announcementFor(*entry);
        const qint64 id = entry->attempt.id;
        const QString title = entry->title;
        m_container.invalidate(dashboardProvider);

        SnackHost *snacks = scaffoldMessengerKey().get();
        // Viewing the attempt holds back the snack bar alone; the desktop notification further
        // down still depends on the focus.
        if (currentlyViewedAttempt().id() != id && snacks) {
            snacks->hideCurrent();
            snacks->show(
                texts.message, texts.action,
                [self, id, title] {
                    if (self)
                        self->open(id, title);
                },
                kSnackDuration, true);
        }

        const WindowFocusQuery focused = m_container.read(windowFocusedProvider);
        QCoro::Task<bool> focusTask = focused();
        const bool hasFocus = co_await std::move(focusTask);
        // This object may have been destroyed during the wait, so self is tested before
        // m_container, a member, is used again.
        if (!self || hasFocus)
            co_return;
        const std::shared_ptr<DesktopNotifier> notifier = m_container.read(desktopNotifierProvider);
        DesktopNotifier::ClickAction onClick = [self, id, title] {
            if (self)
                self->open(id, title);
        };
        QCoro::Task<void> shown = notifier->show(texts.notificationTitle, texts.message, onClick);
        // Nothing after this wait touches a member, so self needs no second test here; the click
        // handler tests it for itself.
        co_await std::move(shown);
    } catch (const std::exception &error) {
        // A failure ends this announcement with a warning; a snack bar already shown stays up.
        qCWarning(lcGrading, "announcing a graded attempt failed: %s", error.what());
    } catch (...) {
        qCWarning(lcGrading, "announcing a graded attempt failed");
    }
}

void GradingNotifications::open(qint64 attemptId, const QString &title)
{
    if (m_window) {
        // The widget given may sit inside another window, so its top-level window is the one
        // restored and raised.
        QWidget *top = m_window->window();
        top->showNormal();
        top->raise();
        top->activateWindow();
    }
    Navigator *navigator = navigatorKey().get();
    if (!navigator)
        return;
    const QString screenTitle = title.isEmpty() ? QStringLiteral("Practical") : title;
    startDetached(
        navigator->push(makeAttemptScreen(navigator, attemptId, screenTitle, std::nullopt)),
        lcGrading(), "opening a graded attempt");
}

} // namespace zp
