#pragma once

#include <QColor>
#include <QFrame>
#include <QMargins>

#include <functional>
#include <optional>

class QVBoxLayout;

// A card: `panel` fill and a 1-px outline, radius 6 (14 when prominent), holding one child
// inside its padding. With an action the whole card takes clicks and shows the hover tint.
class AppCard : public QFrame {
    Q_OBJECT
public:
    explicit AppCard(QWidget *parent = nullptr);
    explicit AppCard(QWidget *child, QWidget *parent);

    // Takes ownership; replaces (and deletes) an earlier child.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);
    void setOnTap(std::function<void()> action);
    void setBorderColor(std::optional<QColor> colour);
    void setProminent(bool prominent);
    [[nodiscard]] bool isProminent() const { return m_prominent; }

    [[nodiscard]] int radius() const;
    [[nodiscard]] QColor outlineColour() const;
    [[nodiscard]] bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_child = nullptr;
    std::function<void()> m_onTap;
    std::optional<QColor> m_borderColor;
    bool m_prominent = false;
    bool m_hovered = false;
    bool m_pressed = false;
};
