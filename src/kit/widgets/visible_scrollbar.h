#pragma once

#include <QObject>

class QAbstractScrollArea;
class QScrollBar;

namespace zp {

// Keeps an area's vertical scrollbar always in place (the layout never jumps when the content
// grows past the viewport) with its thumb shown whenever there is something to scroll.
class VisibleScrollbar final : public QObject {
    Q_OBJECT
public:
    // The helper lives as a child of `area`.
    static VisibleScrollbar *attach(QAbstractScrollArea *area);

private:
    explicit VisibleScrollbar(QAbstractScrollArea *area);
    void refresh(QScrollBar *bar);
};

} // namespace zp
