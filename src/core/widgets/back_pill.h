#pragma once

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

// The back link at the top of a pushed page: a round arrow and a label that brighten while
// hovered or focused.
class BackPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit BackPill(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] bool isActive() const { return m_hovered || hasFocus(); }
    // 0 at rest, 1 active; animates over 150 ms.
    [[nodiscard]] qreal activeness() const { return m_active; }
    [[nodiscard]] QColor foreground() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void animate();

    QString m_label;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    qreal m_active = 0;
    QVariantAnimation *m_animation;
};
