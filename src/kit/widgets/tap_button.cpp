/*
 * Turns clicks and keys into one action and tracks whether the control takes taps at all. Mouse,
 * Space and Return all end in QAbstractButton's clicked signal, whose handler runs m_onTap.
 * m_tappable gates hitButton and both key handlers, and changes of tappability, hover or focus go
 * through interactionChanged.
 */
#include "kit/widgets/tap_button.h"

#include <QKeyEvent>

namespace zp {

TapButton::TapButton(QWidget *parent, Qt::FocusPolicy focus)
    : QAbstractButton(parent), m_focus(focus)
{
    // A new control is tappable before it has an action. During construction this reaches
    // TapButton's own interactionChanged, not an override.
    setTappable(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap) {
            // The action may delete this control; the copy outlives it.
            const auto action = m_onTap;
            action();
        }
    });
}

void TapButton::setOnTap(std::function<void()> action)
{
    m_onTap = std::move(action);
    // Overrides an earlier setTappable, so a control without an action of its own should not pass
    // an empty one here.
    setTappable(bool(m_onTap));
}

void TapButton::setTappable(bool tappable)
{
    m_tappable = tappable;
    setFocusPolicy(tappable ? m_focus : Qt::NoFocus);
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
        // Ends a press under way, which would otherwise leave the control looking held down.
        setDown(false);
    }
    interactionChanged();
}

void TapButton::interactionChanged()
{
    update();
}

bool TapButton::hitButton(const QPoint &pos) const
{
    // When this is false, QAbstractButton ignores the mouse press and it goes on to the parent.
    return m_tappable && QAbstractButton::hitButton(pos);
}

void TapButton::enterEvent(QEnterEvent *event)
{
    // Set before the call, so an override sees the new state.
    m_hovered = true;
    interactionChanged();
    QAbstractButton::enterEvent(event);
}

void TapButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    interactionChanged();
    QAbstractButton::leaveEvent(event);
}

void TapButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    interactionChanged();
}

void TapButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    interactionChanged();
}

void TapButton::keyPressEvent(QKeyEvent *event)
{
    if (!m_tappable) {
        event->ignore();
        return;
    }
    const int key = event->key();
    // The keypad's Enter comes with the keypad modifier.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        // As Space does, but at once: Return has no press-and-release look on a push button.
        click();
        // The click may have deleted this control, so nothing may touch it from here on.
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TapButton::keyReleaseEvent(QKeyEvent *event)
{
    // Releases follow the same rule as presses, so the parent gets both halves of a key stroke.
    if (!m_tappable) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

} // namespace zp
