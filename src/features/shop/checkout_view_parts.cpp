/*
 * Builds the small pieces the checkout's views share: a heading style, a box with a column, the
 * problem text and a row of buttons. A view makes a ButtonRow, adds buttons to it and puts its
 * widget into its own layout. On an update, statusText and showProblem read what they need from
 * the CheckoutState.
 */
#include "features/shop/checkout_view_parts.h"

#include "features/shop/checkout_actions.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/visibility.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zp::checkout_parts {

TextStyle cardHeading()
{
    return TextStyles::label().withSize(16).withWeight(QFont::DemiBold);
}

QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout)
{
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return box;
}

QString statusText(const CheckoutState &state)
{
    return state.order ? state.order->status : QString();
}

void showProblem(PlainLabel *label, QLabel *address, const CheckoutState &state)
{
    // An error wins over openProblem. With both set only the error shows and the address stays
    // hidden, because byHand below asks for no error; with neither, both labels are emptied and
    // hidden.
    const std::optional<QString> problem = state.error ? state.error : state.openProblem;
    label->setText(problem.value_or(QString()));
    showWhen(label, problem.has_value());
    const bool byHand = !state.error && state.openProblem && state.openProblemAddress;
    address->setText(byHand ? QStringLiteral("You can also open this address in your browser: ") +
                                  *state.openProblemAddress
                            : QString());
    showWhen(address, byHand);
}

ButtonRow::ButtonRow(QWidget *parent)
    : m_box(new QWidget(parent)), m_flow(new FlowLayout(m_box, 8, 8))
{
    m_flow->setContentsMargins(0, 0, 0, 0);
}

AppButton *ButtonRow::add(const QString &key, const QString &label, AppButtonVariant variant,
                          std::function<void()> action, const QString &icon)
{
    auto *button = new AppButton(label, m_box);
    button->setObjectName(key);
    if (variant != AppButtonVariant::solid)
        button->setVariant(variant);
    if (!icon.isEmpty())
        button->setIconName(icon);
    // The button keeps its own copy of the action, so it does not need the ButtonRow or the
    // caller's CheckoutActions later. An empty function is skipped, as calling one would throw.
    button->setOnPressed([action = std::move(action)] {
        if (action)
            action();
    });
    m_flow->addWidget(button);
    return button;
}

AppButton *ButtonRow::addAnotherWay(const CheckoutActions &actions)
{
    return add(QStringLiteral("checkout-another"), QStringLiteral("Pay another way"),
               AppButtonVariant::ghost, actions.anotherWay);
}

} // namespace zp::checkout_parts
