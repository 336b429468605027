#include "app/screen_wiring.h"

#include "core/navigation/navigator.h"
#include "data/screen_providers.h"
#include "features/catalog/explore_page.h"
#include "features/catalog/post_detail_screen.h"
#include "features/dashboard/dashboard_body.h"
#include "features/discussion/discussion_page.h"
#include "features/interview/interview_page.h"
#include "features/live/lobby_screen.h"
#include "features/shell/shell_state.h"

#include <QPointer>

namespace zp {

namespace {

QWidget *otherFeaturePage(Section section, QWidget *parent)
{
    switch (section) {
    case Section::dashboard:
        return new DashboardBody(parent);
    case Section::interview:
        return new InterviewPage(parent);
    case Section::discussion:
        return new DiscussionPage(parent);
    case Section::explore:
        return new ExplorePage(parent);
    case Section::computer:
        break; // the shell's own
    }
    return nullptr;
}

QWidget *makePostPage(QWidget *context, qint64 postId)
{
    return new PostDetailScreen(context, postId);
}

QCoro::Task<void> pushPostPage(QWidget *context, qint64 postId)
{
    const QPointer<Navigator> nav(Navigator::of(context));
    if (!nav)
        co_return;
    (void)co_await nav->push(new PostDetailScreen(context, postId));
}

} // namespace

std::vector<Override> screenOverrides()
{
    std::vector<Override> overrides;
    overrides.push_back(sectionOpenerProvider.overrideWith([](Ref &ref) {
        Container *container = &ref.container();
        return SectionOpener([container](Section section, std::optional<ComputerTab> tab) {
            (void)container->read(shellProvider.notifier()).go(section, tab);
        });
    }));
    overrides.push_back(
        sectionPageProvider.overrideWithValue(SectionPageFactory(&otherFeaturePage)));
    overrides.push_back(postPageProvider.overrideWithValue(PostPageFactory(&makePostPage)));
    overrides.push_back(postPageOpenerProvider.overrideWithValue(PostPageOpener(&pushPostPage)));
    overrides.push_back(
        lobbyScreenProvider.overrideWithValue(LobbyScreenFactory(&makeLobbyScreen)));
    return overrides;
}

} // namespace zp
