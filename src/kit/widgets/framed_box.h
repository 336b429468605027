#pragma once

#include "kit/widgets/painting.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace zp {

// How a framed box or a backdrop is drawn (painting::sheetBox).
struct BoxLook {
    std::optional<QColor> fill;
    std::optional<QColor> outline;
    int radius = 0;
    Qt::Edges edges = painting::kAllEdges;

    bool operator==(const BoxLook &) const = default;
};

// A plain container drawn as the theme's style sheet draws a bordered box; its contents sit
// inside the outline, as they would inside a styled frame.
class FramedBox : public QWidget {
    Q_OBJECT
public:
    explicit FramedBox(const BoxLook &look, QWidget *parent = nullptr);

    [[nodiscard]] const BoxLook &look() const { return m_look; }
    void setLook(const BoxLook &look);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoxLook m_look;
};

// How a rounded panel is drawn (painting::roundedBox), `inset` px inside the panel's edges.
struct PanelLook {
    std::optional<QColor> fill;
    std::optional<QColor> outline;
    qreal radius = 0;
    qreal inset = 0;

    bool operator==(const PanelLook &) const = default;
};

// A plain container painted with the kit's rounded box; its children lay out over it as over a
// bare widget.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(const PanelLook &look, QWidget *parent = nullptr);

    [[nodiscard]] const PanelLook &look() const { return m_look; }
    void setLook(const PanelLook &look);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PanelLook m_look;
};

// Paints `look` under `widget`'s own painting (a number on a disc, initials on a circle);
// a later call replaces the earlier look.
void setBackdrop(QWidget &widget, const BoxLook &look);

} // namespace zp
