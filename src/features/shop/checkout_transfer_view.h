/*
 * Declares the card for an unpaid transfer: it is built once with its actions, origin and API
 * client, and then follows the checkout through update.
 */
#pragma once

#include "features/shop/checkout_actions.h"
#include "features/shop/checkout_state.h"
#include "kit/widgets/app_card.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QLabel;

namespace zp {

class ApiClient;
class AppButton;
class FlowLayout;
class PlainLabel;

// A transfer that is not paid yet: the instructions, the QR codes and the receipt's state.
class TransferView final : public AppCard {
    Q_OBJECT
public:
    TransferView(CheckoutActions actions, QString backendOrigin, std::shared_ptr<ApiClient> api,
                 QWidget *parent = nullptr);
    void update(const CheckoutState &state);

private:
    void showCodes(const std::optional<ManualPayInfo> &info);

    CheckoutActions m_actions;
    QString m_origin;
    std::shared_ptr<ApiClient> m_api;
    PlainLabel *m_title;
    PlainLabel *m_summary;
    PlainLabel *m_note;
    QWidget *m_codes;
    FlowLayout *m_codesLayout;
    PlainLabel *m_waiting;
    PlainLabel *m_rejected;
    PlainLabel *m_hint;
    PlainLabel *m_problem;
    QLabel *m_openAddress;
    AppButton *m_send;
    AppButton *m_another;
    // The codes now on screen, compared by showCodes with the new ones. No value means that
    // showCodes has not run yet, which differs from an empty list that was already shown.
    std::optional<QList<std::pair<QString, QString>>> m_shownCodes;
};

} // namespace zp
