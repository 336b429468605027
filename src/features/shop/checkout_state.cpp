/*
 * Holds the rules of the checkout as plain functions of the post, the plan id and the state, with
 * no stored data of their own. chosenPlan() and orderTotal() are the base: whether Pay is enabled
 * and what it says both follow from them, so the two agree on what is free.
 */
#include "features/shop/checkout_state.h"

#include "core/format.h"

#include <algorithm>

namespace zp {

CheckoutView viewOf(const CheckoutState &state)
{
    if (!state.order)
        return CheckoutView::form;
    if (state.order->isPaid())
        return CheckoutView::paid;
    // Any method but manual, an unset one included, counts as waiting.
    return state.paidWith == PayMethod::manual ? CheckoutView::transfer : CheckoutView::waiting;
}

std::optional<PlanOffer> chosenPlan(const CatalogPostDetail &post, std::optional<qint64> planId)
{
    if (!planId)
        return std::nullopt;
    for (const PlanOffer &plan : post.plans) {
        if (plan.id == *planId)
            return plan;
    }
    // An id that the post no longer offers is treated like no plan at all.
    return std::nullopt;
}

qint64 orderTotal(const CatalogPostDetail &post, std::optional<qint64> planId,
                  const CheckoutState &state)
{
    const std::optional<PlanOffer> plan = chosenPlan(post, planId);
    // A plan at 1500 with 5 credits at 150 makes 1500 + 750 = 2250. Quantities of a kind the post
    // does not offer add nothing.
    qint64 total = plan ? plan->priceNpr : 0;
    for (const TopupOffer &offer : post.topups)
        total += state.quantity(offer.kind) * offer.priceNpr;
    return total;
}

QList<PayMethod> offeredMethods(const CatalogPostDetail &post)
{
    QList<PayMethod> methods;
    for (const QString &code : post.gateways) {
        if (const std::optional<PayMethod> method = pay_method::parse(code))
            methods.append(*method);
    }
    return methods;
}

bool offersSteppers(const CatalogPostDetail &post, std::optional<qint64> planId)
{
    return !chosenPlan(post, planId) && !post.topups.isEmpty() && post.you && post.you->holding;
}

bool canPay(const CatalogPostDetail &post, std::optional<qint64> planId, const CheckoutState &state)
{
    if (state.busy || offeredMethods(post).isEmpty())
        return false;
    // A total of 0 can be ordered with a plan, which is then free, but not as an empty top-up.
    return orderTotal(post, planId, state) != 0 || chosenPlan(post, planId).has_value();
}

QString payLabel(const CatalogPostDetail &post, std::optional<qint64> planId,
                 const CheckoutState &state)
{
    const qint64 total = orderTotal(post, planId, state);
    if (total == 0 && chosenPlan(post, planId))
        return QStringLiteral("Get it free");
    return QStringLiteral("Pay ") + npr(total);
}

// With a minimum of 5, plus goes 0, 5, 6 and minus goes 6, 5, 0; at 500 another plus stays at 500.
qint64 bumped(const TopupOffer &offer, qint64 current, int step)
{
    qint64 next = current + step;
    if (step > 0 && current == 0)
        next = offer.minQty;
    if (step < 0 && current <= offer.minQty)
        next = 0;
    return std::clamp<qint64>(next, 0, CheckoutState::kMaxQuantity);
}

QString stepperPriceText(const TopupOffer &offer)
{
    QString text = npr(offer.priceNpr) + QStringLiteral(" each");
    // A minimum of 1 limits nothing, so it is not mentioned.
    if (offer.minQty >= 2)
        text += QStringLiteral(" · at least ") + QString::number(offer.minQty) +
                QStringLiteral(" at a time");
    return text;
}

} // namespace zp
