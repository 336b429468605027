#pragma once

#include "data/practical_records.h"
#include "features/dashboard/readiness.h"
#include "ui/screen_providers.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace zp::state {
class Container;
}

namespace zp {

// The one way the dashboard and its cards leave for another screen. A plain value: each
// operation copies what it needs, so a temporary may start one and go away. Every screen it
// pushes has the dashboard fetched again once its route ends (closed or replaced), never when it
// opens. The operations that push complete when that has happened.
class DashboardActions {
public:
    // `context` is the view that asks; its window has the navigator, dialog and snack hosts.
    DashboardActions(QWidget *context, Dashboard dashboard);

    [[nodiscard]] QCoro::Task<void> push(QWidget *screen) const;
    [[nodiscard]] QCoro::Task<void> history(SetSummary set) const;
    [[nodiscard]] QCoro::Task<void> runNext(NextAction action) const;
    // Locked: the post page. No practical credits: a snack, no request. Otherwise the set's
    // details behind a spinner nobody can dismiss, then the exam page.
    [[nodiscard]] QCoro::Task<void> openSet(PostPackage post, SetSummary set) const;
    void toast(const QString &text) const;
    [[nodiscard]] QCoro::Task<void> enterDiscussion(std::optional<PostPackage> post = {}) const;
    [[nodiscard]] QCoro::Task<void> enterInterview(std::optional<PostPackage> post = {}) const;
    // Without any post (nor an active one): the explore section, nothing pushed.
    [[nodiscard]] QCoro::Task<void> openPostPage(std::optional<PostPackage> post = {}) const;
    [[nodiscard]] QCoro::Task<void> openRecent(RecentActivity activity) const;
    [[nodiscard]] QCoro::Task<void> viewAttempt(SetSummary set, qint64 attemptId) const;

    [[nodiscard]] const Dashboard &dashboard() const { return m_dashboard; }

    // Nothing to do: a task that is already over.
    [[nodiscard]] QCoro::Task<void> none() const { return pushTask(*this, nullptr); }

    // What openSet shows for a failure that is not the backend's own.
    static QString unexpectedFailureText();

private:
    [[nodiscard]] static QCoro::Task<void> pushTask(DashboardActions self, QWidget *screen);
    [[nodiscard]] static QCoro::Task<void> openSetTask(DashboardActions self, PostPackage post,
                                                       SetSummary set);
    [[nodiscard]] static QCoro::Task<void> enterLobby(DashboardActions self, LobbyRoom room,
                                                      std::optional<PostPackage> post);

    QPointer<QWidget> m_context;
    zp::Container *m_container;
    Dashboard m_dashboard;
};

} // namespace zp
