/*
 * Shows the recommended action with its button and, when exams are known, a side block with a
 * countdown. The constructor builds each part once; arrange then only moves the same widgets
 * between two grid layouts, and setRoomy calls it again when the mode changes. The side block and
 * the ticker may be null, so arrange checks for them.
 */
#include "features/dashboard/next_action_card.h"

#include "features/dashboard/countdown.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "ui/upcoming_exams.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace zp {

NextActionCard::NextActionCard(NextAction action, QList<UpcomingExam> upcoming,
                               std::function<void()> onRun, QWidget *parent)
    : AppCard(parent), m_action(std::move(action)), m_upcoming(std::move(upcoming))
{
    setObjectName(QStringLiteral("next-action"));
    setBorderColor(withAlpha(Palette::blue, 0.6));
    auto *content = new QWidget;
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(12);

    m_text = bareBox(QBoxLayout::TopToBottom, 0, content);
    auto *text = static_cast<QBoxLayout *>(m_text->layout());
    auto *badge =
        new TagBadge(m_action.title, Palette::blue, QStringLiteral("flag"), false, m_text);
    badge->setObjectName(QStringLiteral("next-badge"));
    text->addWidget(badge, 0, Qt::AlignLeft);
    // Without exams this stays empty, and both the headline and the whole side block are left out.
    const std::optional<UpcomingExam> first =
        m_upcoming.isEmpty() ? std::nullopt : std::optional(m_upcoming.constFirst());
    if (first) {
        text->addSpacing(8);
        auto *headline =
            styledText(first->says(examPillLabel(first->kind)), TextStyles::headline(), m_text);
        headline->setObjectName(QStringLiteral("next-headline"));
        text->addWidget(headline);
    }
    text->addSpacing(4);
    auto *message = styledText(m_action.message, TextStyles::mutedBody(), m_text);
    message->setObjectName(QStringLiteral("next-action-message"));
    text->addWidget(message);

    m_button = new AppButton(m_action.buttonLabel, content);
    m_button->setObjectName(QStringLiteral("next-action-run"));
    m_button->setIconName(QStringLiteral("arrow_forward"));
    m_button->setIconAtEnd(true);
    m_button->setOnPressed(std::move(onRun));

    if (first) {
        m_side = bareBox(QBoxLayout::TopToBottom, 10, content);
        m_side->setObjectName(QStringLiteral("next-side"));
        m_side->layout()->addWidget(new Countdown(*first, m_side));
        // The countdown already covers the first exam, so with three exams the ticker gets the
        // last two, and with one there is no ticker.
        if (m_upcoming.size() > 1) {
            m_ticker = new UpcomingTicker(m_upcoming.mid(1), Qt::AlignLeft, m_side);
            m_ticker->setObjectName(QStringLiteral("next-ticker"));
            m_side->layout()->addWidget(m_ticker);
        }
    }
    setChild(content);
    arrange();
}

void NextActionCard::setRoomy(bool roomy)
{
    // The constructor has already arranged the card as not roomy, so a first call with false does
    // nothing.
    if (roomy == m_roomy && m_arranged)
        return;
    m_roomy = roomy;
    arrange();
}

void NextActionCard::arrange()
{
    m_arranged = true;
    // Taking a widget out of the grid does not delete it; without this step it would keep its old
    // cell as well when added again.
    for (QWidget *w : {m_text, static_cast<QWidget *>(m_button), m_side})
        if (w)
            m_grid->removeWidget(w);
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, 0);
    if (m_ticker)
        m_ticker->layout()->setAlignment(m_roomy ? Qt::AlignRight : Qt::AlignLeft);
    if (m_roomy) {
        m_grid->addWidget(m_text, 0, 0);
        m_grid->addWidget(m_button, 1, 0, Qt::AlignLeft | Qt::AlignTop);
        m_grid->setColumnStretch(0, 1);
        if (m_side) {
            m_side->setMaximumWidth(kSideMaxWidth);
            // Spans the text row and the button row, so a tall side block does not push the button
            // down by itself.
            m_grid->addWidget(m_side, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);
        }
        // The empty third row takes the spare height, which keeps text and button together at the
        // top.
        m_grid->setRowStretch(2, 1);
    } else {
        m_grid->addWidget(m_text, 0, 0);
        if (m_side) {
            // Lifts the cap set by the roomy layout, so the block can use the full column.
            m_side->setMaximumWidth(QWIDGETSIZE_MAX);
            m_grid->addWidget(m_side, 1, 0);
        }
        m_grid->addWidget(m_button, 2, 0);
        m_grid->setColumnStretch(0, 1);
        // Row 2 now holds the button, so the stretch left by the roomy layout must go.
        m_grid->setRowStretch(2, 0);
    }
}

} // namespace zp
