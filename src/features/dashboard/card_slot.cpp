/*
 * Shows a place in the page only while it is wanted and its card is not hidden. setCard, setWanted
 * and an event filter on the card all end in refreshVisibility, so the slot follows a card that
 * hides itself.
 */
#include "features/dashboard/card_slot.h"

#include "kit/widgets/clear_layout.h"
#include "kit/widgets/visibility.h"

#include <QEvent>
#include <QVBoxLayout>

namespace zp {

CardSlot::CardSlot(const QString &name, QWidget *parent, const QMargins &margins)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(name);
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(0);
    refreshVisibility();
}

void CardSlot::setCard(QWidget *card)
{
    if (card == m_card)
        return;
    if (m_card)
        m_card->removeEventFilter(this);
    removeFromLayout(m_layout, m_card);
    m_card = card;
    if (m_card) {
        m_layout->addWidget(m_card);
        m_card->installEventFilter(this);
    }
    refreshVisibility();
}

void CardSlot::setWanted(bool wanted)
{
    m_wanted = wanted;
    refreshVisibility();
}

bool CardSlot::eventFilter(QObject *watched, QEvent *event)
{
    // These two events report the card's own show and hide, and arrive even while the slot is
    // hidden.
    if (watched == m_card &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        refreshVisibility();
    return QWidget::eventFilter(watched, event);
}

void CardSlot::refreshVisibility()
{
    // Tests isHidden, not isVisible: a hidden slot makes its card invisible, so the slot would
    // never come back.
    setShown(*this, m_wanted && m_card && !m_card->isHidden());
}

} // namespace zp
