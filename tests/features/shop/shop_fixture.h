/*
 * Sets up a shop test: a development backend, a signed-in window on top of it, and a small browser
 * that plays the person paying. A test calls start() first, then acts through the window or the
 * container and reads the results from the server's log, the seeded store and the list of opened
 * addresses. open() and submit() fetch and post payment pages over HTTP, and review() does the
 * same for the admin's verdict. The order of construction and teardown matters, because the window
 * uses the backend's container.
 */
#pragma once

#include "api_fixture.h"
#include "fake_url_opener.h"
#include "navigator_window.h"
#include "task_outcome.h"
#include "ui_kit.h"

#include "data/list_providers.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "services/system_opener.h"
#include "state/container.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace zp::test {

// The development backend with every route and the browser opener recorded; made before the
// window, gone after it. `desktopOpener`: pages open through the desktop's own opener instead
// (see FakeXdgOpen).
struct ShopParts {
    explicit ShopParts(bool desktopOpener)
    {
        // The lambda keeps a shared copy of the list and not `this`, so the list lives as long as
        // the opener that writes to it.
        auto log = opened;
        BackendOptions options;
        // The override has to be in the options before the backend is made from them, as they are
        // moved into it below.
        options.overrides.push_back(urlOpenerProvider.overrideWithValue(
            desktopOpener
                ? UrlOpener([](const QUrl &url) { return openUrl(url); })
                : zp::test::recordingUrlOpener([log](const QUrl &url) { log->append(url); })));
        backend = std::make_unique<ApiBackend>(std::move(options));
    }

    // Stays empty with `desktopOpener`, because that opener passes addresses on without recording
    // them.
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    std::unique_ptr<ApiBackend> backend;
};

// The shop's backend, signed in as the seeded candidate, under the kit's window: a navigator
// whose first page is `home`.
class ShopFixture : public ShopParts, public NavigatorWindow {
public:
    // Bases are built in the order they are declared, so the backend exists when its container is
    // handed to NavigatorWindow. Swapping the two bases would read `backend` before it is
    // constructed.
    explicit ShopFixture(bool desktopOpener = false)
        : ShopParts(desktopOpener), NavigatorWindow(backend->c())
    {
        window->resize(900, 860);
    }
    ~ShopFixture()
    {
        // The window goes first so that nothing on screen asks for more, then requests still out
        // get up to 5 seconds to end, and the backend goes last.
        window.reset();
        // A QR code still loading holds the client; its answer must come while the clock lives.
        (void)QTest::qWaitFor([this] { return backend->inFlight() == 0; }, 5000);
        backend.reset();
    }

    [[nodiscard]] bool start()
    {
        // A failed sign-in returns before the window is shown.
        if (!backend->signIn())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    [[nodiscard]] Container &c() { return backend->c(); }
    [[nodiscard]] dev::DevServer &server() { return backend->server; }
    [[nodiscard]] CatalogPostDetail post(qint64 id)
    {
        return finish(backend->api().catalogPost(id));
    }
    // Compares with the path as it was requested, for example "/orders/ORD-9/pay", while script()
    // takes the route with its placeholder.
    [[nodiscard]] qsizetype count(const QByteArray &method, const QString &path) const
    {
        return backend->server.log(method, path).size();
    }
    // Points into the store itself, so a test can change the order's status through it. It is
    // nullptr before the first order; ask again after a new order is made instead of keeping the
    // pointer.
    [[nodiscard]] dev::SeedOrder *lastOrder()
    {
        auto &orders = backend->store.catalog.orders;
        return orders.empty() ? nullptr : &orders.back();
    }

    // The browser: fetches a payment page and submits one of its forms, as a person would.
    [[nodiscard]] QString open(const QUrl &url)
    {
        // The caller of get() owns the reply, so it is held here and freed on each way out. If no
        // answer comes in time the result is empty and `lastPage` keeps its old value.
        std::unique_ptr<QNetworkReply> reply(browser.get(QNetworkRequest(url)));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }))
            return {};
        lastPage = url;
        return QString::fromUtf8(reply->readAll());
    }
    [[nodiscard]] static QString formAction(const QString &html, const QString &formId)
    {
        // The id has to stand before the action, and "[^>]*" keeps the match inside one tag. From
        // action="/p?a=1&amp;b=2" the result is "/p?a=1&b=2". The form id goes into the pattern as
        // it is, so it must hold no regular expression signs.
        const QRegularExpression form(QStringLiteral("<form id=\"") + formId +
                                      QStringLiteral("\"[^>]*action=\"([^\"]+)\""));
        const QRegularExpressionMatch m = form.match(html);
        return m.hasMatch() ? m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                            : QString();
    }
    // Submits the form with this id of the page at `url`; the answer's status and page.
    std::pair<int, QString> submit(const QUrl &url, const QString &formId,
                                   const QByteArray &receipt = {})
    {
        // A status of 0 means that no answer was had: the page did not load, it has no such form,
        // or the post timed out.
        const QString action = formAction(open(url), formId);
        if (action.isEmpty())
            return {0, {}};
        QNetworkRequest request(url.resolved(QUrl(action)));
        std::unique_ptr<QNetworkReply> reply;
        if (formId == u"receipt") {
            // The form's body is read while it is being sent and post() does not take it over, so
            // it becomes a child of the reply below and is freed with it.
            auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"receipt\"; filename=\"receipt.jpg\""));
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
            part.setBody(receipt);
            form->append(part);
            reply.reset(browser.post(request, form));
            form->setParent(reply.get());
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArray("application/x-www-form-urlencoded"));
            // Other forms are sent with an empty body, so whatever they tell the server is in the
            // action's address.
            reply.reset(browser.post(request, QByteArray()));
        }
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }))
            return {0, {}};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QString::fromUtf8(reply->readAll())};
    }

    // The desk's verdict on a transfer, through the admin route.
    [[nodiscard]] int review(const QString &publicId, bool approve, const QByteArray &body = "{}")
    {
        // The session is opened in the store directly, without a sign-in request, and anew for
        // each verdict.
        const QByteArray admin =
            backend->store.openSession(dev::SeedStore::kAdminId, QStringLiteral("desk"));
        QNetworkRequest request(
            QUrl(backend->server.url().toString() + QStringLiteral("/admin/orders/") + publicId +
                 (approve ? QStringLiteral("/approve") : QStringLiteral("/reject"))));
        request.setRawHeader("Authorization", "Bearer " + admin);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        std::unique_ptr<QNetworkReply> reply(browser.post(request, body));
        // 0 stands for no answer in time, as in submit().
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }))
            return 0;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QNetworkAccessManager browser;
    QUrl lastPage;
};

// An order as the backend answers it.
inline dev::Json orderJson(const char *publicId, const char *status, qint64 amount = 1500,
                           const char *gateway = nullptr, const char *note = nullptr)
{
    // A missing gateway or note is sent as an explicit JSON null. Both arms of the choice are
    // wrapped in Json so that they share a type and a null pointer is never read as text.
    return dev::Json{{"public_id", publicId},
                     {"post_id", 12},
                     {"summary", "Computer Operator: Starter plan"},
                     {"amount_npr", amount},
                     {"status", status},
                     {"gateway", gateway ? dev::Json(gateway) : dev::Json(nullptr)},
                     {"note", note ? dev::Json(note) : dev::Json(nullptr)}};
}

} // namespace zp::test
