#pragma once

#include "data/typing_records.h"
#include "kit/navigation/page.h"
#include "state/async_value.h"

#include <QCoroTask>

class QVBoxLayout;

namespace zp {

// The candidate's attempts at one typing set, in the backend's order (newest first); a row
// opens the marked attempt in full. Watches the set's member of typingHistoryProvider, so it
// fetches anew every time the page opens.
class TypingHistoryScreen final : public Page {
    Q_OBJECT
public:
    explicit TypingHistoryScreen(QWidget *context, TypingSetSummary set, QWidget *parent = nullptr);

    // "1.50 / 2.5": two decimals, the maximum by formatScore.
    [[nodiscard]] static QString marksText(double marks, double maxMarks);

private:
    void showAttempts(const zp::AsyncValue<QList<TypingAttemptBrief>> &attempts);
    void showBody(QWidget *body);
    [[nodiscard]] QCoro::Task<void> open(qint64 attemptId);

    TypingSetSummary m_set;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace zp
