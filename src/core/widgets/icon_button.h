#pragma once

#include <QAbstractButton>

// The theme's icon button: 32 x 32, icon 18 in `muted`, `bright` on a `raised` square while
// hovered or pressed.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconButton(const QString &iconName, QWidget *parent = nullptr);

    [[nodiscard]] QString iconName() const { return m_iconName; }
    [[nodiscard]] QColor iconColour() const;
    [[nodiscard]] QColor backgroundColour() const;
    [[nodiscard]] bool isHovered() const { return m_hovered; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_iconName;
    bool m_hovered = false;
};
