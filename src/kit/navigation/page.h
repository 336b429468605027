#pragma once

#include <QWidget>

#include <QCoroTask>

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
    // The program is quitting with this page open: let go of what would outlive it (a recording,
    // the word processor) as leaving the page would, and end once that is done. Nothing is
    // asked; the page is deleted afterwards.
    [[nodiscard]] virtual QCoro::Task<void> closeDown() { co_return; }
};

} // namespace zp
