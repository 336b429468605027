#include "app/screen_wiring.h"

#include "core/navigation/navigator.h"
#include "data/screen_providers.h"
#include "features/catalog/post_detail_screen.h"
#include "features/live/lobby_screen.h"

#include <QPointer>

namespace zp {

namespace {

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
    overrides.push_back(postPageProvider.overrideWithValue(PostPageFactory(&makePostPage)));
    overrides.push_back(postPageOpenerProvider.overrideWithValue(PostPageOpener(&pushPostPage)));
    overrides.push_back(
        lobbyScreenProvider.overrideWithValue(LobbyScreenFactory(&makeLobbyScreen)));
    return overrides;
}

} // namespace zp
