#pragma once

#include <QAbstractButton>

#include <functional>

namespace zp {

// The one home of press, hover and key handling for the custom-painted controls that take taps
// (cards, sidebar rows, the back link). A tap is QAbstractButton's click: a press and release
// inside, or Space; Return and Enter click it too. Without an action the control lets presses
// and keys through to its parent, as a plain widget would.
class TapButton : public QAbstractButton {
    Q_OBJECT
public:
    // `focus`: the policy while tappable; an untappable control never takes the focus.
    explicit TapButton(QWidget *parent = nullptr, Qt::FocusPolicy focus = Qt::TabFocus);

    // Runs on every tap; none makes the control untappable.
    void setOnTap(std::function<void()> action);
    [[nodiscard]] bool isTappable() const { return m_tappable; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }

protected:
    // For controls that are tappable without an action of their own (their owner listens to
    // clicked).
    void setTappable(bool tappable);
    // Hover or focus changed; the default repaints.
    virtual void interactionChanged();

    [[nodiscard]] bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
    Qt::FocusPolicy m_focus;
    bool m_tappable = false;
    bool m_hovered = false;
};

// A tappable area that paints nothing of its own: the children in its layout are its look (the
// header row of a foldable section).
class TapArea final : public TapButton {
    Q_OBJECT
public:
    using TapButton::TapButton;

protected:
    void paintEvent(QPaintEvent *) override {}
};

} // namespace zp
