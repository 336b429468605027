#pragma once

#include "data/catalog_records.h"
#include "features/shop/checkout_actions.h"
#include "features/shop/checkout_state.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <utility>

namespace zp {

class AppButton;
class PlainLabel;
class Stepper;

// The order form: the lines with the total, the top-up steppers, the payment methods and Pay.
// Built for one post; everything the candidate changes is updated in place.
class OrderForm final : public QWidget {
    Q_OBJECT
public:
    OrderForm(const CatalogPostDetail &post, std::optional<qint64> planId, CheckoutActions actions,
              QWidget *parent = nullptr);
    void update(const CheckoutState &state);

private:
    struct TopupLine {
        TopupOffer offer;
        QWidget *row;
        PlainLabel *label;
        PlainLabel *amount;
    };
    class MethodRow;

    [[nodiscard]] QWidget *buildLines(const std::optional<PlanOffer> &plan);
    [[nodiscard]] QWidget *buildTopups();
    [[nodiscard]] QWidget *buildMethods();

    CatalogPostDetail m_post;
    std::optional<qint64> m_planId;
    CheckoutActions m_actions;
    QList<TopupLine> m_lines;
    QList<std::pair<TopupOffer, Stepper *>> m_steppers;
    QList<MethodRow *> m_methods;
    PlainLabel *m_empty = nullptr;
    PlainLabel *m_total = nullptr;
    PlainLabel *m_error = nullptr;
    AppButton *m_pay = nullptr;
};

} // namespace zp
