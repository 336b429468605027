/*
 * Keeps the top row of the dashboard in step with its data. setData feeds the readiness card,
 * creates or drops the card beside it and then calls arrange, which picks the direction and
 * widths. resizeEvent leads to the same arrange, where the remembered width stops repeated work.
 * The exams get their own card only without an action, so after setData at most one card stands
 * before the readiness card.
 */
#include "features/dashboard/hero_row.h"

#include "features/dashboard/next_action_card.h"
#include "features/dashboard/readiness_card.h"
#include "kit/widgets/clear_layout.h"
#include "ui/upcoming_exams.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include <utility>

namespace zp {

HeroRow::HeroRow(std::function<void(const NextAction &)> onRun, QWidget *parent)
    : QWidget(parent), m_onRun(std::move(onRun)),
      m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this)), m_readiness(new ReadinessCard(this))
{
    setObjectName(QStringLiteral("dashboard-hero"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(m_readiness);
}

void HeroRow::setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing,
                      const std::optional<NextAction> &action, const QList<UpcomingExam> &upcoming)
{
    m_readiness->setData(items, typing);
    const bool wantsNext = action.has_value();
    // The card is kept while it would show the same; a tap runs the latest action.
    const auto shows = [](const NextAction &a, const NextAction &b) {
        return a.kind == b.kind && a.title == b.title && a.message == b.message &&
               a.buttonLabel == b.buttonLabel;
    };
    // Testing wantsNext first keeps an empty action from being dereferenced. The creation step
    // below counts on m_next being null once the card is removed.
    if (m_next &&
        (!wantsNext || !shows(m_next->action(), *action) || m_next->upcoming() != upcoming)) {
        removeFromLayout(m_layout, m_next);
    }
    m_action = action;
    if (wantsNext && !m_next) {
        m_next = new NextActionCard(
            *action, upcoming,
            [this] {
                if (m_onRun && m_action)
                    m_onRun(*m_action);
            },
            this);
        m_layout->insertWidget(0, m_next, 1);
    }
    const bool wantsUpcoming = !wantsNext && !upcoming.isEmpty();
    if (wantsUpcoming && !m_upcoming) {
        m_upcoming = new UpcomingExams(upcoming, std::nullopt, std::nullopt, this);
        m_layout->insertWidget(0, m_upcoming, 1);
    } else if (m_upcoming && wantsUpcoming) {
        if (upcoming != m_upcomingExams)
            m_upcoming->setExams(upcoming);
    } else if (m_upcoming) {
        removeFromLayout(m_layout, m_upcoming);
    }
    // Stored only after the comparison above, which needs the previous list.
    m_upcomingExams = upcoming;
    // Again at the width it was last arranged for: the parts beside each other may have changed.
    const int last = std::exchange(m_width, -1);
    arrange(last >= 0 ? last : width());
}

void HeroRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void HeroRow::arrange(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_wide = width >= kWideFrom;
    const bool beside = m_next || m_upcoming;
    const bool row = m_wide && beside;
    m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(row ? 16 : 12);
    if (row) {
        m_readiness->setFixedWidth(kReadinessWidth);
    } else {
        // setFixedWidth sets both limits, so both have to be released when the row turns back into
        // a column.
        m_readiness->setMinimumWidth(0);
        m_readiness->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // At 940 the card gets 940 - 340 - 16 = 584 and is roomy; in a column it has the full width,
    // so 560 is roomy and 559 is not.
    if (m_next)
        m_next->setRoomy((m_wide ? width - kReadinessWidth - 16 : width) >= kRoomyFrom);
}

} // namespace zp
