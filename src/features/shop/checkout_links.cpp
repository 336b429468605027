#include "features/shop/checkout_links.h"

#include <QHostAddress>

namespace zp {

namespace {

QString withoutTrailingSlashes(QString origin)
{
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           portOf(a) == portOf(b);
}

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QUrl> paymentPageAddress(const QString &address, const QString &backendOrigin)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    if (url.scheme() == QStringLiteral("https"))
        return url;
    const QUrl origin(withoutTrailingSlashes(backendOrigin), QUrl::StrictMode);
    if (url.scheme() == QStringLiteral("http") && origin.isValid() && sameOrigin(url, origin) &&
        isLoopback(origin))
        return url;
    return std::nullopt;
}

std::optional<QUrl> qrImageAddress(const QString &path, const QString &backendOrigin)
{
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")) || path.contains(u'\\'))
        return std::nullopt;
    const QUrl origin(withoutTrailingSlashes(backendOrigin), QUrl::StrictMode);
    if (!origin.isValid() || origin.host().isEmpty())
        return std::nullopt;
    // Built the way the backend means it (origin, then the path), then checked once more: the
    // result must still be on the origin, whatever the path held.
    const QUrl url(withoutTrailingSlashes(backendOrigin) + path, QUrl::StrictMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || !sameOrigin(url, origin))
        return std::nullopt;
    return url;
}

} // namespace zp
