#pragma once

#include <QWidget>

namespace zp {

// A screen on the Navigator. Any QWidget can be pushed; a Page can also refuse a pop.
class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Asked by Navigator::pop(); false keeps the page (a recording still runs, say).
    [[nodiscard]] virtual bool canPop() const { return true; }
    // Told when Navigator::pop() was refused, so the page can ask the candidate instead.
    virtual void popRefused() {}
};

} // namespace zp
