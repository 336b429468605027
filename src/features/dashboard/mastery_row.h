#pragma once

#include "data/practical_records.h"

#include <QWidget>

namespace zp {

// One skill: its label, band and percentage over a bar in the band's colour.
class MasteryRow final : public QWidget {
    Q_OBJECT
public:
    explicit MasteryRow(const MasteryItem &item, QWidget *parent = nullptr);
};

} // namespace zp
