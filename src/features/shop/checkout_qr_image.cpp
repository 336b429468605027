/*
 * Draws a picture fetched over the network in a fixed square, or its label as text when there is
 * none. The constructor starts one detached load; load() awaits the bytes and hands them to
 * show(), which decodes them and asks for a repaint. paintEvent() tells three states apart by
 * m_image and m_failed: loaded, failed, and still loading, when just the white square shows.
 */
#include "features/shop/checkout_qr_image.h"

#include "core/async.h"
#include "data/api_client.h"
#include "features/shop/checkout_controller.h"
#include "kit/theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace zp {

namespace {

// Larger pictures are not QR codes; they are not decoded.
constexpr int kMaxQrPixels = 2048;

} // namespace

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

// Static, with its arguments by value, as the coroutine may outlive the widget: it keeps its own
// hold on the client and learns through the QPointer whether the widget still exists.
QCoro::Task<void> QrImage::load(QPointer<QrImage> self, std::shared_ptr<ApiClient> api,
                                QUrl address)
{
    ApiClient::Request request = ApiClient::Request::call("GET", address.toString());
    // Public pictures: the session's token has no business going along.
    request.anonymous = true;
    // Stays empty when the fetch throws, which show() counts as a failure.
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
    // Asked before read(), so that the limit applies before a full decode; a size the reader
    // cannot tell is refused too.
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
        // The room is 180 - 2 * 6 = 168 a side; a 300x200 picture becomes 168x112 and starts at
        // (6, 34).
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

} // namespace zp
