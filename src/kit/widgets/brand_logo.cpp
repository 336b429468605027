#include "kit/widgets/brand_logo.h"

#include "core/config.h"

#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>

namespace zp {

namespace {

const QString &logoPath()
{
    static const QString path = QStringLiteral(":/assets/images/qvx_logo.png");
    return path;
}

// The format is known: asked to guess, Qt first loads every image format plugin there is.
void readAsPng(QImageReader &reader)
{
    reader.setFileName(logoPath());
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
}

// The logo drawn once at a size it is shown at. The decoded picture is much larger than any of
// them and is not kept.
QPixmap logoAt(QSize size, qreal ratio)
{
    const QString key = QStringLiteral("%1@%2x%3@%4")
                            .arg(logoPath())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio);
    QPixmap drawn;
    if (QPixmapCache::find(key, &drawn))
        return drawn;
    QImageReader reader;
    readAsPng(reader);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    drawn = QPixmap(size * ratio);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(), size), image);
    p.end();
    QPixmapCache::insert(key, drawn);
    return drawn;
}

} // namespace

BrandLogo::BrandLogo(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    // Only the header is read here.
    QImageReader reader;
    readAsPng(reader);
    m_imageSize = reader.size();
    setAccessibleName(QString(kAppTitle));
    setFixedSize(sizeHint());
}

QSize BrandLogo::sizeHint() const
{
    if (m_imageSize.width() <= 0 || m_imageSize.height() <= 0)
        return {m_size, m_size};
    return {m_size, qRound(qreal(m_size) * m_imageSize.height() / m_imageSize.width())};
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (m_drawn.isNull() || m_drawn.devicePixelRatio() != ratio ||
        m_drawn.deviceIndependentSize() != QSizeF(size()))
        m_drawn = logoAt(size(), ratio);
    QPainter p(this);
    p.drawPixmap(0, 0, m_drawn);
}

} // namespace zp
