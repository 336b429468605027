#pragma once

#include "data/attempt_tracker.h"
#include "data/practical_records.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zp {

class AppCard;
class AttemptTabs;
class PlainLabel;

// What a set row shows, decided from the set alone.
struct SetRowLook {
    enum class Main { locked, viewProgress, retake, start };
    bool attempted = false; // the Attempted tab
    bool grading = false;
    bool failed = false;
    bool showBest = false;
    bool showNotAttempted = false;
    bool showViewResult = false;
    bool showAllAttempts = false;
    Main main = Main::start;
};

[[nodiscard]] SetRowLook setRowLook(const SetSummary &set);
// "1 task · 15:00 · Word, Excel"; with no categories the line ends in " · ".
[[nodiscard]] QString setDetailLine(const SetSummary &set);
// best / max within 0..1; 0 when the maximum is 0 or there is no best.
[[nodiscard]] double bestFraction(const SetSummary &set);
// "Best 36.5 / 50 · 2 attempts".
[[nodiscard]] QString bestScoreText(const SetSummary &set);
// "Grading in progress…" unless the entry is still being marked: "<headline> · NN%".
[[nodiscard]] QString gradingStripText(const TrackedAttempt *entry, const QDateTime &now);

// The grading progress of one attempt another screen tracks; it follows only that entry.
class GradingStrip final : public QWidget {
    Q_OBJECT
public:
    explicit GradingStrip(qint64 attemptId, QWidget *parent = nullptr);
    [[nodiscard]] QString text() const;

private:
    void showEntry(const TrackedAttempts::Entry &entry);
    PlainLabel *m_label;
};

struct SetCallbacks {
    std::function<void(const SetSummary &)> onOpen;
    std::function<void(const SetSummary &, qint64 attemptId)> onViewAttempt;
    std::function<void(const SetSummary &)> onHistory;
};

// The sets of one post under the Not attempted / Attempted tabs, or the empty text.
class PackageCard final : public QWidget {
    Q_OBJECT
public:
    PackageCard(PostPackage post, QString emptyText, SetCallbacks callbacks,
                QWidget *parent = nullptr);
    // New sets of the same post: the rows again, the tab kept.
    void setPost(PostPackage post);
    [[nodiscard]] qint64 postId() const { return m_post.id; }
    [[nodiscard]] AttemptTabs *tabs() const { return m_tabs; }

private:
    void rebuild();
    [[nodiscard]] QWidget *buildRows(bool attempted);
    [[nodiscard]] QWidget *buildRow(const SetSummary &set, QWidget *parent);

    PostPackage m_post;
    QString m_emptyText;
    SetCallbacks m_callbacks;
    QVBoxLayout *m_column;
    AttemptTabs *m_tabs = nullptr;
    QWidget *m_empty = nullptr;
};

// The practical sets of the dashboard's active post; every button goes through the dashboard
// actions. Nothing without an active post.
class PackagesList final : public QWidget {
    Q_OBJECT
public:
    PackagesList(Dashboard dashboard, QString emptyText, QWidget *parent = nullptr);
    void setDashboard(Dashboard dashboard);
    [[nodiscard]] PackageCard *card() const { return m_card; }

private:
    Dashboard m_dashboard;
    QString m_emptyText;
    QVBoxLayout *m_column;
    PackageCard *m_card = nullptr;
};

} // namespace zp
