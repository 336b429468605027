// The checkout's order flow against the development backend: each payment road with scripted
// order answers, the poll's guards against late and held answers, giving up, and the addresses
// it lets reach the browser.
#include "shop_fixture.h"

#include "features/shell/shell_state.h"
#include "features/shop/checkout_controller.h"

#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The route as script() wants it, matching an order with any id. Checks against the log need the
// real id in the path.
const QString kOrderPath = u"/orders/{publicId}"_s;

dev::Response answer(const dev::Json &json)
{
    return dev::Response::json(json);
}

// The server keeps this answer back until release() is called with the tag. That lets a test act
// between a request and its answer, and heldCount() tells when the request has arrived.
dev::Response held(const dev::Json &json, const QString &tag)
{
    dev::Response r = dev::Response::json(json);
    r.holdTag = tag;
    return r;
}

// Lets the data tables spell a view as a word and makes a failed comparison readable. The switch
// has no default, so a compiler can point out a view added later; "?" matches no row of any table.
const char *viewName(CheckoutView view)
{
    switch (view) {
    case CheckoutView::form:
        return "form";
    case CheckoutView::waiting:
        return "waiting";
    case CheckoutView::transfer:
        return "transfer";
    case CheckoutView::paid:
        return "paid";
    }
    return "?";
}

} // namespace

// Each data row gets a new fixture and, through checkout(), a new controller. A scripted answer
// serves one request, in the order scripted, and requests without a script are answered from the
// seeded store. The poll runs on the fixture's clock, so a test decides when a tick comes by
// advancing it.
class TestCheckoutController : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_f;
    // Declared after the fixture because the controller works with the fixture's container, and so
    // has to go before it.
    std::unique_ptr<CheckoutController> m_c;

    // A checkout of the seeded held post 12 with its 1500 plan (or the given one).
    CheckoutController &checkout(qint64 postId = 12, std::optional<qint64> planId = 31,
                                 std::optional<CreditKind> topup = std::nullopt)
    {
        // The post is fetched here and given to the controller by setPost(), which is also where
        // the payment method is preset from the post's first gateway.
        m_c = std::make_unique<CheckoutController>(CheckoutController::depsFrom(m_f->c()), postId,
                                                   planId, topup);
        m_c->setPost(m_f->post(postId));
        return *m_c;
    }
    QString view() const { return QString::fromLatin1(viewName(m_c->view())); }
    // Empty while there is no order, which is how the tables write "no order" too.
    QString status() const { return m_c->state().order ? m_c->state().order->status : QString(); }
    qsizetype allPolls() const
    {
        // Counts requests for any order by their path's start; the last slash leaves out "/orders"
        // itself. A request counts as soon as it has reached the server, so a held one is
        // included.
        qsizetype n = 0;
        for (const dev::Request &r : m_f->server().log()) {
            if (r.method == "GET" && r.path.startsWith(u"/orders/"_s))
                ++n;
        }
        return n;
    }
    // One tick of the poll, and its answer applied.
    [[nodiscard]] bool tick()
    {
        // Counted before the clock moves. Waiting for an empty line alone would end too early,
        // since nothing is in flight until the request has left; the exact count also fails a tick
        // that asked twice. It cannot be used while an answer is held, because inFlight() then
        // never gets to 0.
        const qsizetype before = allPolls();
        m_f->backend->clock.advance(CheckoutController::kPollInterval);
        return waitUntil(
            [this, before] { return allPolls() == before + 1 && m_f->backend->inFlight() == 0; });
    }
    [[nodiscard]] bool pay(PayMethod method)
    {
        m_c->choose(method);
        // True means that the task ran to its end, not that the payment went through: a refusal is
        // found in state().error.
        return succeeds(m_c->pay());
    }
    // Fetches of the four things a paid order makes stale, while something watches them.
    QList<qsizetype> staleFetches() const
    {
        // The last path names post 12, so a test that compares these counts has to use the default
        // checkout.
        return {m_f->count("GET", u"/me/dashboard"_s), m_f->count("GET", u"/typing/sets"_s),
                m_f->count("GET", u"/catalog/posts"_s), m_f->count("GET", u"/catalog/posts/12"_s)};
    }
    void watchStale()
    {
        // The watchers have nothing to do with the values; they are there so that a provider made
        // stale is fetched again and the counts move.
        const auto ignore = [](const auto &) {};
        m_f->c().watch(dashboardProvider, m_f->window.get(), ignore);
        m_f->c().watch(typingSetsProvider(TypingLanguage::english), m_f->window.get(), ignore);
        m_f->c().watch(catalogProvider, m_f->window.get(), ignore);
        m_f->c().watch(catalogPostProvider(12), m_f->window.get(), ignore);
        // The first fetches are awaited here, so they cannot slip into a count taken later.
        QVERIFY(waitUntil([this] { return m_f->backend->inFlight() == 0; }));
    }

private Q_SLOTS:
    void init()
    {
        // Since any warning fails a test, a test that expects one has to announce it with
        // ignoreMessage() first.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_f = std::make_unique<ShopFixture>();
        QVERIFY(m_f->start());
    }
    void cleanup()
    {
        // The controller goes first, while the container and the clock it uses are still there.
        m_c.reset();
        m_f.reset();
    }

    // Each road from Pay to its end, with the order's answers scripted one poll at a time.
    void roads_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("answers"); // a status, or "500" for a failed poll
        QTest::addColumn<QStringList>("views");   // after each answer
        // Answers and views are paired by position, so both lists need the same length. Each row
        // ends in "paid", since the checks after the loop are about a paid order.
        QTest::newRow("khalti: pending, pending, paid")
            << u"khalti"_s << QStringList{u"pending"_s, u"pending"_s, u"paid"_s}
            << QStringList{u"waiting"_s, u"waiting"_s, u"paid"_s};
        // "failed" is no end: the view stays on waiting and the poll goes on, or the "paid" that
        // follows would be missed.
        QTest::newRow("esewa fails, still polled, then paid")
            << u"esewa"_s << QStringList{u"failed"_s, u"failed"_s, u"paid"_s}
            << QStringList{u"waiting"_s, u"waiting"_s, u"paid"_s};
        QTest::newRow("a failed poll changes nothing and the next tick asks again")
            << u"khalti"_s << QStringList{u"pending"_s, u"500"_s, u"paid"_s}
            << QStringList{u"waiting"_s, u"waiting"_s, u"paid"_s};
        // A refused receipt keeps the transfer view, so a new one can be sent for the same order.
        QTest::newRow("transfer: receipt, refused, new receipt, approved")
            << u"manual"_s
            << QStringList{u"awaiting_payment"_s, u"awaiting_review"_s, u"rejected"_s,
                           u"awaiting_review"_s, u"paid"_s}
            << QStringList{u"transfer"_s, u"transfer"_s, u"transfer"_s, u"transfer"_s, u"paid"_s};
        QTest::newRow("cancelled by the backend: still polled")
            << u"khalti"_s << QStringList{u"cancelled"_s, u"paid"_s}
            << QStringList{u"waiting"_s, u"paid"_s};
    }
    void roads()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, views);
        watchStale();
        checkout();
        // Taken after checkout(), which fetches the post itself and would otherwise add to the
        // last count.
        const QList<qsizetype> before = staleFetches();
        // Parsing gives an optional, which is read unchecked, so the table may hold only method
        // names that it knows.
        const PayMethod m = *pay_method::parse(std::optional(method));
        QVERIFY(pay(m));
        QVERIFY2(!m_c->state().error, qPrintable(m_c->state().error.value_or(QString())));
        const QString id = m_c->state().order->publicId;
        QCOMPARE(m_f->count("POST", u"/orders/"_s + id + u"/pay"_s), 1);
        // Only a transfer needs the details of where to pay, so other methods must not ask for
        // them.
        QCOMPARE(m_f->count("GET", u"/payments/manual"_s), m == PayMethod::manual ? 1 : 0);
        // The gateway's page opens at once; a transfer's receipt page only when asked.
        QCOMPARE(m_f->opened->size(), m == PayMethod::manual ? 0 : 1);
        if (m != PayMethod::manual)
            QCOMPARE(m_f->opened->first().toString(), *m_c->state().payUrl);
        // The poll starts with the payment itself, before any answer about the order has come.
        QVERIFY(m_c->isPolling());

        // One answer is scripted for each tick, so a step's view can be traced to exactly one
        // answer.
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const QString &a = answers[i];
            if (a == u"500")
                m_f->server().script("GET", kOrderPath, dev::Response::error(500, u"down"_s));
            else
                m_f->server().script(
                    "GET", kOrderPath,
                    answer(orderJson(qPrintable(id), qPrintable(a), 1500, qPrintable(method))));
            const QString shownBefore = status();
            QVERIFY(tick());
            QCOMPARE(view(), views[i]);
            // A failed poll must leave the old status: after "pending" and then "500" it still
            // reads "pending", and the view is unchanged.
            QCOMPARE(status(), a == u"500" ? shownBefore : a);
        }
        QCOMPARE(m_c->state().order->gateway, std::optional(method));
        // Nobody stopped the poll here; the "paid" answer did.
        QVERIFY(!m_c->isPolling());
        // Paid: each stale thing fetched once more, and nothing asked after.
        QVERIFY(waitUntil([this] { return m_f->backend->inFlight() == 0; }));
        const QList<qsizetype> after = staleFetches();
        // Exactly one more fetch each: counts of 1, 1, 1 and 2, for example, have to become 2, 2,
        // 2 and 3. A provider that was forgotten stays at its old count, and one refreshed twice
        // goes over.
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(after[i], before[i] + 1);
        const qsizetype asked = allPolls();
        m_f->backend->clock.advance(10s);
        QCOMPARE(allPolls(), asked);
        QCOMPARE(m_f->opened->size(), m == PayMethod::manual ? 0 : 1);
    }

    void freeOrderIsPaidAtOnce()
    {
        // The answer to creating the order already says "paid", so the second step, the pay
        // request, must be left out, and with it the payment page and the poll.
        m_f->server().script("POST", u"/orders"_s, answer(orderJson("ORD-9", "paid", 0)));
        checkout();
        QVERIFY(succeeds(m_c->pay()));
        QCOMPARE(view(), u"paid"_s);
        QCOMPARE(m_f->count("POST", u"/orders/ORD-9/pay"_s), 0);
        QVERIFY(!m_c->isPolling());
        m_f->backend->clock.advance(10s);
        QCOMPARE(allPolls(), 0);
        QVERIFY(m_f->opened->isEmpty());
    }

    void topUpStartsAtTheMinimumAndSendsNoPlan()
    {
        checkout(7, std::nullopt, CreditKind::interview);
        // Post 7 sells interviews from 2 at 450 each.
        QCOMPARE(m_c->state().quantity(CreditKind::interview), 2);
        // 2 x 450 = 900, with no plan to add to it.
        QCOMPARE(orderTotal(*m_c->post(), std::nullopt, m_c->state()), 900);
        QVERIFY(succeeds(m_c->pay()));
        const QList<dev::Request> created = m_f->server().log("POST", u"/orders"_s);
        QCOMPARE(created.size(), 1);
        // The whole body is compared, so this also shows that no key for a plan is sent and that
        // credits not bought go out as 0.
        QCOMPARE(created.first().body,
                 QByteArray(R"({"post_id":7,"practical":0,"discussion":0,"interview":2})"));
        // eSewa is the post's first gateway.
        QCOMPARE(m_c->state().paidWith, std::optional(PayMethod::esewa));
    }

    void firstGatewayUnknownMeansNoPreset()
    {
        // Built by hand instead of by checkout(), because the gateways have to be changed before
        // the controller sees the post.
        m_c = std::make_unique<CheckoutController>(CheckoutController::depsFrom(m_f->c()), 12, 31,
                                                   std::nullopt);
        CatalogPostDetail post = m_f->post(12);
        // Only the first entry counts for the preset. Khalti is known but stands second, and it is
        // not taken in place of the first.
        post.gateways = {u"paypal"_s, u"khalti"_s};
        m_c->setPost(post);
        QCOMPARE(m_c->state().method, std::nullopt);
        // Paying with no method chosen ends without an exception and without a request, so no
        // order is left behind.
        QVERIFY(succeeds(m_c->pay()));
        QCOMPARE(m_f->count("POST", u"/orders"_s), 0);
        m_c->choose(PayMethod::khalti);
        QVERIFY(succeeds(m_c->pay()));
        QCOMPARE(m_f->count("POST", u"/orders"_s), 1);
        // A later post (the reload after paying) presets nothing again.
        post.gateways = {u"esewa"_s};
        // The choice made stands, even though this post no longer lists Khalti.
        m_c->setPost(post);
        QCOMPARE(m_c->state().method, std::optional(PayMethod::khalti));
    }

    // payOrder refused: the message shows, the order is cancelled, the next Pay makes another.
    void refusedPaymentCancelsItsOrder()
    {
        checkout();
        // Only the pay step is refused; the order before it is really made in the store, which is
        // why there is something to cancel.
        m_f->server().script(
            "POST", u"/orders/{publicId}/pay"_s,
            dev::Response::json(409,
                                {{"detail", {{"message", "Khalti is resting"}, {"code", "x"}}}}));
        QVERIFY(pay(PayMethod::khalti));
        QCOMPARE(m_c->state().error, std::optional(u"Khalti is resting"_s));
        QCOMPARE(view(), u"form"_s);
        QVERIFY(!m_c->state().busy);
        // Read from the store, as the controller is back on its form by now.
        const QString first = m_f->lastOrder()->publicId;
        // Polled, because the cancel may still be under way when pay() has ended.
        QTRY_COMPARE(m_f->lastOrder()->status, u"cancelled"_s);
        // The method chosen before is still set, and the scripted refusal is used up, so this
        // payment is answered by the store.
        QVERIFY(succeeds(m_c->pay()));
        QCOMPARE(m_f->count("POST", u"/orders"_s), 2);
        QVERIFY(m_c->state().order->publicId != first);
        QVERIFY(!m_c->state().error);
    }

    void tryAgain()
    {
        checkout();
        QVERIFY(pay(PayMethod::esewa));
        const QString id = m_c->state().order->publicId;
        // This changes only what the controller is told. The order in the store is set to "failed"
        // separately below, since the new payment is answered from there.
        m_f->server().script("GET", kOrderPath, answer(orderJson(qPrintable(id), "failed")));
        QVERIFY(tick());
        // The real order failed at the gateway.
        m_f->lastOrder()->status = u"failed"_s;
        // A double press starts one payment.
        auto first = start(m_c->tryAgain());
        // Started before the first one has had an answer, so it has to see that a retry is running
        // and end without a request.
        auto second = start(m_c->tryAgain());
        QTRY_VERIFY(first->done && second->done);
        // One for the first payment and one for the retry; a second retry would make it 3. The
        // opened pages add up the same way.
        QCOMPARE(m_f->count("POST", u"/orders/"_s + id + u"/pay"_s), 2);
        QCOMPARE(m_f->opened->size(), 2);
        QCOMPARE(status(), u"pending"_s);
        QVERIFY(m_c->isPolling());

        // Its failure shows in the waiting view, which stays.
        m_f->lastOrder()->status = u"failed"_s;
        m_f->server().script("GET", kOrderPath, answer(orderJson(qPrintable(id), "failed")));
        QVERIFY(tick());
        // The retry itself is refused this time. Its message is shown, the waiting view stays, and
        // `retrying` is cleared again, so another press can start a new try.
        m_f->server().script("POST", u"/orders/{publicId}/pay"_s,
                             dev::Response::error(503, u"busy"_s));
        QVERIFY(succeeds(m_c->tryAgain()));
        QVERIFY(m_c->state().error.has_value());
        QCOMPARE(view(), u"waiting"_s);
        QVERIFY(!m_c->state().retrying);
    }

    // Back and "Pay another way": what is cancelled, and whether the page may close.
    void givingUp_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("back"); // false: "Pay another way"
        QTest::addColumn<bool>("cancelSent");
        QTest::newRow("back while a gateway payment waits") << u"pending"_s << true << true;
        QTest::newRow("back after a failed payment") << u"failed"_s << true << true;
        // What stays open here is the order: leave() still answers true, so the page may close,
        // but no cancel is sent while the receipt is with the desk.
        QTest::newRow("back while a receipt is reviewed: stays open")
            << u"awaiting_review"_s << true << false;
        QTest::newRow("back on a cancelled order") << u"cancelled"_s << true << false;
        QTest::newRow("back on a refused receipt") << u"rejected"_s << true << false;
        // The same status as in the back case above, but choosing another way does cancel the
        // order.
        QTest::newRow("another way while a receipt is reviewed")
            << u"awaiting_review"_s << false << true;
        QTest::newRow("another way on a cancelled order") << u"cancelled"_s << false << false;
    }
    void givingUp()
    {
        QFETCH(QString, status);
        QFETCH(bool, back);
        QFETCH(bool, cancelSent);
        checkout();
        // A review or a refused receipt belongs to a transfer, so those two statuses are reached
        // through the manual method.
        QVERIFY(pay(status == u"awaiting_review" || status == u"rejected" ? PayMethod::manual
                                                                          : PayMethod::khalti));
        const QString id = m_c->state().order->publicId;
        m_f->server().script("GET", kOrderPath,
                             answer(orderJson(qPrintable(id), qPrintable(status))));
        // The controller has to learn the status from a poll first, because giving up decides by
        // the status it knows.
        QVERIFY(tick());
        QCOMPARE(this->status(), status);
        if (back) {
            QVERIFY(finish(m_c->leave()));
        } else {
            QVERIFY(succeeds(m_c->anotherWay()));
            QCOMPARE(view(), u"form"_s);
            // Both belong to the payment given up, and the next one must not start with them.
            QVERIFY(!m_c->state().payUrl && !m_c->state().paidWith);
        }
        QCOMPARE(m_f->count("POST", u"/orders/"_s + id + u"/cancel"_s), cancelSent ? 1 : 0);
        // Giving up stops the poll; leaving without it lets the closing page stop it.
        QCOMPARE(m_c->isPolling(), back && !cancelSent);
    }

    // A poll answer that comes after the screen moved on is dropped.
    void lateAnswers_data()
    {
        QTest::addColumn<QString>("move"); // what happens while the answer is held
        QTest::addColumn<QString>("late"); // the held answer's status
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("status"); // shown at the end; "" for no order
        QTest::newRow("another way: the form stays")
            << u"another"_s << u"pending"_s << u"form"_s << QString();
        // Here the answer to the cancel says "paid", so "Pay another way" ends on the paid view
        // and not on the form.
        QTest::newRow("found paid by the cancel: paid stays")
            << u"cancel-paid"_s << u"pending"_s << u"paid"_s << u"paid"_s;
        QTest::newRow("try again: the old failure does not cover the new payment")
            << u"retry"_s << u"failed"_s << u"waiting"_s << u"pending"_s;
    }
    void lateAnswers()
    {
        QFETCH(QString, move);
        QFETCH(QString, late);
        QFETCH(QString, view);
        QFETCH(QString, status);
        watchStale();
        checkout();
        QVERIFY(pay(PayMethod::khalti));
        const QString id = m_c->state().order->publicId;
        m_f->server().script("GET", kOrderPath,
                             held(orderJson(qPrintable(id), qPrintable(late)), u"late"_s));
        // The clock is moved directly and not by tick(), which would wait for an answer that is
        // being held.
        m_f->backend->clock.advance(CheckoutController::kPollInterval);
        QTRY_COMPARE(m_f->server().heldCount(u"late"_s), 1);
        // One poll at a time: the next ticks ask nothing while it is held.
        m_f->backend->clock.advance(CheckoutController::kPollInterval * 2);
        QCOMPARE(allPolls(), 1);

        if (move == u"another") {
            QVERIFY(succeeds(m_c->anotherWay()));
        } else if (move == u"cancel-paid") {
            // The cancel is answered with a paid order, as when the money arrived just before it.
            m_f->server().script("POST", u"/orders/{publicId}/cancel"_s,
                                 answer(orderJson(qPrintable(id), "paid", 1500, "khalti")));
            QVERIFY(succeeds(m_c->anotherWay()));
        } else {
            QVERIFY(succeeds(m_c->tryAgain()));
        }
        // The fetched column `view` hides the method of the same name, hence `this->` here and
        // below.
        const QString shown = this->view();
        QCOMPARE(shown, view);
        // Only the held poll still out.
        QVERIFY(waitUntil([this] { return m_f->backend->inFlight() == 1; }));
        const QList<qsizetype> stale = staleFetches();
        // Only now does the old answer reach the controller, after the screen has moved on.
        m_f->server().release(u"late"_s);
        QVERIFY(waitUntil([this] { return m_f->backend->inFlight() == 0; }));
        QCOMPARE(this->view(), view);
        // For "another way" there is no order left, and status() then gives the empty string of
        // the table.
        QCOMPARE(this->status(), status);
        if (move == u"cancel-paid") {
            // Paid once: nothing made stale a second time.
            QCOMPARE(staleFetches(), stale);
        }
    }

    // "Check now" while a poll is held asks afresh and shows that answer; the held one, when it
    // comes, is dropped, and the poll goes on without waiting for it.
    void checkNowSupersedesAHeldPoll_data()
    {
        QTest::addColumn<QString>("late");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("view");
        QTest::newRow("found paid now") << u"pending"_s << u"paid"_s << u"paid"_s;
        QTest::newRow("a late paid does not undo the fresh answer")
            << u"paid"_s << u"pending"_s << u"waiting"_s;
        QTest::newRow("a late failure does not cover the fresh answer")
            << u"failed"_s << u"pending"_s << u"waiting"_s;
    }
    void checkNowSupersedesAHeldPoll()
    {
        QFETCH(QString, late);
        QFETCH(QString, fresh);
        QFETCH(QString, view);
        checkout();
        QVERIFY(pay(PayMethod::khalti));
        const QString id = m_c->state().order->publicId;
        // The two scripts are used in turn: the tick takes the held answer and check() the fresh
        // one.
        m_f->server().script("GET", kOrderPath,
                             held(orderJson(qPrintable(id), qPrintable(late)), u"stall"_s));
        m_f->server().script("GET", kOrderPath,
                             answer(orderJson(qPrintable(id), qPrintable(fresh))));
        m_f->backend->clock.advance(CheckoutController::kPollInterval);
        QTRY_COMPARE(m_f->server().heldCount(u"stall"_s), 1);

        QVERIFY(succeeds(m_c->check()));
        // One held poll and one from check(): the fresh question did not wait for the old one.
        QCOMPARE(allPolls(), 2);
        QCOMPARE(this->view(), view);
        QCOMPARE(this->status(), fresh);
        QCOMPARE(m_f->server().heldCount(u"stall"_s), 1);
        // Left out for "paid", where the poll has ended and a further tick would ask nothing.
        if (view == u"waiting") {
            // The held request no longer holds the poll back.
            m_f->backend->clock.advance(CheckoutController::kPollInterval);
            // The third request is the next tick's. It has no script, so the store answers that
            // the order is still pending, and the one request left in flight is the held one.
            QVERIFY(waitUntil([this] { return allPolls() == 3 && m_f->backend->inFlight() == 1; }));
        }
        m_f->server().release(u"stall"_s);
        QVERIFY(waitUntil([this] { return m_f->backend->inFlight() == 0; }));
        // The late answer has arrived by now and must have changed neither the view nor the
        // status.
        QCOMPARE(this->view(), view);
        QCOMPARE(this->status(), fresh);
    }

    // A paid order never goes back to waiting, and a second "paid" changes nothing.
    void paidStaysPaid()
    {
        watchStale();
        checkout();
        QVERIFY(pay(PayMethod::khalti));
        const QString id = m_c->state().order->publicId;
        m_f->server().script("GET", kOrderPath, answer(orderJson(qPrintable(id), "paid")));
        QVERIFY(succeeds(m_c->check()));
        QCOMPARE(view(), u"paid"_s);
        // The refetches set off by "paid" have to be finished before they are counted, or they
        // would look like a second round.
        QVERIFY(waitUntil([this] { return m_f->backend->inFlight() == 0; }));
        const QList<qsizetype> stale = staleFetches();
        m_f->server().script("GET", kOrderPath, answer(orderJson(qPrintable(id), "pending")));
        // The test leaves open whether a paid order is asked for at all; what counts is that a
        // "pending" answer has no effect.
        QVERIFY(succeeds(m_c->check()));
        m_f->backend->clock.advance(10s);
        QCOMPARE(view(), u"paid"_s);
        QCOMPARE(staleFetches(), stale);
    }

    // The cancel fails: the order is asked for once, and its status decides.
    void cancelRefused_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("view");
        QTest::newRow("paid meanwhile") << u"paid"_s << u"paid"_s;
        QTest::newRow("still pending") << u"pending"_s << u"form"_s;
    }
    void cancelRefused()
    {
        QFETCH(QString, status);
        QFETCH(QString, view);
        checkout();
        QVERIFY(pay(PayMethod::khalti));
        const QString id = m_c->state().order->publicId;
        // With the cancel refused, the controller cannot know how the order stands and has to ask
        // for it.
        m_f->server().script("POST", u"/orders/{publicId}/cancel"_s,
                             dev::Response::error(409, u"no"_s));
        m_f->server().script("GET", kOrderPath,
                             answer(orderJson(qPrintable(id), qPrintable(status))));
        const bool leave = finish(m_c->leave());
        QCOMPARE(this->view(), view);
        // The clock was not moved, so this one request is the question after the refused cancel
        // and not a tick of the poll.
        QCOMPARE(allPolls(), 1);
        // Back that finds the order paid keeps the page for the paid card.
        QCOMPARE(leave, view == u"form");
    }

    // What the backend gives as the page address reaches the browser only when it is safe.
    void pageAddresses_data()
    {
        QTest::addColumn<QString>("payUrl");
        QTest::addColumn<bool>("opened");
        QTest::newRow("gateway over https") << u"https://pay.example.test/k/ORD-1"_s << true;
        QTest::newRow("a local file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        // The scheme alone would pass; the name in front of the host is what gets this one
        // refused.
        QTest::newRow("user info") << u"https://a@pay.example.test/"_s << false;
        QTest::newRow("http off the backend") << u"http://pay.example.test/k"_s << false;
    }
    void pageAddresses()
    {
        QFETCH(QString, payUrl);
        QFETCH(bool, opened);
        // Announced before pay(), or the fixture's rule that warnings fail would end the test. A
        // message that is announced and never comes fails it too, so this also proves that the
        // refusal is logged.
        if (!opened)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"address was refused"_s));
        checkout();
        // The whole answer is scripted so that the table can choose the page address; the order
        // inside it is an ordinary pending one.
        m_f->server().script("POST", u"/orders/{publicId}/pay"_s,
                             answer({{"gateway", "khalti"},
                                     {"pay_url", payUrl.toStdString()},
                                     {"order", orderJson("ORD-1001", "pending", 1500, "khalti")}}));
        // A refused address does not fail the payment: the order exists, so the view waits for it
        // and only the page stays shut.
        QVERIFY(pay(PayMethod::khalti));
        QCOMPARE(view(), u"waiting"_s);
        QCOMPARE(m_f->opened->size(), opened ? 1 : 0);
        QCOMPARE(m_c->state().openProblem.has_value(), !opened);
        if (!opened)
            QCOMPARE(*m_c->state().openProblem, CheckoutController::kOpenProblem);
        // Asking again gives the same answer; the view stays usable and polls on.
        if (!opened)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"address was refused"_s));
        // Nothing is remembered from the first time: a good address is opened again, making 2, and
        // a bad one is refused again with a warning of its own.
        m_c->openPayPage();
        QCOMPARE(m_f->opened->size(), opened ? 2 : 0);
        QVERIFY(m_c->isPolling());
    }

    void disposedStopsEverything()
    {
        checkout();
        QVERIFY(pay(PayMethod::khalti));
        QVERIFY(m_c->isPolling());
        int changes = 0;
        // Connected before dispose(), so a change signalled by dispose() itself would be counted
        // as well.
        connect(m_c.get(), &CheckoutController::changed, this, [&changes] { ++changes; });
        m_c->dispose();
        QVERIFY(!m_c->isPolling());
        m_f->backend->clock.advance(10s);
        QCOMPARE(allPolls(), 0);
        QCOMPARE(changes, 0);
        // Disposing only stops the controller. The order is not cancelled, and the state can still
        // be read afterwards.
        QCOMPARE(m_f->count("POST", u"/orders/"_s + m_c->state().order->publicId + u"/cancel"_s),
                 0);
    }

    void startPractisingActivatesThePost()
    {
        checkout(7, 41);
        // Writes two things to the container: the active post and the shell's section, so the
        // dashboard opens on the post just bought.
        m_c->startPractising();
        QCOMPARE(m_f->c().read(activePostIdProvider), std::optional<qint64>(7));
        QCOMPARE(m_f->c().read(shellProvider).section, Section::dashboard);
    }
};

// As the Q_OBJECT class is defined in this source file, its moc output has to be included below.
QTEST_MAIN(TestCheckoutController)
#include "test_checkout_controller.moc"
