/*
 * Keeps a stack of child widgets that fill it and hands each push a task that ends when its page
 * leaves. A push or replace adopts the page and records a route, with a fade-in where the change
 * is visible. A pop or remove takes the route out at once and lets a top page fade out from a
 * separate list, so the stack holds no page on its way out. Results are completed after the stack
 * has been updated, because completing one may resume a waiter that calls back in.
 */
#include "kit/navigation/navigator.h"

#include "kit/navigation/global_keys.h"
#include "kit/navigation/page.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include <algorithm>

namespace zp {

namespace {
QEasingCurve easeOut()
{
    // The standard ease-out cubic (0, 0, 0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Two control points, then the end point (1, 1); the curve starts at (0, 0) by itself.
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}
} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator()
{
    // Waiters resume from here; whatever they push now is dropped.
    m_closing = true;
    // A fade still running ends when its page goes with the children, after the members it
    // reports to: it must not reach them.
    for (const QPointer<QWidget> &page : m_leaving) {
        // A fade has its page as parent, so searching the page finds it. Other animations inside
        // the page are unaffected, as only connections to the navigator are cut.
        if (page) {
            for (QPropertyAnimation *fade : page->findChildren<QPropertyAnimation *>())
                disconnect(fade, nullptr, this, nullptr);
        }
    }
    // Emptied before the loop, so code resumed by one completion finds no routes here and cannot
    // disturb the iteration.
    auto routes = std::move(m_routes);
    m_routes.clear();
    for (Route &r : routes)
        r.result.complete(QVariant());
}

QCoro::Task<QVariant> Navigator::push(QWidget *page)
{
    // While closing, the page is discarded and the caller gets a task whose result is already
    // there, so awaiting it does not hang.
    if (m_closing) {
        page->deleteLater();
        OneShot<QVariant> none;
        none.complete(QVariant());
        return none.wait();
    }
    adopt(page);
    const bool first = m_routes.empty();
    m_routes.push_back(Route{page, {}, {}});
    if (!first)
        fadeIn(m_routes.back()); // the home page is simply there
    // Taken before stackChanged(), whose slots may change the stack and leave back() at another
    // route.
    auto result = m_routes.back().result.wait();
    Q_EMIT stackChanged();
    return result;
}

QCoro::Task<QVariant> Navigator::replace(QWidget *oldPage, QWidget *newPage, QVariant result)
{
    auto it = find(oldPage);
    // `result` goes unused in this case, as there is no push to complete; push() also deals with a
    // closing navigator.
    if (it == m_routes.end() || m_closing)
        return push(newPage);
    adopt(newPage);
    const bool wasTop = std::next(it) == m_routes.end();
    // Moved out whole, so the old result can still be completed after its slot is overwritten.
    Route old = std::move(*it);
    *it = Route{newPage, {}, {}};
    auto awaited = it->result.wait();
    if (wasTop && old.page) {
        // The new page fades in over the old one, which goes once it is covered.
        it->replaced = old.page;
        fadeIn(*it);
    } else {
        if (old.page) {
            // adopt() raised the new page above the others; this returns it to the old one's place
            // in the stacking order.
            newPage->stackUnder(old.page);
            old.page->hide();
            old.page->deleteLater();
        }
        newPage->hide();
    }
    Q_EMIT stackChanged();
    old.result.complete(std::move(result));
    return awaited;
}

bool Navigator::pop(QVariant result)
{
    if (m_routes.size() < 2)
        return false;
    // A plain QWidget gives a null cast here and is popped without being asked.
    auto *page = qobject_cast<Page *>(m_routes.back().page.data());
    if (page && !page->canPop()) {
        page->popRefused();
        return false;
    }
    return remove(m_routes.back().page, std::move(result));
}

bool Navigator::remove(QWidget *page, QVariant result)
{
    if (m_closing)
        return false;
    auto it = find(page);
    if (it == m_routes.end())
        return false;
    // Worked out before the erase, which invalidates the iterator.
    const bool wasTop = std::next(it) == m_routes.end();
    Route route = std::move(*it);
    m_routes.erase(it);
    // Kept apart because the route may be moved into fadeOut() before its result is completed.
    OneShot<QVariant> done = route.result;
    if (wasTop && !m_routes.empty()) {
        // coverPagesBelowTop() had hidden this page; it must be visible again for the fade to
        // reveal it.
        if (QWidget *below = m_routes.back().page)
            below->show();
        fadeOut(std::move(route));
    } else if (route.page) {
        // The last page, or one below the top, goes at once without a fade.
        route.page->hide();
        route.page->deleteLater();
    }
    Q_EMIT stackChanged();
    done.complete(std::move(result));
    return true;
}

QWidget *Navigator::top() const
{
    // Also null when the top page was deleted elsewhere, since a route does not keep its page
    // alive.
    return m_routes.empty() ? nullptr : m_routes.back().page.data();
}

bool Navigator::contains(const QWidget *page) const
{
    return std::any_of(m_routes.begin(), m_routes.end(),
                       [page](const Route &r) { return r.page == page; });
}

QList<QWidget *> Navigator::pages() const
{
    QList<QWidget *> out;
    for (const Route &r : m_routes)
        out.append(r.page.data());
    return out;
}

bool Navigator::isAnimating() const
{
    // Fades out are not in the routes any more; m_leaving stands for them.
    const bool fadingIn = std::any_of(m_routes.begin(), m_routes.end(), [](const Route &r) {
        return r.fade && r.fade->state() == QAbstractAnimation::Running;
    });
    return fadingIn || !m_leaving.empty();
}

Navigator *Navigator::of(const QWidget *widget)
{
    // The walk starts at the widget itself, so a navigator passed in is its own answer.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
    }
    return navigatorKey().get();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const Route &r : m_routes) {
        if (r.page)
            r.page->setGeometry(rect());
    }
    // A page fading out has left m_routes but is still on screen, so it must follow the size too.
    for (const QPointer<QWidget> &p : m_leaving) {
        if (p)
            p->setGeometry(rect());
    }
}

void Navigator::adopt(QWidget *page)
{
    // Hands ownership to the navigator. Changing the parent also hides a widget, hence the show()
    // below.
    page->setParent(this);
    // Opaque, so the page below shows only through the fade.
    page->setAutoFillBackground(true);
    page->setGeometry(rect());
    page->raise();
    page->show();
}

void Navigator::fadeIn(Route &route)
{
    QWidget *page = route.page;
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    // Parented to the page, not to the effect: the finished handler deletes the effect while it
    // still needs the animation.
    auto *fade = new QPropertyAnimation(effect, "opacity", page);
    fade->setDuration(int(kFadeDuration.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(easeOut());
    route.fade = fade;
    connect(fade, &QPropertyAnimation::finished, this,
            [this, fade, page = QPointer<QWidget>(page)] {
                if (fade->direction() == QAbstractAnimation::Backward)
                    return; // a pop took it over
                if (page)
                    page->setGraphicsEffect(nullptr); // painting without the effect is cheaper
                fade->deleteLater();
                dropReplaced(page);
                coverPagesBelowTop();
                Q_EMIT transitionFinished();
            });
    fade->start();
}

void Navigator::fadeOut(Route route)
{
    QWidget *page = route.page;
    if (!page)
        return;
    m_leaving.emplace_back(page);
    // Popped before its fade-in ended: the page it replaces still lies beneath and would show
    // through, so it goes now.
    if (route.replaced) {
        route.replaced->hide();
        route.replaced->deleteLater();
    }
    // Null for the home page and after a completed fade-in. If still running it is turned round:
    // popped 50 ms in, it takes 50 ms to fade out, not 150.
    QPropertyAnimation *fade = route.fade;
    if (!fade || fade->state() != QAbstractAnimation::Running) {
        // Faded in completely: start over from full opacity, backwards.
        auto *effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        fade = new QPropertyAnimation(effect, "opacity", page);
        fade->setDuration(int(kFadeDuration.count()));
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(easeOut());
        fade->setDirection(QAbstractAnimation::Backward);
        // Backwards, the animation runs from its end time, where opacity is 1, to time 0, where it
        // is 0.
        fade->setCurrentTime(fade->duration());
        effect->setOpacity(1.0);
    } else {
        fade->setDirection(QAbstractAnimation::Backward); // reverses from where it is
    }
    // A reversed fade still carries the fade-in's handler, which must not run for a page that is
    // leaving.
    disconnect(fade, &QPropertyAnimation::finished, this, nullptr);
    connect(fade, &QPropertyAnimation::finished, this, [this, page = QPointer<QWidget>(page)] {
        // Also sweeps out entries whose page was deleted elsewhere.
        std::erase_if(m_leaving, [&](const QPointer<QWidget> &p) { return !p || p == page; });
        if (page) {
            page->hide();
            page->deleteLater();
        }
        Q_EMIT transitionFinished();
    });
    if (fade->state() != QAbstractAnimation::Running)
        fade->start();
}

void Navigator::dropReplaced(const QWidget *page)
{
    auto it = find(page);
    if (it != m_routes.end() && it->replaced) {
        it->replaced->hide();
        it->replaced->deleteLater();
        it->replaced = nullptr;
    }
}

void Navigator::coverPagesBelowTop()
{
    // Hidden once covered, so they take no input or focus and cost nothing to paint.
    for (std::size_t i = 0; i + 1 < m_routes.size(); ++i) {
        if (m_routes[i].page)
            m_routes[i].page->hide();
    }
}

// Gives end() for an unknown page. The iterator holds only until the stack next changes.
std::vector<Navigator::Route>::iterator Navigator::find(const QWidget *page)
{
    return std::find_if(m_routes.begin(), m_routes.end(),
                        [page](const Route &r) { return r.page == page; });
}

} // namespace zp
