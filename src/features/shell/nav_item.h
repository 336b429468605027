#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// One row of the sidebar: icon and label, or the icon alone (with the label as tooltip) when
// compact. Selected rows have the raised fill; the row under the pointer the panel fill.
class NavItem final : public QAbstractButton {
    Q_OBJECT
public:
    NavItem(const QString &iconName, const QString &label, bool selected, bool compact,
            bool subItem, QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isCompact() const { return m_compact; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] QString label() const { return m_label; }
    // The fill the row is heading to in its present state.
    [[nodiscard]] QColor targetFill() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void animateFill();

    QString m_iconName;
    QString m_label;
    bool m_selected;
    bool m_compact;
    bool m_subItem;
    bool m_hovered = false;
    QColor m_fill;
    QVariantAnimation *m_fillAnimation;
};
