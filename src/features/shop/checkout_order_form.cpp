#include "features/shop/checkout_order_form.h"

#include "core/format.h"
#include "features/shop/checkout_pay_logo.h"
#include "features/shop/checkout_stepper.h"
#include "features/shop/checkout_view_parts.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/divider.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tap_button.h"
#include "kit/widgets/visibility.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

using namespace checkout_parts;

namespace {

// One line of the order: label (and detail) at the left, the amount at the right.
QWidget *orderLine(const QString &key, const QString &label, const QString &detail,
                   const QString &amount, PlainLabel **labelOut, PlainLabel **amountOut,
                   QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QVBoxLayout *texts = nullptr;
    QWidget *left = column(row, 2, &texts);
    PlainLabel *l =
        styledText(label, scriptStyle(TextStyles::body(), label), left, key + u"-label");
    texts->addWidget(l);
    if (!detail.isEmpty())
        texts->addWidget(styledText(detail, TextStyles::smallText(), left, key + u"-detail"));
    layout->addWidget(left, 1);
    PlainLabel *a = styledText(amount, TextStyles::label(), row, key + u"-amount");
    a->setWordWrap(false);
    layout->addWidget(a, 0, Qt::AlignTop);
    if (labelOut)
        *labelOut = l;
    if (amountOut)
        *amountOut = a;
    return row;
}

} // namespace

// One way of paying: the radio mark, its name and what happens, its logo.
class OrderForm::MethodRow final : public TapButton {
public:
    MethodRow(PayMethod method, std::function<void()> onChoose, QWidget *parent)
        : TapButton(parent), m_method(method)
    {
        setObjectName(QStringLiteral("pay-method-") + pay_method::gateway(method));
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        m_radio = new IconGlyph(QStringLiteral("radio_button_unchecked"), Palette::muted, 20, this);
        row->addWidget(m_radio);
        QVBoxLayout *texts = nullptr;
        QWidget *middle = column(this, 2, &texts);
        middle->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(styledText(pay_method::label(method), TextStyles::label(), middle));
        texts->addWidget(
            styledText(method == PayMethod::manual
                           ? QStringLiteral("Send money to our wallet or bank account, "
                                            "then send the receipt")
                           : QStringLiteral("Opens the payment page in your browser"),
                       TextStyles::smallText(), middle));
        row->addWidget(middle, 1);
        auto *logo = new PayLogo(method, this);
        logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(logo);
        setCheckable(true);
        setOnTap(std::move(onChoose));
    }

    [[nodiscard]] PayMethod method() const { return m_method; }
    void setSelected(bool selected)
    {
        setChecked(selected);
        m_radio->setName(selected ? QStringLiteral("radio_button_checked")
                                  : QStringLiteral("radio_button_unchecked"));
        m_radio->setColour(selected ? Palette::blue : Palette::muted);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = isChecked()
                                ? Palette::raised
                                : (isHovered() ? painting::blend(Palette::panel, Palette::hoverTint)
                                               : Palette::panel);
        painting::roundedBox(p, QRectF(rect()), theme::kRadius, fill,
                             isChecked() ? Palette::blue : Palette::border);
        if (hasFocus())
            painting::roundedBox(p, QRectF(rect()), theme::kRadius, Palette::focusOverlay,
                                 std::nullopt);
    }

private:
    PayMethod m_method;
    IconGlyph *m_radio;
};

OrderForm::OrderForm(const CatalogPostDetail &post, std::optional<qint64> planId,
                     CheckoutActions actions, QWidget *parent)
    : QWidget(parent), m_post(post), m_planId(planId), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("checkout-form"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const std::optional<PlanOffer> plan = chosenPlan(m_post, m_planId);
    layout->addWidget(buildLines(plan));

    // Top-ups alone
    if (!plan && !m_post.topups.isEmpty()) {
        layout->addSpacing(4);
        layout->addWidget(styledText(QStringLiteral("Top up credits"), cardHeading(), this,
                                     QStringLiteral("checkout-topups-heading")));
        layout->addWidget(buildTopups());
    }

    layout->addSpacing(4);
    layout->addWidget(styledText(QStringLiteral("How do you want to pay?"), cardHeading(), this));
    layout->addWidget(buildMethods());

    m_error = styledText(QString(), TextStyles::body().withColour(Palette::red), this,
                         QStringLiteral("checkout-error"));
    layout->addWidget(m_error);

    m_pay = new AppButton(QString(), this);
    m_pay->setObjectName(QStringLiteral("checkout-pay"));
    m_pay->setLarge(true);
    layout->addWidget(m_pay, 0, Qt::AlignLeft);
    layout->addWidget(
        styledText(QStringLiteral("Nothing is given until the payment is confirmed. If "
                                  "something goes wrong after you paid, write to us: we "
                                  "find it from your number."),
                   TextStyles::smallText(), this, QStringLiteral("checkout-note")));
}

// Your order: the plan, a line for each top-up while it is chosen, and the total.
QWidget *OrderForm::buildLines(const std::optional<PlanOffer> &plan)
{
    auto *lines = new AppCard(this);
    lines->setObjectName(QStringLiteral("checkout-lines"));
    QVBoxLayout *linesColumn = nullptr;
    QWidget *linesBox = column(lines, 10, &linesColumn);
    linesColumn->addWidget(styledText(QStringLiteral("Your order"), cardHeading(), linesBox));
    if (plan) {
        linesColumn->addWidget(orderLine(QStringLiteral("line-plan"), plan->name, plan->includes(),
                                         npr(plan->priceNpr), nullptr, nullptr, linesBox));
    }
    for (const TopupOffer &offer : std::as_const(m_post.topups)) {
        TopupLine line{offer, nullptr, nullptr, nullptr};
        line.row = orderLine(QStringLiteral("line-") + credit_kind::code(offer.kind), QString(),
                             QString(), QString(), &line.label, &line.amount, linesBox);
        linesColumn->addWidget(line.row);
        m_lines.append(line);
    }
    m_empty = styledText(QStringLiteral("Choose what to add below."), TextStyles::mutedBody(),
                         linesBox, QStringLiteral("checkout-lines-empty"));
    linesColumn->addWidget(m_empty);
    linesColumn->addWidget(new Divider(linesBox));
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(styledText(QStringLiteral("Total"), TextStyles::label(), linesBox), 1);
    m_total = styledText(QString(), TextStyles::label().withWeight(QFont::DemiBold), linesBox,
                         QStringLiteral("checkout-total"));
    m_total->setWordWrap(false);
    totalRow->addWidget(m_total);
    linesColumn->addLayout(totalRow);
    lines->setChild(linesBox);
    return lines;
}

// A stepper for each top-up, or why there are none before a plan is held.
QWidget *OrderForm::buildTopups()
{
    auto *card = new AppCard(this);
    card->setObjectName(QStringLiteral("checkout-topups"));
    if (offersSteppers(m_post, m_planId)) {
        QVBoxLayout *steppers = nullptr;
        QWidget *box = column(card, 12, &steppers);
        for (const TopupOffer &offer : std::as_const(m_post.topups)) {
            auto *stepper = new Stepper(
                offer,
                [this, offer](int step) {
                    if (m_actions.bump)
                        m_actions.bump(offer, step);
                },
                box);
            steppers->addWidget(stepper);
            m_steppers.append({offer, stepper});
        }
        card->setChild(box);
    } else {
        card->setChild(styledText(QStringLiteral("Credits can be added once you hold a plan for "
                                                 "this post. Choose a plan first."),
                                  TextStyles::mutedBody(), card,
                                  QStringLiteral("checkout-topups-need-plan")));
    }
    return card;
}

// The ways of paying, one row each.
QWidget *OrderForm::buildMethods()
{
    auto *methods = new AppCard(this);
    methods->setObjectName(QStringLiteral("checkout-methods"));
    QVBoxLayout *rows = nullptr;
    QWidget *rowsBox = column(methods, 8, &rows);
    for (const PayMethod method : offeredMethods(m_post)) {
        auto *row = new MethodRow(
            method,
            [this, method] {
                if (m_actions.choose)
                    m_actions.choose(method);
            },
            rowsBox);
        rows->addWidget(row);
        m_methods.append(row);
    }
    if (m_methods.isEmpty())
        rows->addWidget(styledText(QStringLiteral("No way of paying is offered for this post yet."),
                                   TextStyles::mutedBody(), rowsBox,
                                   QStringLiteral("checkout-no-methods")));
    methods->setChild(rowsBox);
    return methods;
}

void OrderForm::update(const CheckoutState &state)
{
    bool anyCredit = false;
    for (const TopupLine &line : std::as_const(m_lines)) {
        const qint64 n = state.quantity(line.offer.kind);
        anyCredit = anyCredit || n > 0;
        line.label->setText(credit_kind::count(line.offer.kind, n));
        line.amount->setText(npr(n * line.offer.priceNpr));
        showWhen(line.row, n > 0);
    }
    showWhen(m_empty, !chosenPlan(m_post, m_planId) && !anyCredit);
    m_total->setText(npr(orderTotal(m_post, m_planId, state)));
    for (const auto &[offer, stepper] : std::as_const(m_steppers))
        stepper->setQuantity(state.quantity(offer.kind));
    for (MethodRow *row : std::as_const(m_methods))
        row->setSelected(state.method == row->method());
    m_error->setText(state.error.value_or(QString()));
    showWhen(m_error, state.error.has_value());
    m_pay->setLabel(payLabel(m_post, m_planId, state));
    m_pay->setBusy(state.busy);
    if (canPay(m_post, m_planId, state)) {
        m_pay->setOnPressed([this] {
            if (m_actions.pay)
                m_actions.pay();
        });
    } else {
        m_pay->setOnPressed({});
    }
}

} // namespace zp
