#pragma once

#include "data/practical_records.h"
#include "features/dashboard/readiness.h"
#include "kit/widgets/app_card.h"

#include <QList>

#include <functional>

class QGridLayout;

namespace zp {

class AppButton;
class UpcomingTicker;

// The recommended step: its badge, the headline of the first exam, the message and the button,
// with the countdown of that exam and a ticker of the others. Roomy: text and button on the
// left, the countdown on the right; otherwise one column with the button last.
class NextActionCard final : public AppCard {
    Q_OBJECT
public:
    static constexpr int kSideMaxWidth = 300;

    NextActionCard(NextAction action, QList<UpcomingExam> upcoming, std::function<void()> onRun,
                   QWidget *parent = nullptr);

    void setRoomy(bool roomy);
    [[nodiscard]] bool isRoomy() const { return m_roomy; }
    [[nodiscard]] const NextAction &action() const { return m_action; }
    [[nodiscard]] const QList<UpcomingExam> &upcoming() const { return m_upcoming; }

private:
    void arrange();

    NextAction m_action;
    QList<UpcomingExam> m_upcoming;
    QGridLayout *m_grid = nullptr;
    QWidget *m_text = nullptr;
    AppButton *m_button = nullptr;
    QWidget *m_side = nullptr;
    UpcomingTicker *m_ticker = nullptr;
    bool m_roomy = false;
    bool m_arranged = false;
};

} // namespace zp
