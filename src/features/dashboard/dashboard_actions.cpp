/*
 * Turns the dashboard's buttons into screens pushed on the navigator. Every push ends up in
 * pushTask, which waits for the route to end and then invalidates dashboardProvider. Screens come
 * from factories read from the container, so this code does not know the screen classes. Work that
 * has to wait runs in static coroutines that own a copy of the object, and they check the context
 * again after waiting, since the view may have been destroyed meanwhile.
 */
#include "features/dashboard/dashboard_actions.h"

#include "core/async.h"
#include "data/api_exception.h"
#include "data/providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/global_keys.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/widgets/busy_spinner.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDashboardActions, "zp.dashboard.actions")

namespace zp {

namespace {

QWidget *spinnerDialog()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("open-set-spinner"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new BusySpinner(36, box), 0, Qt::AlignCenter);
    return box;
}

} // namespace

// The container is looked up while the context is alive. The tasks still use it after long waits,
// when m_context may have turned null, so the container has to outlive them.
DashboardActions::DashboardActions(QWidget *context, Dashboard dashboard)
    : m_context(context), m_container(&zp::Container::of(context)),
      m_dashboard(std::move(dashboard))
{}

QString DashboardActions::unexpectedFailureText()
{
    return QStringLiteral("Something went wrong. Please try again.");
}

QCoro::Task<void> DashboardActions::push(QWidget *screen) const
{
    return pushTask(*this, screen);
}

// Static, with self taken by value: a coroutine copies its parameters into its own frame, so the
// object that started it may go away during the wait. A member coroutine would keep only a pointer
// to that object. A null screen ends the task before it ever suspends, which is what none relies
// on.
QCoro::Task<void> DashboardActions::pushTask(DashboardActions self, QWidget *screen)
{
    if (!screen)
        co_return;
    // A context that is already gone does not stop the push; the application-wide navigator takes
    // the screen.
    Navigator *nav = self.m_context ? Navigator::of(self.m_context) : navigatorKey().get();
    if (!nav) {
        // No navigator took the screen over, so it would leak without this.
        delete screen;
        co_return;
    }
    // The route ends when the screen is closed or puts another in its place.
    (void)co_await nav->push(screen);
    self.m_container->invalidate(dashboardProvider);
}

QCoro::Task<void> DashboardActions::history(SetSummary set) const
{
    if (!m_context)
        return none();
    const PracticalScreens screens = m_container->read(practicalScreensProvider);
    // A factory that is not set gives a null screen, which pushTask takes as nothing to do.
    return push(screens.history ? screens.history(m_context, std::move(set)) : nullptr);
}

QCoro::Task<void> DashboardActions::runNext(NextAction action) const
{
    switch (action.kind) {
    case NextKind::unlock:
    case NextKind::topUp:
        return openPostPage(action.post);
    case NextKind::interview:
        return enterInterview(action.post);
    case NextKind::discussion:
        return enterDiscussion(action.post);
    case NextKind::practiceSet:
    case NextKind::keepSharp:
        // Both are optional. A practice step that lacks its post or its set leaves the switch and
        // opens the post page instead.
        if (action.post && action.set)
            return openSet(*action.post, *action.set);
        break;
    }
    return openPostPage(action.post);
}

QCoro::Task<void> DashboardActions::openSet(PostPackage post, SetSummary set) const
{
    return openSetTask(*this, std::move(post), std::move(set));
}

QCoro::Task<void> DashboardActions::openSetTask(DashboardActions self, PostPackage post,
                                                SetSummary set)
{
    // Checked before the credits, so a locked set leads to its post page even when no credits
    // remain.
    if (set.locked) {
        co_await self.openPostPage(post);
        co_return;
    }
    if (self.m_dashboard.practicals.remaining <= 0) {
        self.toast(QStringLiteral("You have used all the practical sets for ") + post.name +
                   QStringLiteral(". Top up to add more."));
        co_return;
    }

    // Taken before the request: the dialog is closed on this host even if the caller goes away.
    QPointer<DialogHost> host = self.m_context ? DialogHost::of(self.m_context) : nullptr;
    // Guarded, because the dialog may be destroyed during the request; closeSpinner then does
    // nothing.
    QPointer<QWidget> spinner;
    if (host) {
        spinner = spinnerDialog();
        // Detached, not awaited: the request has to run while the spinner is up, and it is
        // closeSpinner that takes it down.
        startDetached(host->showDialog(spinner, false), lcDashboardActions(), "showing the wait");
    }
    const auto closeSpinner = [&spinner] {
        if (spinner)
            DialogHost::close(spinner);
    };

    // Failures are only noted in the handlers and dealt with after them: co_await is not allowed
    // inside a catch block, and one of the answers awaits openPostPage. It also gives every
    // outcome the same single place to close the spinner.
    std::optional<SetDetail> detail;
    std::optional<ApiException> apiError;
    bool otherFailure = false;
    try {
        const std::shared_ptr<ApiClient> api = self.m_container->read(apiClientProvider);
        detail = co_await api->setDetail(set.id);
    } catch (const ApiException &e) {
        apiError = e;
    } catch (...) {
        logFailure(lcDashboardActions(), "Loading the set", std::current_exception());
        otherFailure = true;
    }
    // Comes before the check of the context, so that the spinner goes even if the view that asked
    // for the set is gone.
    closeSpinner();
    if (!self.m_context)
        co_return;
    if (apiError) {
        // The dashboard held here took the set for open and the backend disagrees, so the data is
        // fetched again and the user is sent to the post page.
        if (apiError->notSubscribed()) {
            self.m_container->invalidate(dashboardProvider);
            co_await self.openPostPage(post);
        } else {
            self.toast(apiError->message());
        }
        co_return;
    }
    if (otherFailure || !detail) {
        self.toast(unexpectedFailureText());
        co_return;
    }
    const PracticalScreens screens = self.m_container->read(practicalScreensProvider);
    co_await pushTask(self, screens.exam ? screens.exam(self.m_context, *detail) : nullptr);
}

void DashboardActions::toast(const QString &text) const
{
    SnackHost *snacks = m_context ? SnackHost::of(m_context) : scaffoldMessengerKey().get();
    if (snacks)
        snacks->show(text);
}

QCoro::Task<void> DashboardActions::enterDiscussion(std::optional<PostPackage> post) const
{
    return enterLobby(*this, LobbyRoom::discussion, std::move(post));
}

QCoro::Task<void> DashboardActions::enterInterview(std::optional<PostPackage> post) const
{
    return enterLobby(*this, LobbyRoom::interview, std::move(post));
}

// The given post wins over the active one. With neither, the lobby is still opened, with an empty
// post id, unlike openPostPage, which needs a post.
QCoro::Task<void> DashboardActions::enterLobby(DashboardActions self, LobbyRoom room,
                                               std::optional<PostPackage> post)
{
    if (!self.m_context)
        co_return;
    std::optional<qint64> postId;
    if (post)
        postId = post->id;
    else if (const PostPackage *active = self.m_dashboard.activePost())
        postId = active->id;
    const LobbyScreenFactory make = self.m_container->read(lobbyScreenProvider);
    if (make)
        co_await pushTask(self, make(self.m_context, room, postId));
}

QCoro::Task<void> DashboardActions::openPostPage(std::optional<PostPackage> post) const
{
    std::optional<qint64> postId;
    if (post)
        postId = post->id;
    else if (const PostPackage *active = m_dashboard.activePost())
        postId = active->id;
    const PostPageFactory make = m_container->read(postPageProvider);
    // Switching the section needs only the container, so this way out also works once the context
    // is gone.
    if (!postId || !make || !m_context) {
        // No post to show: the catalogue, to pick one.
        openSection(*m_container, Section::explore);
        return none();
    }
    return push(make(m_context, *postId));
}

QCoro::Task<void> DashboardActions::openRecent(RecentActivity activity) const
{
    if (!activity.attemptId || !m_context)
        return none();
    // The activity's own title is the fallback. If its set is still among the posts, the set's
    // title and time limit are used; an activity with setId 12 and no such set keeps its title and
    // has no limit.
    QString title = activity.title;
    std::optional<qint64> limit;
    bool found = false;
    for (const PostPackage &p : m_dashboard.posts) {
        for (const SetSummary &s : p.sets) {
            if (activity.setId && s.id == *activity.setId) {
                title = s.title;
                limit = s.timeLimitSeconds;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    const PracticalScreens screens = m_container->read(practicalScreensProvider);
    return push(screens.attempt ? screens.attempt(m_context, *activity.attemptId, title, limit)
                                : nullptr);
}

QCoro::Task<void> DashboardActions::viewAttempt(SetSummary set, qint64 attemptId) const
{
    if (!m_context)
        return none();
    const PracticalScreens screens = m_container->read(practicalScreensProvider);
    return push(screens.attempt
                    ? screens.attempt(m_context, attemptId, set.title, set.timeLimitSeconds)
                    : nullptr);
}

} // namespace zp
