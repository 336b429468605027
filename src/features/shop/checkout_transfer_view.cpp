/*
 * Shows an order that is to be paid by transfer: the instructions, the QR codes, the state of the
 * receipt and the buttons. The constructor builds the widgets once, with empty text where the
 * content depends on the order, and update fills, shows or hides them from a CheckoutState. update
 * hands the manual payment info to showCodes, which rebuilds the codes only when their list
 * differs from the one on screen. Presses go out through the CheckoutActions given at the start.
 */
#include "features/shop/checkout_transfer_view.h"

#include "core/format.h"
#include "features/shop/checkout_controller.h"
#include "features/shop/checkout_links.h"
#include "features/shop/checkout_qr_image.h"
#include "features/shop/checkout_view_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/visibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zp {

using namespace checkout_parts;

// update must run before the card is put to use: until then the waiting text, the hint and the
// buttons have not been matched to a state.
TransferView::TransferView(CheckoutActions actions, QString backendOrigin,
                           std::shared_ptr<ApiClient> api, QWidget *parent)
    : AppCard(parent), m_actions(std::move(actions)), m_origin(std::move(backendOrigin)),
      m_api(std::move(api))
{
    setObjectName(QStringLiteral("checkout-transfer"));
    QVBoxLayout *layout = nullptr;
    QWidget *box = column(this, 12, &layout);
    m_title = styledText(QString(), TextStyles::title(), box, QStringLiteral("transfer-title"));
    layout->addWidget(m_title);
    m_summary =
        styledText(QString(), TextStyles::mutedBody(), box, QStringLiteral("transfer-summary"));
    layout->addWidget(m_summary);
    m_note = styledText(QString(), TextStyles::body(), box, QStringLiteral("transfer-note"));
    layout->addWidget(m_note);
    m_codes = new QWidget(box);
    m_codes->setObjectName(QStringLiteral("transfer-codes"));
    m_codesLayout = new FlowLayout(m_codes, 12, 12);
    m_codesLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_codes);
    m_waiting = styledText(
        QStringLiteral("We have your receipt. We check it and open your plan, "
                       "usually within a few hours. You can close this page: the "
                       "app shows it as soon as it is done."),
        TextStyles::body().withColour(Palette::green), box, QStringLiteral("transfer-waiting"));
    layout->addWidget(m_waiting);
    m_rejected = styledText(QString(), TextStyles::body().withColour(Palette::red), box,
                            QStringLiteral("transfer-rejected"));
    layout->addWidget(m_rejected);
    m_hint =
        styledText(QStringLiteral("After you have paid, send us a photo or a screenshot of the "
                                  "receipt."),
                   TextStyles::mutedBody(), box, QStringLiteral("transfer-hint"));
    layout->addWidget(m_hint);
    m_problem = styledText(QString(), TextStyles::body().withColour(Palette::red), box,
                           QStringLiteral("checkout-problem"));
    layout->addWidget(m_problem);
    m_openAddress = selectableText(QString(), TextStyles::body(), box);
    m_openAddress->setObjectName(QStringLiteral("checkout-open-address"));
    layout->addWidget(m_openAddress);

    // ButtonRow is only a helper for building. It goes out of scope here, while its widget lives
    // on as a child of box and the two buttons stay reachable through m_send and m_another.
    ButtonRow buttons(box);
    m_send = buttons.add(QStringLiteral("transfer-send"), QString(), AppButtonVariant::solid,
                         m_actions.reopen, QStringLiteral("upload_file"));
    m_another = buttons.addAnotherWay(m_actions);
    layout->addWidget(buttons.widget());
    setChild(box);
}

void TransferView::showCodes(const std::optional<ManualPayInfo> &info)
{
    QList<std::pair<QString, QString>> codes;
    if (info)
        codes = info->qr;
    // m_shownCodes has no value until the first call, so that call goes past this test even with
    // no codes and hides the empty box. Later calls with an equal list return here, which keeps
    // the QR pictures from being built and loaded again on each update.
    if (m_shownCodes && *m_shownCodes == codes)
        return;
    m_shownCodes = codes;
    clearLayout(m_codesLayout);
    for (const auto &[label, url] : codes) {
        QVBoxLayout *col = nullptr;
        QWidget *cell = column(m_codes, 6, &col);
        col->addWidget(new QrImage(label, qrImageAddress(url, m_origin), m_api, cell));
        PlainLabel *caption = styledText(label, TextStyles::smallText(), cell,
                                         QStringLiteral("transfer-qr-label-") + label);
        // The caption gets the picture's width, so a long label cannot make the cell wider than
        // its code.
        caption->setFixedWidth(QrImage::kSide);
        col->addWidget(caption);
        m_codesLayout->addWidget(cell);
        cell->show(); // the view may be on screen already
    }
    showWhen(m_codes, !codes.isEmpty());
}

void TransferView::update(const CheckoutState &state)
{
    // Without an order the status is empty, so neither comparison below matches: the amount counts
    // as 0, the hint shows, and the waiting and rejected texts stay hidden.
    const QString status = statusText(state);
    const qint64 amount = state.order ? state.order->amountNpr : 0;
    m_title->setText(QStringLiteral("Pay ") + npr(amount) + QStringLiteral(" by transfer"));
    m_summary->setText(state.order ? state.order->summary : QString());
    applyTextStyle(*m_summary, TextStyles::mutedBody());
    const QString note = state.manualInfo ? state.manualInfo->note : QString();
    m_note->setText(
        note.isEmpty() ? QStringLiteral("Ask us how to pay by transfer, or choose eSewa or Khalti.")
                       : note);
    applyTextStyle(*m_note, TextStyles::body());
    showCodes(state.manualInfo);
    const bool underReview = status == u"awaiting_review";
    const bool rejected = status == u"rejected";
    showWhen(m_waiting, underReview);
    m_rejected->setText(QStringLiteral("Your receipt was not accepted: ") +
                        (state.order ? state.order->note.value_or(QString()) : QString()) +
                        QStringLiteral(" Send a new one."));
    showWhen(m_rejected, rejected);
    // Only a receipt under review hides the hint. After "rejected" it stays beside the reason,
    // since a new receipt is wanted.
    showWhen(m_hint, !underReview);
    showProblem(m_problem, m_openAddress, state);
    // The button runs the reopen action, so it is offered only while the state has a payUrl.
    showWhen(m_send, state.payUrl.has_value());
    m_send->setLabel(underReview ? QStringLiteral("Send another receipt")
                                 : QStringLiteral("Send the receipt"));
    m_another->setBusy(state.cancelling);
}

} // namespace zp
