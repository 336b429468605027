#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>

class QPainter;

namespace zp {

// Icons are glyphs of the Material icon font, found by their Material names ("arrow_back",
// "info_outline"). The font has one style only, so "_outlined", "_rounded" and "_sharp" names
// fall back to the plain icon of the same name.
namespace icons {

[[nodiscard]] std::optional<char32_t> codepoint(QStringView name);
// The glyph as text, or an empty text for an unknown name.
[[nodiscard]] QString glyph(QStringView name);
[[nodiscard]] QFont font(int pixelSize);
// Draws the icon centred in `rect` at `pixelSize`; an unknown name draws nothing.
void paint(QPainter &painter, const QRectF &rect, QStringView name, const QColor &colour,
           int pixelSize);
// The icon as a QIcon, for actions and tool buttons.
[[nodiscard]] QIcon icon(QStringView name, const QColor &colour, int pixelSize);

} // namespace icons

} // namespace zp
