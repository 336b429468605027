#pragma once

#include "kit/widgets/tap_button.h"

namespace zp {

// The theme's icon button: 32 x 32, icon 18 in `muted`, `bright` on a `raised` square while
// hovered or pressed.
class IconButton : public TapButton {
    Q_OBJECT
public:
    explicit IconButton(const QString &iconName, QWidget *parent = nullptr);

    [[nodiscard]] QString iconName() const { return m_iconName; }
    void setIconName(const QString &iconName);
    [[nodiscard]] QColor iconColour() const;
    [[nodiscard]] QColor backgroundColour() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
};

} // namespace zp
