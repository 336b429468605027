#pragma once

class QVBoxLayout;
class QWidget;

namespace zp {

class KeyboardScrollArea;

// A page body: content centred at most `maxWidth` wide inside a keyboard-scrolled area. The
// returned layout is the content's column.
struct ScreenFrame {
    KeyboardScrollArea *area = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
};
[[nodiscard]] ScreenFrame makeScreenFrame(QWidget *page, int maxWidth = 900);

} // namespace zp
