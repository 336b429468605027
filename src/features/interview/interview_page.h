#pragma once

#include "data/live_records.h"
#include "features/live/live_section_page.h"
#include "state/async_value.h"

#include <QString>

#include <optional>

namespace zp {

// The shell's "Mock interview" section: the interview credits, the lobby, the past interviews of
// the active post; a row opens the interview's record.
class InterviewPage final : public LiveSectionPage {
    Q_OBJECT
public:
    explicit InterviewPage(QWidget *parent = nullptr);

    // "6 answers · 21:40 · Scored · Nepali"; missing parts go with their separators.
    [[nodiscard]] static QString recordLine(const InterviewRecord &record);

protected:
    void showHistory() override;
    [[nodiscard]] LobbyRoom lobbyRoom() const override { return LobbyRoom::interview; }

private:
    void open(const InterviewRecord &record);

    std::optional<zp::AsyncValue<QList<InterviewRecord>>> m_history;
};

// The start card's texts for the interview section.
[[nodiscard]] PracticeHeroContent interviewStartCard(std::optional<QString> post,
                                                     std::optional<qint64> remaining,
                                                     std::optional<qint64> total,
                                                     std::function<void()> start);

} // namespace zp
