#pragma once

// The screens the dashboard opens that live in other features, behind providers so that those
// features plug in their own pages and tests see what was asked for.

#include "state/state.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zp {

// Which live session a lobby prepares.
enum class LobbyRoom { interview, discussion };

// The lobby before a live session; `postId` none takes the active post.
using LobbyScreenFactory =
    std::function<QWidget *(QWidget *context, LobbyRoom room, std::optional<qint64> postId)>;
// The page of one post; an empty factory means the program has no post page.
using PostPageFactory = std::function<QWidget *(QWidget *context, qint64 postId)>;
// The catalogue's post page.
[[nodiscard]] PostPageFactory postDetailPageFactory(zp::Ref &ref);

// The live lobby of the interview and discussion features.
[[nodiscard]] LobbyScreenFactory liveLobbyFactory(zp::Ref &ref);

inline const zp::Provider<LobbyScreenFactory> lobbyScreenProvider{&liveLobbyFactory};
inline const zp::Provider<PostPageFactory> postPageProvider{&postDetailPageFactory};

} // namespace zp
