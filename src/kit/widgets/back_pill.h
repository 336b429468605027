#pragma once

#include "kit/widgets/tap_button.h"

class QVariantAnimation;

namespace zp {

// The back link at the top of a pushed page: a round arrow and a label that brighten while
// hovered or focused.
class BackPill : public TapButton {
    Q_OBJECT
public:
    explicit BackPill(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] bool isActive() const { return isHovered() || hasFocus(); }
    // 0 at rest, 1 active; animates over 150 ms.
    [[nodiscard]] qreal activeness() const { return m_active; }
    [[nodiscard]] QColor foreground() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void interactionChanged() override;

private:
    QString m_label;
    qreal m_active = 0;
    QVariantAnimation *m_animation;
};

} // namespace zp
