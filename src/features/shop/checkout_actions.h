#pragma once

#include "data/catalog_records.h"
#include "data/shop_records.h"

#include <functional>

namespace zp {

// What the checkout's views ask for; the screen hands each to its controller.
struct CheckoutActions {
    std::function<void(const TopupOffer &, int step)> bump;
    std::function<void(PayMethod)> choose;
    std::function<void()> pay;
    std::function<void()> reopen; // the payment or receipt page again
    std::function<void()> tryAgain;
    std::function<void()> check;
    std::function<void()> anotherWay;
    std::function<void()> done;
};

} // namespace zp
