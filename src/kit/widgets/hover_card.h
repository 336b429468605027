#pragma once

#include "kit/widgets/tap_button.h"

#include <QColor>
#include <QMargins>

#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace zp {

// A panel that lifts (2 px up, with a shadow) while it is tappable and hovered or focused.
// The shadow is painted inside a margin the card keeps around itself, so lifting never moves the
// layout around it.
class HoverCard : public TapButton {
    Q_OBJECT
public:
    explicit HoverCard(QWidget *parent = nullptr);

    // Takes ownership; replaces (and deletes) an earlier child.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);
    void setAccent(std::optional<QColor> accent);

    // 0 at rest, 1 when fully lifted; animates over 150 ms.
    [[nodiscard]] qreal lift() const { return m_lift; }
    [[nodiscard]] bool isLifted() const;
    // The card's own rectangle at rest, inside the shadow margin.
    [[nodiscard]] QRect cardRect() const;
    [[nodiscard]] QColor outlineColour() const;
    // Fill at the top left and the bottom right (equal without an accent).
    [[nodiscard]] std::pair<QColor, QColor> fillColours() const;

    // Room for the shadow: the blur falls below the card (offset 6). None to the sides, so the
    // card's edges are its column's edges, as every other card's are.
    static constexpr QMargins kShadowMargin{0, 4, 0, 14};

protected:
    void paintEvent(QPaintEvent *event) override;
    void interactionChanged() override;

private:
    void applyMargins();

    QVBoxLayout *m_layout;
    QWidget *m_child = nullptr;
    QMargins m_padding;
    std::optional<QColor> m_accent;
    qreal m_lift = 0;
    QVariantAnimation *m_animation;
};

} // namespace zp
