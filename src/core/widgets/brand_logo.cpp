#include "core/widgets/brand_logo.h"

#include "core/config.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

namespace zp {

namespace {

QPixmap logo()
{
    const QString path = QStringLiteral(":/assets/images/qvx_logo.png");
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    // The format is known: asked to guess, Qt first loads every image format plugin there is.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    pixmap = QPixmap::fromImage(reader.read());
    QPixmapCache::insert(path, pixmap);
    return pixmap;
}

} // namespace

BrandLogo::BrandLogo(int size, QWidget *parent) : QWidget(parent), m_image(logo()), m_size(size)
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
