#pragma once

#include "kit/theme.h"

class QWidget;

namespace zp {

class PlainLabel;

// A PlainLabel in a text style; the line height follows scriptStyle on the label's text. A
// non-empty `key` becomes its object name.
[[nodiscard]] PlainLabel *styledText(const QString &text, const TextStyle &style,
                                     QWidget *parent = nullptr, const QString &key = {});
// A PlainLabel that keeps `style`, so that the line height follows the script of every text set
// on it later: names, topics and captions may come in Devanagari at any time. A non-empty `key`
// becomes its object name.
[[nodiscard]] PlainLabel *changingText(const QString &text, const TextStyle &style,
                                       QWidget *parent = nullptr, const QString &key = {});
// styledText with its lines centred across its width.
[[nodiscard]] PlainLabel *centredText(const QString &text, const TextStyle &style,
                                      QWidget *parent = nullptr, const QString &key = {});
// Sets `style` (through scriptStyle on the present text) on `label`.
void applyTextStyle(PlainLabel &label, const TextStyle &style);

// A tooltip that shows `text` as it is, even when it looks like markup.
[[nodiscard]] QString plainToolTip(const QString &text);

} // namespace zp
