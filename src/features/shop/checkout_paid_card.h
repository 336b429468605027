#pragma once

#include "data/shop_records.h"
#include "kit/widgets/app_card.h"

#include <functional>

namespace zp {

class PlainLabel;

// The paid order with the way on to practising.
class PaidCard final : public AppCard {
    Q_OBJECT
public:
    PaidCard(const OrderInfo &order, std::function<void()> onDone, QWidget *parent = nullptr);
    void update(const OrderInfo &order);
    // "NPR 1,500 · Khalti"; "paid" for a gateway the client does not know.
    [[nodiscard]] static QString amountLine(const OrderInfo &order);

private:
    PlainLabel *m_summary;
    PlainLabel *m_amount;
};

} // namespace zp
