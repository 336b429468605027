#pragma once

// The screens one feature opens in another. Each is empty here and app wires in the feature
// that has the screen, so no feature includes another, and a suite sees only what it installs.

#include "state/state.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace zp {

// Which live session a lobby prepares.
enum class LobbyRoom { interview, discussion };

// The lobby before a live session; `postId` none takes the active post. Empty: no lobby opens.
using LobbyScreenFactory =
    std::function<QWidget *(QWidget *context, LobbyRoom room, std::optional<qint64> postId)>;
inline const Provider<LobbyScreenFactory> lobbyScreenProvider{
    [](Ref &) { return LobbyScreenFactory(); }};

// The page of one post, pushed by its caller; empty: the program has no post page.
using PostPageFactory = std::function<QWidget *(QWidget *context, qint64 postId)>;
inline const Provider<PostPageFactory> postPageProvider{[](Ref &) { return PostPageFactory(); }};

// Shows the page where access to a post is bought, over `context`'s window, until it closes.
// Empty: nothing opens.
using PostPageOpener = std::function<QCoro::Task<void>(QWidget *context, qint64 postId)>;
inline const Provider<PostPageOpener> postPageOpenerProvider{
    [](Ref &) { return PostPageOpener(); }};

} // namespace zp
