#pragma once

#include "data/attempt_tracker.h"
#include "state/state.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace zp {

// Announces every practical attempt that leaves "processing": a snack bar (unless that attempt
// is on screen) and, while the window is not focused, a desktop notification; both open it.
class GradingNotifications final : public QObject {
    Q_OBJECT
public:
    // `window` is shown and focused by the open action.
    GradingNotifications(Container &container, QWidget *window, QObject *parent = nullptr);

    // The change from `prev` to `next`, as the tracker reports it.
    void onChanged(const TrackedAttempts &prev, const TrackedAttempts &next);

private:
    [[nodiscard]] QCoro::Task<> announce(TrackedAttempts::Entry entry);
    void open(qint64 attemptId, const QString &title);

    Container &m_container;
    QPointer<QWidget> m_window;
};

// The texts of an announcement.
struct Announcement {
    QString message;
    QString action;
    QString notificationTitle;
};
[[nodiscard]] Announcement announcementFor(const TrackedAttempt &entry);

} // namespace zp
