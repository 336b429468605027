#pragma once

#include "data/catalog_records.h"

#include <QWidget>

#include <functional>

namespace zp {

class PlainLabel;

// The quantity of one top-up offer with its minus and plus.
class Stepper final : public QWidget {
    Q_OBJECT
public:
    Stepper(const TopupOffer &offer, std::function<void(int step)> onStep,
            QWidget *parent = nullptr);
    void setQuantity(qint64 quantity);

private:
    class IconButton *m_minus;
    PlainLabel *m_quantity;
};

} // namespace zp
