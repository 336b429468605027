#pragma once

#include "core/one_shot.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace zp {

// The page stack of the main window. Pages fill the navigator; the incoming page fades in over
// 150 ms (ease-out) above the page below, which does not move; a pop runs the same fade
// backwards and deletes the page when it has faded out. The navigator owns its pages.
class Navigator final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFadeDuration{150};

    explicit Navigator(QWidget *parent = nullptr);
    // Pushes still waiting complete with an invalid QVariant.
    ~Navigator() override;

    // Shows `page` on top. Completes with the result given to pop()/remove() or replace(), or
    // an invalid QVariant. Awaiting is optional.
    [[nodiscard]] QCoro::Task<QVariant> push(QWidget *page);
    // Puts `newPage` where `oldPage` is (found by identity, wherever it is in the stack); the
    // push of `oldPage` completes with `result` and `oldPage` is deleted. When `oldPage` is not
    // on the stack, `newPage` is pushed instead. Returns `newPage`'s own result.
    [[nodiscard]] QCoro::Task<QVariant> replace(QWidget *oldPage, QWidget *newPage,
                                                QVariant result = {});
    // Pops the top page with `result` if it is not the only page and, for a Page, canPop()
    // agrees. Returns whether it was popped.
    bool pop(QVariant result = {});
    // Removes `page` with `result` without asking it. False when it is not on the stack.
    bool remove(QWidget *page, QVariant result = {});

    [[nodiscard]] QWidget *top() const;
    [[nodiscard]] int depth() const { return int(m_routes.size()); }
    [[nodiscard]] bool contains(const QWidget *page) const;
    [[nodiscard]] QList<QWidget *> pages() const; // bottom first
    // True while a page fades in or out.
    [[nodiscard]] bool isAnimating() const;

    // The nearest navigator around `widget`, else the main window's (navigatorKey()); may be null.
    static Navigator *of(const QWidget *widget);

Q_SIGNALS:
    void stackChanged();
    void transitionFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Route {
        QPointer<QWidget> page;
        OneShot<QVariant> result;
        QPointer<QPropertyAnimation> fade;
        QPointer<QWidget> replaced; // stays under this page until it has faded in
    };

    void adopt(QWidget *page);
    void fadeIn(Route &route);
    void fadeOut(Route route);
    void coverPagesBelowTop();
    void dropReplaced(const QWidget *page);
    [[nodiscard]] std::vector<Route>::iterator find(const QWidget *page);

    std::vector<Route> m_routes;
    std::vector<QPointer<QWidget>> m_leaving; // fading out, deleted when done
    bool m_closing = false;
};

} // namespace zp
