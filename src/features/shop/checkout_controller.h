#pragma once

#include "core/clock.h"
#include "core/lifetime_guard.h"
#include "core/platform.h"
#include "data/catalog_records.h"
#include "data/shop_records.h"
#include "features/shop/checkout_state.h"

#include <QLoggingCategory>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace zp {

class ApiClient;
class Container;

Q_DECLARE_LOGGING_CATEGORY(lcCheckout)

// The checkout without its widgets: what is chosen, the order and its payment, the order poll,
// and what a paid order makes stale. Every operation is safe to start at any time: one that does
// not fit the present state does nothing.
//
// The poll keeps one request in flight; "check now" asks afresh even then, and the answer of the
// request it supersedes is dropped. Every answer is checked against the generation it was asked
// in (a new payment, giving up and the paid order each start a new one) and against the order it
// was asked for, so a late answer can never bring back an order the screen has left or turn a
// paid order back into a waiting one.
class CheckoutController final : public QObject {
    Q_OBJECT
public:
    // The backend confirms a payment within seconds of the candidate paying; asking more often
    // would only load it.
    static constexpr std::chrono::milliseconds kPollInterval{3000};

    // The collaborators: the client, the clock that drives the poll, the opener of the payment
    // pages and the backend's origin (for the QR images); what a paid order makes stale and the
    // section it opens go through the container. The clock and the container outlive the
    // controller.
    struct Deps {
        std::shared_ptr<ApiClient> api;
        Clock &clock;
        UrlOpener openUrl;
        QString origin;
        Container &container;
    };
    // Each read from its provider.
    [[nodiscard]] static Deps depsFrom(Container &container);

    CheckoutController(Deps deps, qint64 postId, std::optional<qint64> planId,
                       std::optional<CreditKind> topup,
                       std::chrono::milliseconds pollInterval = kPollInterval,
                       QObject *parent = nullptr);
    ~CheckoutController() override;

    [[nodiscard]] qint64 postId() const { return m_postId; }
    [[nodiscard]] std::optional<qint64> planId() const { return m_planId; }
    [[nodiscard]] const CheckoutState &state() const { return m_state; }
    [[nodiscard]] const std::optional<CatalogPostDetail> &post() const { return m_post; }
    [[nodiscard]] CheckoutView view() const { return viewOf(m_state); }
    [[nodiscard]] bool isPolling() const;
    // The backend's origin, for the QR images.
    [[nodiscard]] QString backendOrigin() const;

    // The post as the page has it now; the first one presets the top-up and the method.
    void setPost(const CatalogPostDetail &post);
    void bump(const TopupOffer &offer, int step);
    void choose(PayMethod method);

    [[nodiscard]] QCoro::Task<void> pay();
    // "Try again" after a failed gateway payment: the same order and method.
    [[nodiscard]] QCoro::Task<void> tryAgain();
    // "I have paid: check now": a fresh request, whatever the poll has out.
    [[nodiscard]] QCoro::Task<void> check();
    [[nodiscard]] QCoro::Task<void> anotherWay();
    // Back: gives up an open payment first (not a transfer under review). False when the page
    // should stay: giving up found the order paid, and the paid card shows instead.
    [[nodiscard]] QCoro::Task<bool> leave();
    // Opens the payment or receipt page again.
    void openPayPage();
    // Makes the bought post the active one and shows the dashboard section.
    void startPractising();
    // No more requests, polls or notifications.
    void dispose();

    static inline const QString kOpenProblem = QStringLiteral(
        "The payment page could not be opened. Please try again or pay another way.");
    static inline const QString kReceiptOpenProblem = QStringLiteral(
        "The page for your receipt could not be opened. Please try again or pay another way.");

Q_SIGNALS:
    void changed();

private:
    void notify();
    void restartPoll();
    void stopPoll();
    void finished(const OrderInfo &order);
    // One request for the order; a poll tick asks nothing while another request is out.
    [[nodiscard]] QCoro::Task<void> askOrder(bool supersede);
    void openAddress(const std::optional<QString> &address);
    // Opens the page and tells the screen when it did not open.
    [[nodiscard]] QCoro::Task<void> openPage(QUrl url, QString problem);
    // Throws what payOrder and manualPayInfo throw; stores the payment only when both answered.
    [[nodiscard]] QCoro::Task<void> startPayment(OrderInfo order, PayMethod method);

    Deps m_deps;
    qint64 m_postId;
    std::optional<qint64> m_planId;
    std::optional<CreditKind> m_topup;
    std::chrono::milliseconds m_pollInterval;
    std::optional<CatalogPostDetail> m_post;
    CheckoutState m_state;
    std::unique_ptr<Timer> m_pollTimer;
    quint64 m_generation = 0;
    // The latest request for the order, while it is out; only its answer is applied.
    std::optional<quint64> m_askOut;
    quint64 m_asks = 0;
    bool m_finished = false;
    LifetimeGuard m_lifetime;
};

} // namespace zp
