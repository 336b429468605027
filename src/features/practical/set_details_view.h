#pragma once

#include "data/practical_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QVBoxLayout;

namespace zp {

class ExamController;

// Tasks by category: word, excel, powerpoint, windows first (when present), then the others in
// order of first appearance; each group sorted by number.
[[nodiscard]] QList<std::pair<QString, QList<SetTask>>> groupTasks(const QList<SetTask> &tasks);
// "MS Word", …; an unknown key shows itself.
[[nodiscard]] QString categoryLabel(const QString &category);
// The line under "Start exam" while it is disabled, or empty.
[[nodiscard]] QString startWaitingText(const ExamController &controller);

// A red notice with a copyable text.
class ProblemBox final : public QWidget {
    Q_OBJECT
public:
    explicit ProblemBox(const QString &text, QWidget *parent = nullptr);
};

// Everything read before the exam: tasks, starter files, rules, and "Start exam". Start asks
// for the recording consent first; the paper prints through the printer of the window's
// container.
class SetDetailsView final : public QWidget {
    Q_OBJECT
public:
    SetDetailsView(ExamController &controller, std::function<void()> onBack,
                   QWidget *parent = nullptr);

    // Shows the controller's present state (files, problems, the start bar).
    void refresh();

private:
    // The way back, the title with the printable paper, the description and the facts.
    void addHeader(QVBoxLayout *column, QWidget *content);
    [[nodiscard]] QWidget *filesCard(QWidget *content);
    [[nodiscard]] QWidget *rulesBox(const SetDetail &set, QWidget *content);
    [[nodiscard]] QWidget *startBar();
    [[nodiscard]] QCoro::Task<void> start();
    void fillFiles();
    void fillProblem();
    void fillStartBar();

    ExamController &m_controller;
    std::function<void()> m_onBack;
    QWidget *m_filesBody = nullptr;
    QVBoxLayout *m_filesLayout = nullptr;
    QWidget *m_problem = nullptr;
    QVBoxLayout *m_rulesLayout = nullptr;
    class PlainLabel *m_waiting = nullptr;
    class AppButton *m_startButton = nullptr;
    bool m_startRunning = false;
};

} // namespace zp
