#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace zp {

// A backend text with its web links taken out, and the links that have a host, in text order.
struct LinkedText {
    QString text;
    QList<QUrl> links;
};

// Takes http(s) links out of `text`: trailing . , ; : ) ] stay in the text, a lead-in such as
// "Notice:" right before a link goes, links without a host are dropped, and the spacing is tidied.
[[nodiscard]] LinkedText splitLinks(const QString &text);

// The host of a link without a leading "www.".
[[nodiscard]] QString linkHost(const QUrl &uri);

} // namespace zp
