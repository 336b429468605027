// The whole checkout page against the development backend and its payment pages: each payment
// road from the form to the paid card or the review, leaving, a reload of the post and a failed
// load.
#include "fake_xdg_open.h"
#include "idle.h"
#include "shop_fixture.h"

#include "features/shell/shell_state.h"
#include "features/shop/checkout_controller.h"
#include "features/shop/checkout_qr_image.h"
#include "features/shop/checkout_screen.h"

#include <QAbstractButton>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

class TestCheckoutScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_f;
    QPointer<CheckoutScreen> m_screen;

    CheckoutScreen *open(qint64 postId, std::optional<qint64> planId,
                         std::optional<CreditKind> topup = std::nullopt)
    {
        m_screen = new CheckoutScreen(m_f->nav, postId, planId, topup);
        (void)m_f->nav->push(m_screen);
        return m_screen;
    }
    QWidget *root() { return m_f->window.get(); }
    [[nodiscard]] bool see(const QString &key) { return waitForVisible(key, 8000, root()); }
    // One turn of the order poll, answered.
    [[nodiscard]] bool poll()
    {
        m_f->backend->clock.advance(CheckoutController::kPollInterval);
        return waitUntil([this] { return m_f->backend->inFlight() == 0; });
    }
    void shot(const QString &name)
    {
        // Past the page's fade-in, so the picture shows the page as it stays.
        QVERIFY(waitUntil([this] { return !m_f->nav->isAnimating(); }));
        (void)waitUntilLaidOut(root());
        QVERIFY(!saveScreenshot(root(), name).isEmpty());
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_f = std::make_unique<ShopFixture>();
        QVERIFY(m_f->start());
    }
    void cleanup() { m_f.reset(); }

    // Khalti: the page opens in the browser, the candidate pays there, the poll finds it.
    void gatewayRoadToPractising()
    {
        // Something watches the post, as the post page below the checkout does.
        m_f->c().watch(catalogPostProvider(15), m_f->window.get(), [](const auto &) {});
        open(15, std::nullopt, CreditKind::practical);
        QVERIFY(see(u"checkout-form"_s));
        QCOMPARE(textOf(u"checkout-post"_s, root()), u"Kharidar"_s);
        // Kharidar is not held: credits alone need a plan first.
        QVERIFY(see(u"checkout-topups-need-plan"_s));
        m_f->nav->pop();
        QTRY_VERIFY(!m_screen);

        open(12, 31);
        QVERIFY(see(u"checkout-form"_s));
        QCOMPARE(textOf(u"checkout-post"_s, root()), u"Computer Operator"_s);
        QCOMPARE(textOf(u"line-plan-label"_s, root()), u"Starter"_s);
        QCOMPARE(textOf(u"checkout-pay"_s, root()), u"Pay NPR 1,500"_s);
        QVERIFY(findVisibleAs<QAbstractButton>(u"pay-method-esewa"_s, root())->isChecked());
        shot(u"checkout-form"_s);
        QVERIFY(click(u"pay-method-khalti"_s, root()));
        QVERIFY(click(u"checkout-pay"_s, root()));
        QVERIFY(see(u"checkout-waiting"_s));
        QCOMPARE(textOf(u"checkout-waiting-title"_s, root()), u"Waiting for your payment"_s);
        QCOMPARE(m_f->opened->size(), 1);
        shot(u"checkout-waiting"_s);

        // The browser: the gateway's page with Pay and Cancel; Pay completes it.
        const QUrl page = m_f->opened->first();
        const QString html = m_f->open(page);
        QVERIFY(html.contains(u"Computer Operator: Starter plan"_s));
        QVERIFY(html.contains(u"NPR 1,500"_s));
        QVERIFY(!ShopFixture::formAction(html, u"cancel"_s).isEmpty());
        QCOMPARE(m_f->lastOrder()->status, u"pending"_s); // looking at it pays nothing
        const auto [status, done] = m_f->submit(page, u"pay"_s);
        QCOMPARE(status, 200);
        QVERIFY(done.contains(u"Payment received"_s));

        QVERIFY(poll());
        QVERIFY(see(u"checkout-paid"_s));
        QCOMPARE(textOf(u"checkout-paid-amount"_s, root()), u"NPR 1,500 · Khalti"_s);
        QVERIFY(!findVisible(u"checkout-back"_s, root()));
        shot(u"checkout-paid"_s);
        QVERIFY(click(u"checkout-done"_s, root()));
        QCOMPARE(m_f->c().read(activePostIdProvider), std::optional<qint64>(12));
        QCOMPARE(m_f->c().read(shellProvider).section, Section::dashboard);
        QTRY_COMPARE(m_f->nav->depth(), 1);
    }

    // eSewa given up on its page: the failure, "Try again", a new page, paid.
    void gatewayCancelledThenTriedAgain()
    {
        open(12, 32);
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(u"checkout-pay"_s, root()));
        QVERIFY(see(u"checkout-waiting"_s));
        const QPointer<QWidget> waiting = findVisible(u"checkout-waiting"_s, root());
        const auto [cancelStatus, cancelled] = m_f->submit(m_f->opened->first(), u"cancel"_s);
        QCOMPARE(cancelStatus, 200);
        QVERIFY(poll());
        QTRY_COMPARE(textOf(u"checkout-waiting-title"_s, root()),
                     u"The payment was not completed"_s);
        QCOMPARE(textOf(u"checkout-waiting-text"_s, root()),
                 u"Nothing was charged. You can try again or pay another way."_s);
        // The same view, its texts changed in place.
        QCOMPARE(findVisible(u"checkout-waiting"_s, root()), waiting.data());
        shot(u"checkout-failed"_s);
        QVERIFY(click(u"checkout-reopen"_s, root()));
        QTRY_COMPARE(m_f->opened->size(), 2);
        QTRY_COMPARE(textOf(u"checkout-waiting-title"_s, root()), u"Waiting for your payment"_s);
        const auto [payStatus, paidPage] = m_f->submit(m_f->opened->last(), u"pay"_s);
        QCOMPARE(payStatus, 200);
        QVERIFY(click(u"checkout-check"_s, root()));
        QVERIFY(see(u"checkout-paid"_s));
        QCOMPARE(textOf(u"checkout-paid-amount"_s, root()), u"NPR 3,500 · eSewa"_s);
    }

    // A transfer: the instructions with their codes, the receipt page, review and approval.
    void transferRoadToApproval()
    {
        // Opened for a top-up of a post not held: the credits are in the order, no steppers.
        open(7, std::nullopt, CreditKind::interview);
        QVERIFY(see(u"checkout-form"_s));
        QCOMPARE(textOf(u"line-interview-label"_s, root()), u"2 mock interviews"_s);
        QVERIFY(findVisible(u"checkout-topups-need-plan"_s, root()));
        QVERIFY(!findVisible(u"stepper-plus-interview"_s, root()));
        m_f->nav->pop();
        QTRY_VERIFY(!m_screen);

        open(7, 41);
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(u"pay-method-manual"_s, root()));
        QVERIFY(click(u"checkout-pay"_s, root()));
        QVERIFY(see(u"checkout-transfer"_s));
        QVERIFY(m_f->opened->isEmpty());
        QCOMPARE(textOf(u"transfer-title"_s, root()), u"Pay NPR 1,000 by transfer"_s);
        QTRY_VERIFY(findVisibleAs<QrImage>(u"transfer-qr-Wallet"_s, root())->isLoaded());
        QTRY_VERIFY(findVisibleAs<QrImage>(u"transfer-qr-Bank transfer"_s, root())->isLoaded());
        shot(u"checkout-transfer"_s);

        QVERIFY(click(u"transfer-send"_s, root()));
        QCOMPARE(m_f->opened->size(), 1);
        const QUrl receiptPage = m_f->opened->first();
        // No file chosen: the page asks for one and nothing changes.
        const auto [emptyStatus, asked] = m_f->submit(receiptPage, u"receipt"_s);
        QCOMPARE(emptyStatus, 422);
        QCOMPARE(m_f->lastOrder()->status, u"awaiting_payment"_s);
        const auto [status, sent] = m_f->submit(receiptPage, u"receipt"_s, "JPEG bytes");
        QCOMPARE(status, 200);
        QVERIFY(poll());
        QVERIFY(see(u"transfer-waiting"_s));
        QCOMPARE(textOf(u"transfer-send"_s, root()), u"Send another receipt"_s);
        shot(u"checkout-transfer-review"_s);

        const QString id = m_f->lastOrder()->publicId;
        QCOMPARE(m_f->review(id, false, R"({"note":"Blurry photo"})"), 200);
        QVERIFY(poll());
        QVERIFY(see(u"transfer-rejected"_s));
        QCOMPARE(textOf(u"transfer-rejected"_s, root()),
                 u"Your receipt was not accepted: Blurry photo Send a new one."_s);
        QCOMPARE(m_f->submit(receiptPage, u"receipt"_s, "a sharper photo").first, 200);
        QVERIFY(poll());
        QVERIFY(see(u"transfer-waiting"_s));
        QCOMPARE(m_f->review(id, true), 200);
        QVERIFY(poll());
        QVERIFY(see(u"checkout-paid"_s));
        QCOMPARE(textOf(u"checkout-paid-amount"_s, root()),
                 u"NPR 1,000 · Bank or wallet transfer"_s);
        // The decision also waits among the payment notices.
        const QList<PaymentNotice> notices = finish(m_f->backend->api().paymentNotices());
        QVERIFY(std::any_of(notices.begin(), notices.end(), [&id](const PaymentNotice &n) {
            return n.publicId == id && n.status == u"paid";
        }));
    }

    // Back cancels a waiting gateway payment before the page closes; a reviewed receipt stays.
    void backLeaves_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<QString>("orderStatus");
        QTest::newRow("gateway payment waiting: cancelled") << false << u"cancelled"_s;
        QTest::newRow("receipt under review: kept") << true << u"awaiting_review"_s;
    }
    void backLeaves()
    {
        QFETCH(bool, transfer);
        QFETCH(QString, orderStatus);
        open(12, 31);
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(transfer ? u"pay-method-manual"_s : u"pay-method-khalti"_s, root()));
        QVERIFY(click(u"checkout-pay"_s, root()));
        QVERIFY(see(transfer ? u"checkout-transfer"_s : u"checkout-waiting"_s));
        if (transfer) {
            QVERIFY(click(u"transfer-send"_s, root()));
            QCOMPARE(m_f->submit(m_f->opened->last(), u"receipt"_s, "photo").first, 200);
            QVERIFY(poll());
            QVERIFY(see(u"transfer-waiting"_s));
        }
        QVERIFY(click(u"checkout-back"_s, root()));
        QTRY_VERIFY(!m_screen);
        QCOMPARE(m_f->lastOrder()->status, orderStatus);
        QCOMPARE(m_f->nav->depth(), 1);
    }

    // While Pay is under way neither Pay nor Back can be pressed; the methods stay active.
    void payInProgressHoldsBack()
    {
        open(12, 31);
        QVERIFY(see(u"checkout-form"_s));
        dev::Response created = dev::Response::json(orderJson("ORD-77", "pending"));
        created.holdTag = u"create"_s;
        m_f->server().script("POST", u"/orders"_s, created);
        QVERIFY(click(u"checkout-pay"_s, root()));
        QTRY_COMPARE(m_f->server().heldCount(u"create"_s), 1);
        QVERIFY(!findVisible(u"checkout-back"_s, root())->isEnabled());
        QVERIFY(!findVisible(u"checkout-pay"_s, root())->isEnabled());
        QVERIFY(findVisible(u"pay-method-khalti"_s, root())->isEnabled());
        QVERIFY(!click(u"checkout-pay"_s, root()));
        m_f->server().script("POST", u"/orders/{publicId}/pay"_s,
                             dev::Response::error(409, u"This order can no longer be paid"_s));
        m_f->server().release(u"create"_s);
        QTRY_VERIFY(findVisible(u"checkout-error"_s, root()));
        QCOMPARE(textOf(u"checkout-error"_s, root()), u"This order can no longer be paid"_s);
        QVERIFY(findVisible(u"checkout-back"_s, root())->isEnabled());
        QCOMPARE(m_f->count("POST", u"/orders"_s), 1);
    }

    void anotherWayReturnsToTheForm()
    {
        open(12, 31);
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(u"pay-method-khalti"_s, root()));
        QVERIFY(click(u"checkout-pay"_s, root()));
        QVERIFY(see(u"checkout-waiting"_s));
        QVERIFY(click(u"checkout-another"_s, root()));
        QVERIFY(see(u"checkout-form"_s));
        QCOMPARE(m_f->lastOrder()->status, u"cancelled"_s);
        // The choice is kept.
        QVERIFY(findVisibleAs<QAbstractButton>(u"pay-method-khalti"_s, root())->isChecked());
    }

    // The desktop's own opener, whose xdg-open finds no browser (it exits 4): the page says so
    // and gives the address to open by hand; once a browser answers, opening again clears it.
    // A transfer's receipt page is told the same way.
    void pagesThatDoNotOpenAreTold()
    {
        m_f.reset();
        m_f = std::make_unique<ShopFixture>(true);
        QVERIFY(m_f->start());
        auto fake = std::make_unique<FakeXdgOpen>(4);
        open(12, 31);
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(u"pay-method-khalti"_s, root()));
        QVERIFY(click(u"checkout-pay"_s, root()));
        QVERIFY(see(u"checkout-waiting"_s));
        QVERIFY(see(u"checkout-problem"_s));
        QCOMPARE(textOf(u"checkout-problem"_s, root()), CheckoutController::kOpenProblem);
        // No browser holds the page, so the waiting text sends the candidate to none.
        QCOMPARE(textOf(u"checkout-waiting-text"_s, root()),
                 u"This page updates by itself as soon as your payment (Khalti) comes through."_s);
        QCOMPARE(fake->runs().size(), 1);
        const QUrl page(fake->runs().first().mid(u"xdg-open "_s.size()));
        QCOMPARE(page.host(), QUrl(m_f->server().url()).host());
        QCOMPARE(textOf(u"checkout-open-address"_s, root()),
                 u"You can also open this address in your browser: "_s + page.toString());
        shot(u"checkout-not-opened"_s);

        fake.reset();
        fake = std::make_unique<FakeXdgOpen>(0);
        QVERIFY(click(u"checkout-reopen"_s, root()));
        QTRY_VERIFY(!findVisible(u"checkout-problem"_s, root()));
        QVERIFY(!findVisible(u"checkout-open-address"_s, root()));
        QVERIFY(textOf(u"checkout-waiting-text"_s, root())
                    .startsWith(u"Finish the payment in your browser (Khalti). "_s));
        QCOMPARE(fake->runs().size(), 1);

        fake.reset();
        fake = std::make_unique<FakeXdgOpen>(4);
        QVERIFY(click(u"checkout-another"_s, root()));
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(u"pay-method-manual"_s, root()));
        QVERIFY(click(u"checkout-pay"_s, root()));
        QVERIFY(see(u"checkout-transfer"_s));
        QVERIFY(!findVisible(u"checkout-problem"_s, root()));
        QVERIFY(click(u"transfer-send"_s, root()));
        QVERIFY(see(u"checkout-problem"_s));
        QCOMPARE(textOf(u"checkout-problem"_s, root()), CheckoutController::kReceiptOpenProblem);
        QVERIFY(textOf(u"checkout-open-address"_s, root())
                    .endsWith(QUrl(fake->runs().last().mid(u"xdg-open "_s.size())).toString()));
    }

    // A reload that brings the same post leaves the form as the candidate has it, the focus
    // included; a changed post makes the form again, with what was chosen.
    void reloadRemakesTheFormOnlyForAChangedPost()
    {
        // Post 12 is held: credits alone, with steppers.
        open(12, std::nullopt, CreditKind::practical);
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(u"stepper-plus-practical"_s, root()));
        QVERIFY(click(u"pay-method-khalti"_s, root()));
        QCOMPARE(textOf(u"line-practical-label"_s, root()), u"2 practical sets"_s);
        const QPointer<QWidget> form = findVisible(u"checkout-form"_s, root());
        const QPointer<QWidget> khalti = findVisible(u"pay-method-khalti"_s, root());
        m_f->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_f->window.get()));
        khalti->setFocus(Qt::TabFocusReason);
        QVERIFY(khalti->hasFocus());
        const auto reload = [this] {
            const qsizetype asked = m_f->count("GET", u"/catalog/posts/12"_s);
            m_f->c().invalidate(catalogPostProvider(12));
            return waitUntil([this, asked] {
                return m_f->count("GET", u"/catalog/posts/12"_s) > asked &&
                       !m_f->c().read(catalogPostProvider(12)).isLoading();
            });
        };

        QVERIFY(reload());
        QVERIFY(runUntilIdle());
        QCOMPARE(findVisible(u"checkout-form"_s, root()), form.data());
        QVERIFY(khalti->hasFocus());
        QCOMPARE(textOf(u"line-practical-label"_s, root()), u"2 practical sets"_s);

        // A practical set costs more now: the new form shows the new price of the same choice.
        for (Json &post : m_f->backend->store.catalog.posts) {
            if (post.at("id") == 12)
                post["topups"][0]["price_npr"] = 250;
        }
        QCOMPARE(textOf(u"line-practical-amount"_s, root()), u"NPR 400"_s);
        QVERIFY(reload());
        QTRY_VERIFY(!form);
        QVERIFY(see(u"checkout-form"_s));
        QCOMPARE(textOf(u"line-practical-amount"_s, root()), u"NPR 500"_s);
        QCOMPARE(textOf(u"line-practical-label"_s, root()), u"2 practical sets"_s);
        QVERIFY(findVisibleAs<QAbstractButton>(u"pay-method-khalti"_s, root())->isChecked());
    }

    // A post that does not load: its text, Back and Retry; Retry shows the form.
    void loadFailure()
    {
        m_f->server().script(
            "GET", u"/catalog/posts/{id}"_s,
            dev::Response::json(404, {{"detail", {{"message", "Post not found"}, {"code", "x"}}}}));
        open(12, 31);
        QVERIFY(see(u"checkout-load-error"_s));
        QCOMPARE(textOf(u"checkout-load-error"_s, root()), u"Post not found"_s);
        QVERIFY(findVisible(u"checkout-back"_s, root()));
        shot(u"checkout-load-error"_s);
        QVERIFY(click(u"checkout-retry"_s, root()));
        QVERIFY(see(u"checkout-form"_s));
        QVERIFY(click(u"checkout-back"_s, root()));
        QTRY_VERIFY(!m_screen);
    }
};

QTEST_MAIN(TestCheckoutScreen)
#include "test_checkout_screen.moc"
