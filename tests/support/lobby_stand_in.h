#pragma once

#include "kit/navigation/page.h"
#include "kit/widgets/plain_label.h"
#include "ui/screen_providers.h"

#include <QVBoxLayout>

#include <optional>

namespace zp::test {

// What the dashboard asked the lobby for, in place of the real lobby and its device checks:
// a titled page. Found with dynamic_cast (no meta-object of its own).
class LobbyStandIn final : public Page {
public:
    LobbyStandIn(LobbyRoom room, std::optional<qint64> postId) : m_room(room), m_postId(postId)
    {
        setObjectName(QStringLiteral("lobby-page"));
        auto *title =
            new PlainLabel(room == LobbyRoom::discussion ? QStringLiteral("Group discussion")
                                                         : QStringLiteral("Mock interview"),
                           this);
        title->setObjectName(QStringLiteral("lobby-title"));
        auto *column = new QVBoxLayout(this);
        column->addWidget(title);
        column->addStretch(1);
    }

    [[nodiscard]] LobbyRoom room() const { return m_room; }
    [[nodiscard]] std::optional<qint64> postId() const { return m_postId; }

private:
    LobbyRoom m_room;
    std::optional<qint64> m_postId;
};

[[nodiscard]] inline Override lobbyStandInOverride()
{
    return lobbyScreenProvider.overrideWithValue(
        LobbyScreenFactory([](QWidget *, LobbyRoom room, std::optional<qint64> postId) {
            return new LobbyStandIn(room, postId);
        }));
}

} // namespace zp::test
