#pragma once

#include "core/format.h"
#include "data/catalog_records.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;

namespace zp {

// One exam round of a post, as the countdown card shows it.
struct ExamRound {
    QString id;    // "skill", "discussion" or "interview"
    QString label; // "Skill test", "Group discussion" or "Interview"
    QDate start;
    std::optional<QDate> end;
    ExamDateWindow window;

    friend bool operator==(const ExamRound &, const ExamRound &) = default;
};

// The post's rounds that are still to come or running, the nearest first; a running round comes
// before any that waits, and rounds as near as each other keep the order skill test,
// discussion, interview.
[[nodiscard]] QList<ExamRound> examRounds(const CatalogPost &post);

// The big figure of a round: "Running", "Today", "Tomorrow" or "12 days".
[[nodiscard]] QString examRoundFigure(const ExamDateWindow &window);

// How far away a post's exams are: the nearest round in large type with its dates, the others
// beside it (wide) or under it. Takes no space when the post has no round left.
class ExamCountdownCard final : public QWidget {
    Q_OBJECT
public:
    ExamCountdownCard(const CatalogPost &post, bool wide, QWidget *parent = nullptr);

    // Rearranges the same rows; nothing is rebuilt.
    void setWide(bool wide);
    [[nodiscard]] bool isWide() const { return m_wide; }
    [[nodiscard]] const QList<ExamRound> &rounds() const { return m_rounds; }
    // The headline's colour (green, amber or grey) and the accent of the frame.
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] QColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange();

    QList<ExamRound> m_rounds;
    bool m_wide = false;
    QColor m_colour;
    QColor m_accent;
    QBoxLayout *m_layout = nullptr;
    QWidget *m_sideDivider = nullptr;
    QWidget *m_belowDivider = nullptr;
};

} // namespace zp
