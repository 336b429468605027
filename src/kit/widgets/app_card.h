#pragma once

#include "kit/widgets/tap_button.h"

#include <QColor>
#include <QMargins>

#include <optional>

class QVBoxLayout;

namespace zp {

// A card: `panel` fill and a 1-px outline, radius 6 (14 when prominent), holding one child
// inside its padding. With an action the whole card takes clicks and shows the hover tint.
class AppCard : public TapButton {
    Q_OBJECT
public:
    explicit AppCard(QWidget *parent = nullptr);
    explicit AppCard(QWidget *child, QWidget *parent);

    // Takes ownership; replaces (and deletes) an earlier child.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);
    void setBorderColor(std::optional<QColor> colour);
    void setProminent(bool prominent);
    [[nodiscard]] bool isProminent() const { return m_prominent; }

    [[nodiscard]] int radius() const;
    [[nodiscard]] QColor outlineColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_child = nullptr;
    std::optional<QColor> m_borderColor;
    bool m_prominent = false;
};

} // namespace zp
