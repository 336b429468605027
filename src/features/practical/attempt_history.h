#pragma once

#include "data/practical_records.h"
#include "kit/navigation/page.h"
#include "state/async_value.h"

#include <functional>
#include <optional>

class QVBoxLayout;
class QWidget;

namespace zp {

class Container;

// Opens the attempt screen for (attempt id, set title, time limit).
using AttemptOpener =
    std::function<void(qint64 attemptId, QString title, std::optional<qint64> timeLimitSeconds)>;

class AttemptHistoryScreen;
// The page as the program opens it: the backend's list, rows open the attempt screen.
[[nodiscard]] AttemptHistoryScreen *makeAttemptHistoryScreen(const QWidget *context,
                                                             SetSummary summary);

// The candidate's attempts at one set, newest as the backend orders them: the set's member of
// attemptHistoryProvider.
class AttemptHistoryScreen final : public Page {
    Q_OBJECT
public:
    // On the container of `context`'s window, which outlives the screen.
    AttemptHistoryScreen(const QWidget *context, SetSummary summary, AttemptOpener open,
                         QWidget *parent = nullptr);

    void setOpener(AttemptOpener open) { m_open = std::move(open); }
    // Fetches again; what is on screen stays until the answer replaces it.
    void refresh();

    [[nodiscard]] static bool isBest(const PracticalAttempt &attempt,
                                     std::optional<double> bestScore);

private:
    void showAttempts(const AsyncValue<QList<PracticalAttempt>> &attempts);
    void showBody(QWidget *body);
    void showList(const QList<PracticalAttempt> &attempts);

    Container &m_container;
    SetSummary m_summary;
    AttemptOpener m_open;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace zp
