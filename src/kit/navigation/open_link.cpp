/*
 * Runs an opening in the background and turns an exception from it into a snack bar. The
 * coroutines hold the context widget through a QPointer and check it only when there is something
 * to tell, so it may be deleted meanwhile.
 */
#include "kit/navigation/open_link.h"

#include "core/async.h"
#include "kit/navigation/snack_host.h"

#include <QLoggingCategory>
#include <QPointer>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcOpen, "zp.open")

void tell(const QPointer<QWidget> &context, const QString &problem)
{
    if (!context)
        return;
    if (SnackHost *host = SnackHost::of(context))
        host->show(problem);
}

QString problemOf(const std::exception &e)
{
    // An OpenError brings its own text to show; for other errors the details go to the log only.
    if (const auto *refused = dynamic_cast<const OpenError *>(&e))
        return refused->message();
    qCWarning(lcOpen) << "Opening failed:" << e.what();
    return QStringLiteral("This could not be opened.");
}

[[nodiscard]] QCoro::Task<void> awaitTelling(QPointer<QWidget> context, QCoro::Task<void> opening)
{
    try {
        co_await std::move(opening);
    } catch (const std::exception &e) {
        tell(context, problemOf(e));
    }
}

// Takes its arguments by value, since the coroutine may outlive the caller's references.
[[nodiscard]] QCoro::Task<void> openTelling(QPointer<QWidget> context, UrlOpener open, QUrl url)
{
    try {
        if (open) {
            QCoro::Task<void> opening = open(url);
            co_await std::move(opening);
        }
    } catch (const std::exception &e) {
        tell(context, problemOf(e));
    }
}

} // namespace

void openLink(QWidget *context, const UrlOpener &open, const QUrl &url)
{
    startDetached(openTelling(QPointer<QWidget>(context), open, url), lcOpen(), "opening a link");
}

void tellIfNotOpened(QWidget *context, QCoro::Task<void> opening)
{
    startDetached(awaitTelling(QPointer<QWidget>(context), std::move(opening)), lcOpen(),
                  "opening");
}

} // namespace zp
