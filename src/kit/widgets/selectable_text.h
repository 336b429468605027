#pragma once

#include "kit/theme.h"

class QLabel;
class QWidget;

namespace zp {

// A wrapped text the candidate can select and copy (an error to quote, a path), never
// interpreted, in `style` through scriptStyle: Devanagari lines get their extra height.
[[nodiscard]] QLabel *selectableText(const QString &text, const TextStyle &style,
                                     QWidget *parent = nullptr);

} // namespace zp
