#pragma once

#include "data/practical_records.h"
#include "features/dashboard/readiness.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

namespace zp {

class NextActionCard;
class ReadinessCard;
class UpcomingExams;

// The readiness card beside the next-action card, or the upcoming exams when there is no
// action, or alone. Its width is V: wide from 940, where the readiness card is 340 wide at the
// end; the next-action card is roomy when its own width reaches 560.
class HeroRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 940;
    static constexpr int kReadinessWidth = 340;
    static constexpr int kRoomyFrom = 560;

    explicit HeroRow(std::function<void(const NextAction &)> onRun, QWidget *parent = nullptr);

    // Each part is kept when its own inputs did not change.
    void setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing,
                 const std::optional<NextAction> &action, const QList<UpcomingExam> &upcoming);

    // Arranges the row for `width`; the dashboard tells it before the row is laid out, so that
    // the first layout is at the row's own width.
    void arrange(int width);

    [[nodiscard]] bool isWide() const { return m_wide; }
    [[nodiscard]] ReadinessCard *readiness() const { return m_readiness; }
    [[nodiscard]] NextActionCard *nextAction() const { return m_next; }
    [[nodiscard]] UpcomingExams *upcomingExams() const { return m_upcoming; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void(const NextAction &)> m_onRun;
    std::optional<NextAction> m_action;
    QBoxLayout *m_layout;
    ReadinessCard *m_readiness;
    NextActionCard *m_next = nullptr;
    UpcomingExams *m_upcoming = nullptr;
    QList<UpcomingExam> m_upcomingExams;
    bool m_wide = false;
    int m_width = -1;
};

} // namespace zp
