#pragma once

#include "core/theme.h"

class QWidget;

namespace zp {

class PlainLabel;

// A PlainLabel in a text style; the line height follows scriptStyle on the label's text. A
// non-empty `key` becomes its object name.
[[nodiscard]] PlainLabel *styledText(const QString &text, const TextStyle &style,
                                     QWidget *parent = nullptr, const QString &key = {});
// Sets `style` (through scriptStyle on the present text) on `label`.
void applyTextStyle(PlainLabel &label, const TextStyle &style);

// A tooltip that shows `text` as it is, even when it looks like markup.
[[nodiscard]] QString plainToolTip(const QString &text);

} // namespace zp
