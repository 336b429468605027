#include "core/widgets/brand_logo.h"

#include "core/config.h"

#include <QPainter>

namespace zp {

BrandLogo::BrandLogo(int size, QWidget *parent)
    : QWidget(parent), m_image(QStringLiteral(":/assets/images/qvx_logo.png")), m_size(size)
{
    setAccessibleName(QString(kAppTitle));
    setFixedSize(sizeHint());
}

QSize BrandLogo::sizeHint() const
{
    if (m_image.isNull() || m_image.width() == 0)
        return {m_size, m_size};
    return {m_size, qRound(qreal(m_size) * m_image.height() / m_image.width())};
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), m_image);
}

} // namespace zp
