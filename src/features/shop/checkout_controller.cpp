#include "features/shop/checkout_controller.h"

#include "core/async.h"
#include "core/platform.h"
#include "data/api_exception.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/shop/checkout_links.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QUrl>

namespace zp {

Q_LOGGING_CATEGORY(lcCheckout, "zp.shop.checkout")

namespace {

const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");

// An order nobody will pay any more; the backend refusing is no concern of the candidate's.
[[nodiscard]] QCoro::Task<void> cancelQuietly(std::shared_ptr<ApiClient> api, QString publicId)
{
    try {
        (void)co_await api->cancelOrder(publicId);
    } catch (const ApiException &e) {
        qCInfo(lcCheckout) << "An unpaid order stays open:" << publicId << e.message();
    }
}

} // namespace

CheckoutController::Deps CheckoutController::depsFrom(Container &container)
{
    return {.api = container.read(apiClientProvider),
            .clock = *container.read(clockProvider),
            .openUrl = container.read(urlOpenerProvider),
            .origin = container.read(appConfigProvider).baseUrl,
            .container = container};
}

CheckoutController::CheckoutController(Deps deps, qint64 postId, std::optional<qint64> planId,
                                       std::optional<CreditKind> topup,
                                       std::chrono::milliseconds pollInterval, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_postId(postId), m_planId(planId), m_topup(topup),
      m_pollInterval(pollInterval), m_pollTimer(m_deps.clock.createTimer())
{
    connect(m_pollTimer.get(), &Timer::timeout, this,
            [this] { startDetached(askOrder(false), lcCheckout(), "asking for the order"); });
}

CheckoutController::~CheckoutController()
{
    dispose();
}

void CheckoutController::dispose()
{
    m_lifetime.end();
    stopPoll();
}

void CheckoutController::notify()
{
    if (!m_lifetime.ended())
        Q_EMIT changed();
}

bool CheckoutController::isPolling() const
{
    return m_pollTimer->isActive();
}

QString CheckoutController::backendOrigin() const
{
    return m_deps.origin;
}

void CheckoutController::restartPoll()
{
    m_pollTimer->stop();
    if (!m_lifetime.ended())
        m_pollTimer->start(m_pollInterval);
}

void CheckoutController::stopPoll()
{
    m_pollTimer->stop();
}

void CheckoutController::setPost(const CatalogPostDetail &post)
{
    m_post = post;
    if (!m_state.initialised) {
        m_state.initialised = true;
        if (m_topup) {
            if (const std::optional<TopupOffer> offer = post.topup(*m_topup))
                m_state.setQuantity(*m_topup, offer->minQty);
        }
        // Only the first gateway is preset: a later one is the candidate's choice.
        m_state.method = post.gateways.isEmpty()
                             ? std::nullopt
                             : pay_method::parse(std::optional(post.gateways.first()));
    }
    notify();
}

void CheckoutController::bump(const TopupOffer &offer, int step)
{
    if (m_state.order)
        return;
    m_state.setQuantity(offer.kind, bumped(offer, m_state.quantity(offer.kind), step));
    notify();
}

void CheckoutController::choose(PayMethod method)
{
    if (m_state.order)
        return;
    m_state.method = method;
    notify();
}

QCoro::Task<void> CheckoutController::pay()
{
    if (!m_post || m_state.order || m_state.busy || !canPay(*m_post, m_planId, m_state))
        co_return;
    std::optional<PayMethod> method = m_state.method;
    if (!method && !m_post->gateways.isEmpty())
        method = pay_method::parse(std::optional(m_post->gateways.first()));
    if (!method)
        co_return;

    m_state.busy = true;
    m_state.error.reset();
    notify();

    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const std::shared_ptr<ApiClient> api = m_deps.api;
    const qint64 postId = m_postId;
    const std::optional<qint64> planId = m_planId;
    const qint64 practical = m_state.quantity(CreditKind::practical);
    const qint64 discussion = m_state.quantity(CreditKind::discussion);
    const qint64 interview = m_state.quantity(CreditKind::interview);
    std::optional<OrderInfo> created;
    std::optional<QString> problem;
    try {
        OrderInfo order =
            co_await api->createOrder(postId, planId, practical, discussion, interview);
        created = order;
        if (watch.gone())
            co_return;
        if (order.isPaid()) {
            finished(order);
        } else {
            const PayMethod chosen = *method;
            co_await startPayment(order, chosen);
        }
    } catch (const ApiException &e) {
        problem = e.message();
    } catch (const std::exception &e) {
        qCWarning(lcCheckout) << "Paying failed:" << e.what();
        problem = kGeneric;
    }
    if (problem && created && (watch.gone() || !m_state.order)) {
        // Started but never shown: nobody can pay it now, so it is not left open.
        startDetached(cancelQuietly(api, created->publicId), lcCheckout(),
                      "cancelling an order whose payment did not start");
    }
    if (watch.gone())
        co_return;
    if (problem)
        m_state.error = problem;
    m_state.busy = false;
    notify();
}

QCoro::Task<void> CheckoutController::startPayment(OrderInfo order, PayMethod method)
{
    const quint64 generation = ++m_generation;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const std::shared_ptr<ApiClient> api = m_deps.api;
    const QString publicId = order.publicId;
    const PayStart start = co_await api->payOrder(publicId, method);
    std::optional<ManualPayInfo> info;
    if (method == PayMethod::manual)
        info = co_await api->manualPayInfo();
    // Left meanwhile (the page closed, another way chosen, the order found paid): nothing of
    // this payment is shown, and nothing is opened.
    if (watch.gone() || m_generation != generation || m_finished)
        co_return;
    m_state.order = start.order;
    m_state.payUrl = start.payUrl;
    m_state.paidWith = method;
    m_state.manualInfo = info;
    m_state.openProblem.reset();
    m_state.openProblemAddress.reset();
    if (start.order.isPaid()) {
        finished(start.order);
        co_return;
    }
    notify();
    if (method != PayMethod::manual && start.payUrl)
        openAddress(start.payUrl);
    restartPoll();
}

QCoro::Task<void> CheckoutController::tryAgain()
{
    if (!m_state.order || m_state.order->isPaid() || m_state.retrying || m_state.cancelling)
        co_return;
    m_state.retrying = true;
    m_state.error.reset();
    notify();
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const OrderInfo order = *m_state.order;
    const PayMethod method = m_state.paidWith.value_or(PayMethod::esewa);
    std::optional<QString> problem;
    try {
        co_await startPayment(order, method);
    } catch (const ApiException &e) {
        problem = e.message();
    } catch (const std::exception &e) {
        qCWarning(lcCheckout) << "Trying again failed:" << e.what();
        problem = kGeneric;
    }
    if (watch.gone())
        co_return;
    m_state.retrying = false;
    if (problem && m_state.order)
        m_state.error = problem;
    notify();
}

QCoro::Task<void> CheckoutController::check()
{
    // A poll stalled on a slow connection must not keep the button dead until its time-out.
    return askOrder(true);
}

QCoro::Task<void> CheckoutController::askOrder(bool supersede)
{
    if (!m_state.order || m_state.order->isPaid() || m_lifetime.ended() || (m_askOut && !supersede))
        co_return;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const std::shared_ptr<ApiClient> api = m_deps.api;
    const quint64 generation = m_generation;
    const QString publicId = m_state.order->publicId;
    const quint64 ask = ++m_asks;
    m_askOut = ask;
    std::optional<OrderInfo> fresh;
    try {
        fresh = co_await api->order(publicId);
    } catch (const ApiException &) {
        // The next tick asks again.
    } catch (const std::exception &e) {
        qCWarning(lcCheckout) << "The order could not be read:" << e.what();
    }
    if (watch.gone() || m_askOut != ask)
        co_return; // superseded: a later request's answer counts
    m_askOut.reset();
    if (!fresh || m_generation != generation || !m_state.order || m_state.order->isPaid() ||
        fresh->publicId != m_state.order->publicId)
        co_return;
    // A receipt newly under review, or judged, is told on the dashboard too.
    const bool reviewChanged =
        fresh->status != m_state.order->status &&
        (fresh->status == u"awaiting_review" || fresh->status == u"rejected");
    m_state.order = fresh;
    if (reviewChanged)
        m_deps.container.invalidate(paymentNoticesProvider);
    if (fresh->isPaid()) {
        finished(*fresh);
        co_return;
    }
    notify();
}

void CheckoutController::finished(const OrderInfo &order)
{
    if (m_finished)
        return;
    m_finished = true;
    ++m_generation;
    stopPoll();
    m_deps.container.invalidate(dashboardProvider);
    m_deps.container.invalidate(typingSetsProvider);
    m_deps.container.invalidate(catalogProvider);
    m_deps.container.invalidate(catalogPostProvider(m_postId));
    // An approved transfer is also told on the dashboard among the payment notices.
    m_deps.container.invalidate(paymentNoticesProvider);
    if (m_lifetime.ended())
        return;
    m_state.order = order;
    m_state.openProblem.reset();
    m_state.openProblemAddress.reset();
    m_state.error.reset();
    notify();
}

QCoro::Task<void> CheckoutController::anotherWay()
{
    if (!m_state.order || m_state.order->isPaid() || m_state.cancelling)
        co_return;
    ++m_generation;
    stopPoll();
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const std::shared_ptr<ApiClient> api = m_deps.api;
    const OrderInfo order = *m_state.order;
    if (!order.isSettled()) {
        m_state.cancelling = true;
        notify();
        const QString publicId = order.publicId;
        std::optional<OrderInfo> answer;
        try {
            answer = co_await api->cancelOrder(publicId);
        } catch (const std::exception &) {
            // Refused or not answered: what the order is now decides.
        }
        if (!answer) {
            try {
                answer = co_await api->order(publicId);
            } catch (const std::exception &) {
            }
        }
        if (watch.gone())
            co_return;
        m_state.cancelling = false;
        // Paid in the browser a moment before: the purchase stands.
        if (answer && answer->isPaid() && answer->publicId == publicId) {
            finished(*answer);
            co_return;
        }
    }
    m_state.order.reset();
    m_state.payUrl.reset();
    m_state.paidWith.reset();
    m_state.error.reset();
    m_state.openProblem.reset();
    m_state.openProblemAddress.reset();
    notify();
}

QCoro::Task<bool> CheckoutController::leave()
{
    if (m_state.busy || m_state.cancelling)
        co_return false;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const std::optional<OrderInfo> order = m_state.order;
    if (order && !order->isSettled() && order->status != QStringLiteral("awaiting_review")) {
        co_await anotherWay();
        if (watch.gone())
            co_return false;
        if (m_state.order && m_state.order->isPaid())
            co_return false;
    }
    co_return true;
}

void CheckoutController::openPayPage()
{
    if (!m_state.order || !m_state.payUrl)
        return;
    openAddress(m_state.payUrl);
}

void CheckoutController::openAddress(const std::optional<QString> &address)
{
    const std::optional<QUrl> url =
        address ? paymentPageAddress(*address, backendOrigin()) : std::nullopt;
    const QString problem =
        m_state.paidWith == PayMethod::manual ? kReceiptOpenProblem : kOpenProblem;
    if (!url) {
        // Never shown to be opened by hand either: it is not a page the browser may be given.
        qCWarning(lcCheckout) << "A payment page address was refused:"
                              << address.value_or(QString());
        m_state.openProblem = problem;
        m_state.openProblemAddress.reset();
        notify();
        return;
    }
    startDetached(openPage(*url, problem), lcCheckout(), "opening the payment page");
}

QCoro::Task<void> CheckoutController::openPage(QUrl url, QString problem)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const quint64 generation = m_generation;
    const UrlOpener open = m_deps.openUrl;
    bool opened = false;
    try {
        QCoro::Task<void> opening = open(url);
        co_await std::move(opening);
        opened = true;
    } catch (const std::exception &) {
        // Told on the page below, with the address to open by hand.
    }
    // Told only while the payment it belongs to is still the one on screen.
    if (watch.gone() || m_generation != generation || !m_state.order || m_state.order->isPaid())
        co_return;
    if (opened) {
        m_state.openProblem.reset();
        m_state.openProblemAddress.reset();
    } else {
        m_state.openProblem = problem;
        m_state.openProblemAddress = url.toString();
    }
    notify();
}

void CheckoutController::startPractising()
{
    m_deps.container.read(activePostIdProvider.notifier()).set(m_postId);
    openSection(m_deps.container, Section::dashboard);
}

} // namespace zp
