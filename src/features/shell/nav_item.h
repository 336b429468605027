#pragma once

#include "kit/theme.h"
#include "kit/widgets/tap_button.h"

#include <QColor>

class QPainter;
class QVariantAnimation;

namespace zp {

// One row of the sidebar: icon and label, or the icon alone (with the label as tooltip) when
// compact. Selected rows have the raised fill; the row under the pointer the panel fill. The row
// with the keyboard focus has a blue ring, so it never reads as the selected one.
class NavItem final : public TapButton {
    Q_OBJECT
public:
    NavItem(const QString &iconName, const QString &label, bool selected, bool compact,
            bool subItem, QWidget *parent = nullptr);

    void setSelected(bool selected);
    void setCompact(bool compact);
    void setLabel(const QString &label);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isCompact() const { return m_compact; }
    [[nodiscard]] QString label() const { return m_label; }
    // The fill the row is heading to in its present state.
    [[nodiscard]] QColor targetFill() const;
    // The ring drawn around the row while it holds the focus.
    [[nodiscard]] static QColor focusRingColour();
    // That ring inside `box`: the sidebar's other controls show their focus the same way.
    static void paintFocusRing(QPainter &p, const QRectF &box);

    [[nodiscard]] QSize sizeHint() const override;
    // The label's style as painted now: a label a little too long for the row is set up to
    // two pixels smaller before it is cut, so that the help item's number shows whole.
    [[nodiscard]] TextStyle labelStyle() const;
    // Whether the painted label ends in an ellipsis (never in compact form, which has none).
    [[nodiscard]] bool isLabelCut() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void interactionChanged() override;

private:
    [[nodiscard]] int iconSize() const;
    [[nodiscard]] QRectF box() const;
    [[nodiscard]] QRectF labelRect() const;
    void updateTexts();

    QString m_iconName;
    QString m_label;
    bool m_selected;
    bool m_compact;
    bool m_subItem;
    QColor m_fill;
    QVariantAnimation *m_fillAnimation;
};

} // namespace zp
