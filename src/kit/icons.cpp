/*
 * Turns icon names into glyphs of an icon font and draws them as text. A name is searched in a
 * sorted table for its code point, which becomes a string painted straight onto a painter or into
 * a transparent pixmap for a QIcon. An unknown name gives an empty string, and nothing is drawn.
 */
#include "kit/icons.h"

#include "kit/theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace zp {

namespace {

struct Entry {
    QStringView name;
    char32_t code;
};

// Must stay sorted by name in QStringView order: the binary search in lookUp() would miss
// misplaced entries.
constexpr Entry kEntries[] = {
#include "kit/icon_codepoints.inc"
};

std::optional<char32_t> lookUp(QStringView name)
{
    const auto *end = std::end(kEntries);
    const auto *it = std::lower_bound(std::begin(kEntries), end, name,
                                      [](const Entry &e, QStringView n) { return e.name < n; });
    if (it != end && it->name == name)
        return it->code;
    return std::nullopt;
}

} // namespace

namespace icons {

std::optional<char32_t> codepoint(QStringView name)
{
    if (auto code = lookUp(name))
        return code;
    // The full name was tried first, so an entry that itself ends in a suffix wins.
    for (QStringView suffix : {u"_outlined", u"_rounded", u"_sharp"}) {
        if (name.endsWith(suffix))
            return lookUp(name.chopped(suffix.size()));
    }
    return std::nullopt;
}

QString glyph(QStringView name)
{
    const auto code = codepoint(name);
    if (!code)
        return {};
    const char32_t ucs4[] = {*code};
    return QString::fromUcs4(ucs4, 1);
}

QFont font(int pixelSize)
{
    QFont f(theme::kIconFamily.toString());
    f.setPixelSize(pixelSize);
    // Keeps Qt from taking a missing glyph from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void paint(QPainter &painter, const QRectF &rect, QStringView name, const QColor &colour,
           int pixelSize)
{
    const QString text = glyph(name);
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

QIcon icon(QStringView name, const QColor &colour, int pixelSize)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // In device pixels: 24 at ratio 1.5 gives 36 by 36, while the painting below still counts in
    // 24.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(p, QRectF(0, 0, pixelSize, pixelSize), name, colour, pixelSize);
    p.end();
    return QIcon(pixmap);
}

} // namespace icons

} // namespace zp
