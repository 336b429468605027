#include "features/shop/checkout_pay_logo.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>
#include <QSvgRenderer>

namespace zp {

PayLogo::PayLogo(PayMethod method, QWidget *parent) : QWidget(parent), m_method(method)
{
    setObjectName(QStringLiteral("logo-") + pay_method::gateway(method));
    setFixedSize(kBox);
    const qreal ratio = 2.0; // drawn sharp on high-density screens too
    if (method == PayMethod::esewa) {
        QImage image(QStringLiteral(":/assets/images/pay_esewa.png"));
        if (!image.isNull())
            m_picture = image.scaledToHeight(int(24 * ratio), Qt::SmoothTransformation);
    } else if (method == PayMethod::khalti) {
        QSvgRenderer svg(QStringLiteral(":/assets/images/pay_khalti.svg"));
        if (svg.isValid()) {
            const QSizeF natural = svg.defaultSize();
            const qreal height = 28 * ratio;
            const qreal width =
                natural.height() > 0 ? natural.width() * height / natural.height() : height;
            m_picture = QImage(QSize(int(width), int(height)), QImage::Format_ARGB32_Premultiplied);
            m_picture.fill(Qt::transparent);
            QPainter p(&m_picture);
            svg.render(&p);
        }
    }
    if (!m_picture.isNull())
        m_picture.setDevicePixelRatio(ratio);
}

void PayLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, QRectF(rect()), theme::kRadius, Palette::white, std::nullopt);
    if (m_method == PayMethod::manual) {
        QFont font(theme::kIconFamily.toString());
        font.setPixelSize(24);
        p.setFont(font);
        p.setPen(Palette::border);
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(u"account_balance"));
        return;
    }
    if (m_picture.isNull())
        return;
    // Scaled to fit the box, never past it.
    QSizeF size = m_picture.deviceIndependentSize();
    const QSizeF room(width() - 12, height() - 8);
    if (size.width() > room.width())
        size *= room.width() / size.width();
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

} // namespace zp
