#pragma once

// The screens one feature opens in another. Each is empty here and app wires in the feature
// that has the screen, so no feature includes another, and a suite sees only what it installs.

#include "state/state.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace zp {

// The sections of the signed-in shell, and the tabs of its computer section.
enum class Section { dashboard, computer, interview, discussion, explore };
enum class ComputerTab { english, nepali, practical };

// Shows another section (and tab); the shell's own choices stay. Empty: nothing moves.
using SectionOpener = std::function<void(Section section, std::optional<ComputerTab> tab)>;
inline const Provider<SectionOpener> sectionOpenerProvider{[](Ref &) { return SectionOpener(); }};

inline void openSection(Container &container, Section section,
                        std::optional<ComputerTab> tab = std::nullopt)
{
    if (const SectionOpener open = container.read(sectionOpenerProvider))
        open(section, tab);
}

// The page of a section that another feature has (the dashboard, the catalogue, the live
// sections), under `parent`; none when it has no page of its own there.
using SectionPageFactory = std::function<QWidget *(Section section, QWidget *parent)>;
inline const Provider<SectionPageFactory> sectionPageProvider{
    [](Ref &) { return SectionPageFactory(); }};

[[nodiscard]] inline QWidget *sectionPageOf(Container &container, Section section, QWidget *parent)
{
    const SectionPageFactory make = container.read(sectionPageProvider);
    return make ? make(section, parent) : nullptr;
}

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
