#pragma once

// The screens the dashboard opens that live in other features, behind providers so that those
// features plug in their own pages and tests see what was asked for.

#include "core/navigation/page.h"
#include "state/state.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zp {

class PlainLabel;

// Which live session a lobby prepares.
enum class LobbyRoom { interview, discussion };

// The lobby before a live session; `postId` none takes the active post.
using LobbyScreenFactory =
    std::function<QWidget *(QWidget *context, LobbyRoom room, std::optional<qint64> postId)>;
// The page of one post; an empty factory means the program has no post page.
using PostPageFactory = std::function<QWidget *(QWidget *context, qint64 postId)>;
// The catalogue's post page.
[[nodiscard]] PostPageFactory postDetailPageFactory(zp::Ref &ref);

// Until the lobby exists: a titled page with a way back.
class LobbyPlaceholder final : public Page {
    Q_OBJECT
public:
    LobbyPlaceholder(LobbyRoom room, std::optional<qint64> postId, QWidget *parent = nullptr);
    [[nodiscard]] LobbyRoom room() const { return m_room; }
    [[nodiscard]] std::optional<qint64> postId() const { return m_postId; }

private:
    LobbyRoom m_room;
    std::optional<qint64> m_postId;
};

inline const zp::Provider<LobbyScreenFactory> lobbyScreenProvider{[](zp::Ref &) {
    return LobbyScreenFactory([](QWidget *, LobbyRoom room, std::optional<qint64> postId) {
        return new LobbyPlaceholder(room, postId);
    });
}};

inline const zp::Provider<PostPageFactory> postPageProvider{&postDetailPageFactory};

} // namespace zp
