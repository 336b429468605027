#pragma once

#include "features/shop/checkout_actions.h"
#include "features/shop/checkout_state.h"
#include "kit/widgets/app_card.h"

class QLabel;

namespace zp {

class AppButton;
class IconGlyph;
class PlainLabel;

// A gateway payment that is not paid yet: waiting for it, or its failure.
class WaitingView final : public AppCard {
    Q_OBJECT
public:
    explicit WaitingView(CheckoutActions actions, QWidget *parent = nullptr);
    void update(const CheckoutState &state);

private:
    CheckoutActions m_actions;
    QWidget *m_spinner;
    IconGlyph *m_failedIcon;
    PlainLabel *m_title;
    PlainLabel *m_summary;
    PlainLabel *m_amount;
    PlainLabel *m_text;
    PlainLabel *m_problem;
    QLabel *m_openAddress;
    AppButton *m_reopen;
    AppButton *m_check;
    AppButton *m_another;
    bool m_failed = false;
};

} // namespace zp
