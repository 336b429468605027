#pragma once

#include "features/shop/checkout_state.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"

#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace zp {

class FlowLayout;
class PlainLabel;
struct CheckoutActions;

// What the checkout's views build alike.
namespace checkout_parts {

[[nodiscard]] TextStyle cardHeading();
// A box whose column is handed back in `layout`.
QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout);
[[nodiscard]] QString statusText(const CheckoutState &state);
// What went wrong last, shown in red under the payment's text; with it, the address of a page
// that did not open, for the candidate to open by hand.
void showProblem(PlainLabel *label, QLabel *address, const CheckoutState &state);

// A view's buttons, side by side and wrapping when the card is narrow.
class ButtonRow final {
public:
    explicit ButtonRow(QWidget *parent);
    [[nodiscard]] QWidget *widget() const { return m_box; }
    // Pressing the button calls `action` when the screen gave one; the button stays enabled
    // either way, as the others of the row do.
    AppButton *add(const QString &key, const QString &label, AppButtonVariant variant,
                   std::function<void()> action, const QString &icon = {});
    // "Pay another way", the same under every payment that is not through yet.
    AppButton *addAnotherWay(const CheckoutActions &actions);

private:
    QWidget *m_box;
    FlowLayout *m_flow;
};

} // namespace checkout_parts

} // namespace zp
