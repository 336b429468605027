#include "kit/widgets/app_card.h"

#include "kit/theme.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/painting.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zp {

// A card is never a tab stop; what it opens has its own keyboard road.
AppCard::AppCard(QWidget *parent) : TapButton(parent, Qt::NoFocus), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(0);
    // A panel's policy, not a push button's: the card takes what its layout gives it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_Hover);
    setOnTap({});
}

AppCard::AppCard(QWidget *child, QWidget *parent) : AppCard(parent)
{
    setChild(child);
}

void AppCard::setChild(QWidget *child)
{
    replaceInLayout(m_layout, m_child, child);
}

void AppCard::setPadding(const QMargins &padding)
{
    m_layout->setContentsMargins(padding);
}

void AppCard::setBorderColor(std::optional<QColor> colour)
{
    m_borderColor = std::move(colour);
    update();
}

void AppCard::setProminent(bool prominent)
{
    m_prominent = prominent;
    update();
}

int AppCard::radius() const
{
    return m_prominent ? theme::kProminentRadius : theme::kRadius;
}

QColor AppCard::outlineColour() const
{
    return m_borderColor.value_or(Palette::border);
}

void AppCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor fill = Palette::panel;
    if (isTappable() && isHovered())
        fill = painting::blend(fill, Palette::hoverTint);
    painting::roundedBox(p, rect(), radius(), fill, outlineColour());
}

} // namespace zp
