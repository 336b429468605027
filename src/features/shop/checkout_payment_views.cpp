#include "features/shop/checkout_views.h"

#include "core/async.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/visibility.h"
#include "data/api_client.h"
#include "features/shop/checkout_controller.h"
#include "features/shop/checkout_links.h"
#include "features/shop/checkout_view_parts.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

using namespace checkout_parts;

namespace {

// Larger pictures are not QR codes; they are not decoded.
constexpr int kMaxQrPixels = 2048;

} // namespace

WaitingView::WaitingView(CheckoutActions actions, QWidget *parent)
    : AppCard(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("checkout-waiting"));
    QVBoxLayout *layout = nullptr;
    QWidget *box = column(this, 12, &layout);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_spinner = new BusySpinner(18, box);
    m_spinner->setObjectName(QStringLiteral("checkout-waiting-spinner"));
    header->addWidget(m_spinner);
    m_failedIcon = new IconGlyph(QStringLiteral("error_outline"), Palette::amber, 20, box);
    m_failedIcon->setObjectName(QStringLiteral("checkout-failed-icon"));
    header->addWidget(m_failedIcon);
    m_title =
        styledText(QString(), TextStyles::title(), box, QStringLiteral("checkout-waiting-title"));
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    auto *summaryRow = new QHBoxLayout;
    m_summary = styledText(QString(), TextStyles::mutedBody(), box,
                           QStringLiteral("checkout-waiting-summary"));
    summaryRow->addWidget(m_summary, 1);
    m_amount =
        styledText(QString(), TextStyles::label(), box, QStringLiteral("checkout-waiting-amount"));
    m_amount->setWordWrap(false);
    summaryRow->addWidget(m_amount, 0, Qt::AlignTop);
    layout->addLayout(summaryRow);
    m_text =
        styledText(QString(), TextStyles::body(), box, QStringLiteral("checkout-waiting-text"));
    layout->addWidget(m_text);
    m_problem = styledText(QString(), TextStyles::body().withColour(Palette::red), box,
                           QStringLiteral("checkout-problem"));
    layout->addWidget(m_problem);
    m_openAddress = openAddressLabel(box);
    layout->addWidget(m_openAddress);

    ButtonRow buttons(box);
    m_reopen = buttons.add(
        QStringLiteral("checkout-reopen"), QString(), AppButtonVariant::outline,
        [this] {
            const auto &action = m_failed ? m_actions.tryAgain : m_actions.reopen;
            if (action)
                action();
        },
        QStringLiteral("open_in_new"));
    m_check =
        buttons.add(QStringLiteral("checkout-check"), QStringLiteral("I have paid: check now"),
                    AppButtonVariant::outline, m_actions.check);
    m_another = buttons.addAnotherWay(m_actions);
    layout->addWidget(buttons.widget());
    setChild(box);
}

void WaitingView::update(const CheckoutState &state)
{
    m_failed = statusText(state) == u"failed";
    showWhen(m_spinner, !m_failed);
    showWhen(m_failedIcon, m_failed);
    m_title->setText(m_failed ? QStringLiteral("The payment was not completed")
                              : QStringLiteral("Waiting for your payment"));
    m_summary->setText(state.order ? state.order->summary : QString());
    applyTextStyle(*m_summary, TextStyles::mutedBody());
    m_amount->setText(state.order ? npr(state.order->amountNpr) : QString());
    if (m_failed) {
        m_text->setText(state.order->note.value_or(
            QStringLiteral("Nothing was charged. You can try again or pay another way.")));
    } else {
        m_text->setText(QStringLiteral("Finish the payment in your browser (") +
                        (state.paidWith ? pay_method::label(*state.paidWith) : QString()) +
                        QStringLiteral("). This page updates by itself as soon as it comes "
                                       "through: you do not need to do anything here."));
    }
    showProblem(m_problem, m_openAddress, state);
    showWhen(m_reopen, state.payUrl.has_value());
    m_reopen->setLabel(m_failed ? QStringLiteral("Try again")
                                : QStringLiteral("Open the payment page again"));
    m_reopen->setBusy(state.retrying);
    m_another->setBusy(state.cancelling);
}

QrImage::QrImage(const QString &label, std::optional<QUrl> address, std::shared_ptr<ApiClient> api,
                 QWidget *parent)
    : QWidget(parent), m_label(label)
{
    setObjectName(QStringLiteral("transfer-qr-") + label);
    setFixedSize(kSide, kSide);
    if (!address || !api) {
        m_failed = true;
        return;
    }
    startDetached(load(QPointer<QrImage>(this), std::move(api), *address), lcCheckout(),
                  "loading a QR code");
}

QCoro::Task<void> QrImage::load(QPointer<QrImage> self, std::shared_ptr<ApiClient> api,
                                QUrl address)
{
    ApiClient::Request request = ApiClient::Request::call("GET", address.toString());
    // Public pictures: the session's token has no business going along.
    request.anonymous = true;
    QByteArray bytes;
    try {
        bytes = co_await api->fetchBytes(std::move(request));
    } catch (const std::exception &) {
        // The label stands in for it.
    }
    if (self)
        self->show(bytes);
}

void QrImage::show(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!bytes.isEmpty() && size.isValid() && size.width() <= kMaxQrPixels &&
        size.height() <= kMaxQrPixels)
        m_image = reader.read();
    m_failed = m_image.isNull();
    update();
}

void QrImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::white);
    if (!m_image.isNull()) {
        const QRect room = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        const QSize size = m_image.size().scaled(room.size(), Qt::KeepAspectRatio);
        const QRect target(room.x() + (room.width() - size.width()) / 2,
                           room.y() + (room.height() - size.height()) / 2, size.width(),
                           size.height());
        // QR modules stay crisp.
        p.drawImage(target, m_image);
        return;
    }
    if (m_failed) {
        p.setFont(TextStyles::label().font());
        p.setPen(Palette::black);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_label);
    }
}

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
    m_openAddress = openAddressLabel(box);
    layout->addWidget(m_openAddress);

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
        caption->setFixedWidth(QrImage::kSide);
        col->addWidget(caption);
        m_codesLayout->addWidget(cell);
        cell->show(); // the view may be on screen already
    }
    showWhen(m_codes, !codes.isEmpty());
}

void TransferView::update(const CheckoutState &state)
{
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
    showWhen(m_hint, !underReview);
    showProblem(m_problem, m_openAddress, state);
    showWhen(m_send, state.payUrl.has_value());
    m_send->setLabel(underReview ? QStringLiteral("Send another receipt")
                                 : QStringLiteral("Send the receipt"));
    m_another->setBusy(state.cancelling);
}

} // namespace zp
