#pragma once

#include "data/catalog_records.h"
#include "data/shop_records.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace zp {

// What the checkout knows between two of its steps; the views are drawn from it alone.
struct CheckoutState {
    static constexpr qint64 kMaxQuantity = 500;

    std::array<qint64, 3> quantities{0, 0, 0}; // by CreditKind
    std::optional<PayMethod> method;
    bool busy = false; // a press of Pay is under way
    bool initialised = false;
    std::optional<QString> error;
    std::optional<OrderInfo> order; // none while the form shows
    std::optional<QString> payUrl;
    std::optional<PayMethod> paidWith;
    std::optional<ManualPayInfo> manualInfo;
    bool retrying = false;                     // "Try again" is under way
    bool cancelling = false;                   // "Pay another way" waits for the cancel
    std::optional<QString> openProblem;        // the payment page could not be opened
    std::optional<QString> openProblemAddress; // that page's address, to be opened by hand

    [[nodiscard]] qint64 quantity(CreditKind kind) const { return quantities[std::size_t(kind)]; }
    void setQuantity(CreditKind kind, qint64 n) { quantities[std::size_t(kind)] = n; }
};

enum class CheckoutView { form, waiting, transfer, paid };

[[nodiscard]] CheckoutView viewOf(const CheckoutState &state);

// The plan of the order: the post's offer with that id, none without one.
[[nodiscard]] std::optional<PlanOffer> chosenPlan(const CatalogPostDetail &post,
                                                  std::optional<qint64> planId);
// The plan's price plus every top-up offer's price times its quantity.
[[nodiscard]] qint64 orderTotal(const CatalogPostDetail &post, std::optional<qint64> planId,
                                const CheckoutState &state);
// The post's gateways that the client knows, in their order.
[[nodiscard]] QList<PayMethod> offeredMethods(const CatalogPostDetail &post);
// Credits are sold alone only to a candidate who holds the post.
[[nodiscard]] bool offersSteppers(const CatalogPostDetail &post, std::optional<qint64> planId);
[[nodiscard]] bool canPay(const CatalogPostDetail &post, std::optional<qint64> planId,
                          const CheckoutState &state);
// "Get it free" for a free plan, else "Pay NPR 1,500".
[[nodiscard]] QString payLabel(const CatalogPostDetail &post, std::optional<qint64> planId,
                               const CheckoutState &state);
// The quantity after one press of plus (+1) or minus (-1): the first plus adds the minimum, going
// below the minimum drops the kind, never past 0..500.
[[nodiscard]] qint64 bumped(const TopupOffer &offer, qint64 current, int step);
// "NPR 150 each · at least 5 at a time".
[[nodiscard]] QString stepperPriceText(const TopupOffer &offer);

} // namespace zp
