#pragma once

#include <QBoxLayout>

class QWidget;

namespace zp {

// A plain widget holding a box layout with no margins: the building block of most rows and
// columns of the pages. Left to right it is a QHBoxLayout, top to bottom a QVBoxLayout.
QWidget *bareBox(QBoxLayout::Direction direction, int spacing, QWidget *parent);

} // namespace zp
