#pragma once

#include "core/format.h"
#include "data/practical_records.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zp {

class AppCard;
class TagBadge;

// green while running, `muted` more than 7 days away, `amber` at 7 days or nearer.
[[nodiscard]] QColor examNearnessColour(bool running, qint64 daysUntil);
// "Skill test", "Group discussion", "Interview": the label in pills and badges.
[[nodiscard]] QString examPillLabel(ExamKind kind);
// "Computer skill test", "Group discussion", "Interview": the label in rows.
[[nodiscard]] QString examRowLabel(ExamKind kind);
// "<post name> · <first day>".
[[nodiscard]] QString examToolTipText(const UpcomingExam &exam);

// A card of exam dates with countdowns; shows nothing and takes no space when no exam is left
// after the kind filter.
class UpcomingExams : public QWidget {
    Q_OBJECT
public:
    explicit UpcomingExams(QList<UpcomingExam> exams = {}, std::optional<ExamKind> kind = {},
                           std::optional<QString> title = {}, QWidget *parent = nullptr);

    void setExams(QList<UpcomingExam> exams);
    [[nodiscard]] int rowCount() const { return m_rows; }

private:
    // The card and its title are made once, with the first exam; a change makes only the rows
    // again.
    void refresh();

    QList<UpcomingExam> m_exams;
    std::optional<ExamKind> m_kind;
    std::optional<QString> m_title;
    int m_rows = 0;
    AppCard *m_card = nullptr;
    QVBoxLayout *m_rowList = nullptr;
};

// A wrapping line of exam badges; nothing without exams.
class UpcomingTicker : public QWidget {
    Q_OBJECT
public:
    explicit UpcomingTicker(QList<UpcomingExam> exams = {}, Qt::Alignment alignment = Qt::AlignLeft,
                            QWidget *parent = nullptr);

    void setExams(QList<UpcomingExam> exams);

private:
    void refresh();

    QList<UpcomingExam> m_exams;
    Qt::Alignment m_alignment;
};

// A large badge: an event icon, examSays(label, window) and the window's nearness colour.
[[nodiscard]] TagBadge *examBadge(const QString &label, const ExamDateWindow &window,
                                  const QString &key, QWidget *parent = nullptr);

} // namespace zp
