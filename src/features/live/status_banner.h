#pragma once

#include "features/live/lobby_controller.h"

#include <QColor>
#include <QWidget>

namespace zp {

class IconGlyph;
class PlainLabel;

// The verdict: a box in the colour at 8 % with a border at 70 %, its icon and title.
class StatusBanner final : public QWidget {
public:
    explicit StatusBanner(QWidget *parent);
    void set(LobbyOverall overall);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    IconGlyph *m_icon;
    PlainLabel *m_title;
    PlainLabel *m_line;
};

} // namespace zp
