#pragma once

#include "kit/widgets/tap_button.h"

#include <QString>

class QVariantAnimation;

namespace zp {

// One part tab: its icon, label and part text; the selected one is marked in blue.
class TabChip final : public TapButton {
    Q_OBJECT
public:
    TabChip(QString part, QString label, QString icon, QWidget *parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_part;
    QString m_label;
    QString m_icon;
    bool m_selected = false;
    double m_mark = 0.0; // 0 plain .. 1 selected, animated
    QVariantAnimation *m_fade;
};

} // namespace zp
