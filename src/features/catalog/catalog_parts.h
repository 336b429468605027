#pragma once

#include "kit/theme.h"

#include <QWidget>

namespace zp {

class PlainLabel;

// Small pieces the catalogue pages share.
namespace catalog {

// A 1-px line in the border colour, centred across its box: a horizontal divider `extent` high,
// or a vertical one `extent` wide.
class Divider final : public QWidget {
    Q_OBJECT
public:
    Divider(Qt::Orientation orientation, int extent, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
};

} // namespace catalog

} // namespace zp
