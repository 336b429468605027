/*
 * Supplies the makers of the dashboard's post page and live lobby; neither needs the ref it is
 * given.
 */
#include "features/dashboard/dashboard_screens.h"

#include "features/catalog/post_detail_screen.h"
#include "features/live/lobby_screen.h"

namespace zp {

PostPageFactory postDetailPageFactory(zp::Ref &)
{
    return [](QWidget *context, qint64 postId) { return new PostDetailScreen(context, postId); };
}

LobbyScreenFactory liveLobbyFactory(zp::Ref &)
{
    return &makeLobbyScreen;
}

} // namespace zp
