/*
 * Holds back the application's quit event until the open pages have closed down, then calls the
 * exit function. Quit events, the session's log-off and direct calls all meet in request(), which
 * starts the deadline and the coroutine run(). Whichever of these two ends first reaches finish()
 * and decides the exit code; m_quitting and m_done make the start and the end happen once each.
 */
#include "app/orderly_quit.h"

#include "core/async.h"
#include "core/clock.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QLoggingCategory>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcQuit, "zp.app.quit")

} // namespace

OrderlyQuit::OrderlyQuit(std::chrono::milliseconds limit, Exit exit, QObject *parent)
    : QObject(parent), m_limit(limit), m_exit(std::move(exit)),
      m_deadline(Clock::system().createTimer())
{
    if (!m_exit)
        m_exit = [](int code) { QCoreApplication::exit(code); };
    m_deadline->setSingleShot(true);
    connect(m_deadline.get(), &Timer::timeout, this, [this] {
        qCWarning(lcQuit) << "The pages did not close in time; quitting anyway.";
        finish(0);
    });
}

OrderlyQuit::~OrderlyQuit() = default;

void OrderlyQuit::setNavigator(Navigator *navigator)
{
    m_navigator = navigator;
}

void OrderlyQuit::install()
{
    QCoreApplication::instance()->installEventFilter(this);
#if QT_CONFIG(sessionmanager)
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, &OrderlyQuit::commitData);
    }
#endif
}

bool OrderlyQuit::eventFilter(QObject *watched, QEvent *event)
{
    // A quit (the last window closed, QCoreApplication::quit) would end the event loop with the
    // pages still holding their recording and document; they close down first.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !m_done) {
        request(0);
        // Swallows the event. Further quit events are swallowed too while the pages close, since
        // m_done is still false, and request() ignores the repeats.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void OrderlyQuit::commitData(QSessionManager &manager)
{
    // The session ends: nothing may be asked, and the program goes once its pages are closed.
    Q_UNUSED(manager)
    request(0);
}

void OrderlyQuit::request(int code)
{
    if (m_quitting)
        return;
    m_quitting = true;
    // Started before run(), which can reach finish() without waiting when there are no pages;
    // finish() must find the deadline running in order to stop it.
    m_deadline->start(m_limit);
    startDetached(run(code), lcQuit(), "closing the pages down");
}

QCoro::Task<void> OrderlyQuit::run(int code)
{
    const QPointer<OrderlyQuit> self(this);
    // Guarded pointers, because closing one page may destroy others that are still waiting in this
    // list.
    QList<QPointer<Page>> pages;
    if (m_navigator) {
        const QList<QWidget *> stack = m_navigator->pages();
        for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
            if (auto *page = qobject_cast<Page *>(*it))
                pages.append(page);
        }
    }
    // Top first, one after another, as leaving them would.
    for (const QPointer<Page> &page : std::as_const(pages)) {
        if (!page)
            continue;
        QCoro::Task<void> closing = page->closeDown();
        co_await closing;
        // The wait may outlast this object, and finish() uses its members.
        if (!self)
            co_return;
    }
    finish(code);
}

void OrderlyQuit::finish(int code)
{
    if (m_done)
        return;
    // Set before m_exit, so a quit event from here on passes the filter, and a run() that ends
    // after the deadline cannot exit twice.
    m_done = true;
    m_deadline->stop();
    m_exit(code);
}

} // namespace zp
