#pragma once

#include "data/live_records.h"
#include "features/live/live_section_page.h"
#include "state/async_value.h"

#include <QString>

#include <optional>

namespace zp {

// The shell's "Group discussion" section: the discussion credits, the lobby, the past
// discussions of the active post; a row opens the discussion's record.
class DiscussionPage final : public LiveSectionPage {
    Q_OBJECT
public:
    explicit DiscussionPage(QWidget *parent = nullptr);

    // "5 Jan 2025, 3:07 PM  ·  3 contributions · 25:00 · Marked · Nepali".
    [[nodiscard]] static QString recordLine(const DiscussionRecord &record);

protected:
    void showHistory() override;
    [[nodiscard]] LobbyRoom lobbyRoom() const override { return LobbyRoom::discussion; }

private:
    void open(const DiscussionRecord &record);

    std::optional<zp::AsyncValue<QList<DiscussionRecord>>> m_history;
};

// The start card's texts for the discussion section.
[[nodiscard]] PracticeHeroContent discussionStartCard(std::optional<QString> post,
                                                      std::optional<qint64> remaining,
                                                      std::optional<qint64> total,
                                                      std::function<void()> start);

} // namespace zp
