#pragma once

#include "data/practical_records.h"
#include "state/state.h"
#include "ui/screen_providers.h"

#include <QString>

#include <optional>

namespace zp {

[[nodiscard]] QString sectionName(Section section);
[[nodiscard]] QString computerTabName(ComputerTab tab);

// Where the signed-in candidate is: the stored section, the computer tab and the sidebar choice.
struct ShellState {
    Section section = Section::dashboard;
    ComputerTab computerTab = ComputerTab::practical;
    std::optional<bool> menuCollapsed; // none: folded by window width

    // Left out keeps a field; for menuCollapsed, an inner none sets it back to automatic.
    [[nodiscard]] ShellState
    copyWith(std::optional<Section> section = std::nullopt,
             std::optional<ComputerTab> computerTab = std::nullopt,
             std::optional<std::optional<bool>> menuCollapsed = std::nullopt) const;
    friend bool operator==(const ShellState &, const ShellState &) = default;
};

class ShellController final : public Notifier<ShellState> {
public:
    State build(Ref &) override { return {}; }
    // Another section (and tab); the sidebar choice stays.
    ShellState go(Section section, std::optional<ComputerTab> tab = std::nullopt);
    // `shownFolded`: the fold the sidebar shows now; the choice becomes its opposite, for good.
    ShellState toggleMenu(bool shownFolded);
};

// Lives for the whole run, across sign-outs.
inline const NotifierProvider<ShellController> shellProvider;

// The section whose page is shown, from the stored one and the dashboard (none until loaded).
[[nodiscard]] Section shownSection(Section stored, const Dashboard *dashboard);

inline constexpr int kFoldBelowWidth = 1100;
inline constexpr int kSidebarFolded = 64;
inline constexpr int kSidebarUnfolded = 224;
inline constexpr int kSidebarCompactBelow = 200;

[[nodiscard]] bool isFolded(const ShellState &state, int rowWidth);

// Up to two letters from the first two words of a name, upper-cased.
[[nodiscard]] QString initialsOf(const QString &fullName);
// The first user-perceived character, upper-cased; "?" for an empty text.
[[nodiscard]] QString firstGrapheme(const QString &text);

} // namespace zp
