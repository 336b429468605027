#pragma once

#include "core/navigation/page.h"
#include "data/models.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class QWidget;

// GET /me/attempts for the set (limit 50).
using AttemptsLoader = std::function<QCoro::Task<QList<PracticalAttempt>>()>;
// Opens the attempt screen for (attempt id, set title, time limit).
using AttemptOpener =
    std::function<void(qint64 attemptId, QString title, std::optional<qint64> timeLimitSeconds)>;

class AttemptHistoryScreen;
// The page as the program opens it: the backend's list, rows open the attempt screen.
[[nodiscard]] AttemptHistoryScreen *makeAttemptHistoryScreen(const QWidget *context,
                                                             SetSummary summary);

// The candidate's attempts at one set, newest as the backend orders them.
class AttemptHistoryScreen final : public Page {
    Q_OBJECT
public:
    AttemptHistoryScreen(SetSummary summary, AttemptsLoader load, AttemptOpener open,
                         QWidget *parent = nullptr);
    ~AttemptHistoryScreen() override;

    void setOpener(AttemptOpener open) { m_open = std::move(open); }
    // Fetches again; what is on screen stays until the answer replaces it.
    void refresh();

    [[nodiscard]] static bool isBest(const PracticalAttempt &attempt,
                                     std::optional<double> bestScore);

private:
    [[nodiscard]] QCoro::Task<void> fetch();
    void showBody(QWidget *body);
    void showList(const QList<PracticalAttempt> &attempts);

    SetSummary m_summary;
    AttemptsLoader m_load;
    AttemptOpener m_open;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
