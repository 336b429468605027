/*
 * Draws a rounded panel around one child widget and turns a left press and release inside it into
 * a tap. Hover events and setters such as setBorderColor() store state and ask for a repaint, and
 * paintEvent() reads that state. The card reacts to hover and clicks only while an action is set.
 */
#include "core/widgets/app_card.h"

#include "core/theme.h"
#include "core/widgets/painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

AppCard::AppCard(QWidget *parent) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(16, 16, 16, 16);
    m_layout->setSpacing(0);
    setAttribute(Qt::WA_Hover);
}

AppCard::AppCard(QWidget *child, QWidget *parent) : AppCard(parent)
{
    setChild(child);
}

void AppCard::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    // The previous child is deleted, not handed back, which also takes it out of the layout. The
    // check above keeps a repeated call from deleting the very widget being set. Null leaves the
    // card empty.
    delete m_child;
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

void AppCard::setPadding(const QMargins &padding)
{
    m_layout->setContentsMargins(padding);
}

void AppCard::setOnTap(std::function<void()> action)
{
    m_onTap = std::move(action);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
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
    if (m_onTap && m_hovered)
        fill = painting::blend(fill, Palette::hoverTint);
    painting::roundedBox(p, rect(), radius(), fill, outlineColour());
}

void AppCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void AppCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    QFrame::leaveEvent(event);
}

void AppCard::mousePressEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void AppCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has moved off
    // it, so the position is checked: dragging out before letting go cancels the tap.
    const bool tap = m_pressed && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    // Cleared before the action runs, because the card may no longer exist afterwards.
    m_pressed = false;
    if (tap && m_onTap) {
        // The action may delete this card; nothing touches it afterwards.
        const auto action = m_onTap;
        action();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
