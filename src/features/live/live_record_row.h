#pragma once

#include "data/practical_records.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zp {

// How a past session's status reads in its row: "completed" as `completedLabel` in green,
// "active" "Unfinished", anything else "Ended early", both muted.
struct LiveRecordStatus {
    QString label;
    QColor colour;
};
[[nodiscard]] LiveRecordStatus liveRecordStatus(const QString &status,
                                                const QString &completedLabel);

// "<count> <word>s · mm:ss · <status> · <language>"; missing parts go with their separators.
[[nodiscard]] QString liveRecordLine(qint64 count, const QString &word,
                                     std::optional<qint64> durationSeconds,
                                     const QString &statusLabel,
                                     std::optional<InterviewLanguage> language);

// What one row of a section's history shows.
struct LiveRecordRow {
    QString key;
    QString icon;
    QColor iconColour;
    QString title;
    QString line;
    std::optional<double> score;
    QString unscoredText; // in place of the score
};

// The card of one past session: its icon, title and line, the score (or the unscored text) and a
// chevron; a tap runs `onOpen`.
[[nodiscard]] QWidget *liveRecordCard(const LiveRecordRow &content, std::function<void()> onOpen);

} // namespace zp
