// Buying the whole way in the program's root view against the development backend: a guest
// finds a post on the explore page, opens it, chooses a plan, signs in on the way, pays on the
// gateway's page (the address the program opens, loaded and paid in headless Chromium) and lands
// on the dashboard with the bought credits. Then a transfer: the receipt page in the browser, the
// desk's approval through the admin route and the payment notice on the dashboard. Screenshots
// of each stage and of the pages are kept.
#include "app/auth_gate.h"
#include "app_fixture.h"
#include "data/providers.h"
#include "devices.h"
#include "fake_url_opener.h"
#include "features/auth/sign_in_dialog.h"
#include "features/shell/shell_state.h"
#include "features/shop/checkout_controller.h"
#include "features/shop/checkout_screen.h"
#include "headless_browser.h"
#include "kit/navigation/navigator.h"
#include "ui_kit.h"

#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

// The transfer desk: approves a receipt through the admin route, with an admin's own session.
class Desk {
public:
    [[nodiscard]] int approve(AppBackend &backend, const QString &publicId)
    {
        const QByteArray admin = backend.store.openSession(dev::SeedStore::kAdminId, u"desk"_s);
        QNetworkRequest request(
            QUrl(backend.server.url().toString() + u"/admin/orders/"_s + publicId + u"/approve"_s));
        request.setRawHeader("Authorization", "Bearer " + admin);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_net.post(request, QByteArray("{}")));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            return 0;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private:
    QNetworkAccessManager m_net;
};

} // namespace

class TestShopRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void guestBuysAPlanOnTheWay();
    void approvedTransferShowsTheNotice();
    void receiptUnderReviewWaitsOnTheDashboard();

private:
    QWidget *root() { return m_app.get(); }
    [[nodiscard]] bool see(const QString &key, int timeoutMs = 10000)
    {
        return waitForVisible(key, timeoutMs, root()) != nullptr;
    }
    // One turn of the order poll, answered.
    [[nodiscard]] bool poll()
    {
        m_backend->clock.advance(CheckoutController::kPollInterval);
        return waitUntil([this] { return m_backend->inFlight() == 0; }, 10000);
    }
    // Loaded, the dashboard goes on filling in its cards as its answers come; on a busy machine
    // that takes longer than the kit's usual wait.
    void shot(const QString &name)
    {
        QVERIFY(waitUntil([this] { return !m_app->navigator()->isAnimating(); }, 30000));
        QVERIFY(waitUntilLaidOut(root(), 30000));
        QVERIFY(!saveScreenshot(root(), name).isEmpty());
    }
    CheckoutScreen *checkout() const
    {
        return qobject_cast<CheckoutScreen *>(m_app->navigator()->top());
    }
    static void pageShot(HeadlessBrowser &browser, const QString &name)
    {
        QVERIFY(!saveImage(browser.screenshot(), name).isEmpty());
    }
    // The receipt page the program opened, in the browser: the codes, a send without a photo
    // turned back, then the photo sent. Shots of the page before and after when named.
    void sendReceipt(HeadlessBrowser &browser, const QUrl &page, const QString &amount,
                     const QString &shotBefore = {}, const QString &shotAfter = {});

    std::shared_ptr<QList<QUrl>> m_opened;
    std::unique_ptr<AppBackend> m_backend;
    std::unique_ptr<MavrelApp> m_app;
    Desk m_desk;
};

void TestShopRoad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server (run under xvfb-run)");
    ZP_REQUIRE_DEVICE(HeadlessBrowser::whyNot());
}

void TestShopRoad::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_opened = std::make_shared<QList<QUrl>>();
    auto log = m_opened;
    m_backend =
        std::make_unique<AppBackend>(std::vector<Override>{urlOpenerProvider.overrideWithValue(
            zp::test::recordingUrlOpener([log](const QUrl &url) { log->append(url); }))});
}

void TestShopRoad::cleanup()
{
    m_app.reset();
    // A QR code still loading holds the client; its answer must come while the clock lives.
    (void)waitUntil([this] { return m_backend->inFlight() == 0; }, 5000);
    m_backend.reset();
}

void TestShopRoad::sendReceipt(HeadlessBrowser &browser, const QUrl &page, const QString &amount,
                               const QString &shotBefore, const QString &shotAfter)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(u"receipt.jpg"_s);
    QImage receipt(480, 320, QImage::Format_RGB32);
    receipt.fill(QColor(0xf8, 0xfa, 0xfc));
    QVERIFY(receipt.save(photo, "JPEG"));

    QVERIFY2(browser.start(), qPrintable(browser.error()));
    QVERIFY2(browser.open(page), qPrintable(browser.error()));
    QCOMPARE(browser.text(u"#amount"_s), std::optional<QString>(amount));
    QVERIFY2(browser.waitFor(u"document.images.length === 2 && "
                             "[...document.images].every(i => i.complete && i.naturalWidth > 0)"_s),
             qPrintable(browser.error()));
    if (!shotBefore.isEmpty())
        pageShot(browser, shotBefore);

    QVERIFY2(browser.click(u"#receipt button"_s), qPrintable(browser.error()));
    QVERIFY2(browser.waitForText(u"#problem"_s,
                                 u"Choose a photo or a screenshot of the receipt first."_s),
             qPrintable(browser.error()));
    QCOMPARE(m_backend->store.catalog.orders.back().receiptBytes, qint64(0));

    QVERIFY2(browser.chooseFiles(u"#receipt input[type=file]"_s, {photo}),
             qPrintable(browser.error()));
    QVERIFY2(browser.click(u"#receipt button"_s), qPrintable(browser.error()));
    QVERIFY2(browser.waitForText(u"#status"_s, u"We have your receipt"_s),
             qPrintable(browser.error()));
    QCOMPARE(m_backend->store.catalog.orders.back().receiptBytes, QFileInfo(photo).size());
    if (!shotAfter.isEmpty())
        pageShot(browser, shotAfter);
}

void TestShopRoad::guestBuysAPlanOnTheWay()
{
    m_app = shownApp(*m_backend, AuthGate::Shown::guest);
    QVERIFY(m_app);

    // The guest home's explore page: the post's card with its price.
    QVERIFY(see(u"explore-post-12"_s));
    QCOMPARE(textOf(u"explore-name-12"_s, root()), u"Computer Operator"_s);
    QVERIFY(see(u"explore-price-12"_s));
    shot(u"shop-road-0-explore"_s);

    QVERIFY(click(u"explore-open-12"_s, root()));
    QVERIFY(see(u"post-detail"_s));
    QVERIFY(see(u"plan-choose-31"_s));
    QVERIFY(!findVisible(u"post-you"_s, root())); // a guest holds nothing
    shot(u"shop-road-1-post-page"_s);

    // Choosing a plan asks for the sign-in first; the checkout follows it.
    QVERIFY(click(u"plan-choose-31"_s, root()));
    QVERIFY(see(u"signin-phone"_s));
    QVERIFY(typeInto(u"signin-phone"_s, QString::fromLatin1(kCandidatePhone), root()));
    QVERIFY(click(u"signin-send"_s, root()));
    QVERIFY(see(u"signin-code"_s));
    QVERIFY(typeInto(u"signin-code"_s, QString::fromLatin1(kCandidateCode), root()));
    QVERIFY(click(u"signin-verify"_s, root()));
    QTRY_COMPARE_WITH_TIMEOUT(m_app->gate()->shown(), AuthGate::Shown::shell, 10000);
    QVERIFY(waitUntil([this] { return checkout() != nullptr; }, 10000));
    QVERIFY(!m_app->findChild<SignInDialog *>() ||
            !m_app->findChild<SignInDialog *>()->isVisible());

    QVERIFY(see(u"checkout-form"_s));
    QCOMPARE(textOf(u"checkout-post"_s, root()), u"Computer Operator"_s);
    QCOMPARE(textOf(u"line-plan-label"_s, root()), u"Starter"_s);
    QCOMPARE(textOf(u"checkout-pay"_s, root()), u"Pay NPR 1,500"_s);
    shot(u"shop-road-2-checkout-form"_s);

    // Khalti: the page opens in the browser; looking at it pays nothing.
    QVERIFY(click(u"pay-method-khalti"_s, root()));
    QVERIFY(click(u"checkout-pay"_s, root()));
    QVERIFY(see(u"checkout-waiting"_s));
    QCOMPARE(textOf(u"checkout-waiting-title"_s, root()), u"Waiting for your payment"_s);
    QCOMPARE(m_opened->size(), 1);
    const QUrl page = m_opened->first();
    QCOMPARE(page.host(), m_backend->server.url().host());
    QVERIFY2(page.path().startsWith(u"/pay/khalti/"_s), qPrintable(page.toString()));
    shot(u"shop-road-3-checkout-waiting"_s);
    HeadlessBrowser browser;
    QVERIFY2(browser.start(), qPrintable(browser.error()));
    QVERIFY2(browser.open(page), qPrintable(browser.error()));
    QCOMPARE(browser.text(u"#summary"_s),
             std::optional<QString>(u"Computer Operator: Starter plan"_s));
    QCOMPARE(browser.text(u"#amount"_s), std::optional<QString>(u"NPR 1,500"_s));
    pageShot(browser, u"shop-road-3a-khalti-page"_s);
    QVERIFY(poll());
    QVERIFY(see(u"checkout-waiting"_s));

    // Pay, pressed on the page; the page says it came through.
    QVERIFY2(browser.click(u"#pay button"_s), qPrintable(browser.error()));
    QVERIFY2(browser.waitForText(u"#status"_s, u"Payment received"_s), qPrintable(browser.error()));
    QVERIFY(!browser.text(u"#pay"_s));
    pageShot(browser, u"shop-road-3b-khalti-paid"_s);

    // The client's poll finds it paid.
    QVERIFY(poll());
    QVERIFY(see(u"checkout-paid"_s));
    QCOMPARE(textOf(u"checkout-paid-amount"_s, root()), u"NPR 1,500 · Khalti"_s);
    shot(u"shop-road-4-checkout-paid"_s);

    // Start practising: the dashboard of that post, its credits with the plan's added
    // (the seeded 10 practical sets and 3 interviews, plus the Starter's 5 and 1).
    QVERIFY(click(u"checkout-done"_s, root()));
    QVERIFY(waitUntil([this] { return m_app->navigator()->depth() == 1; }, 5000));
    QCOMPARE(m_backend->c().read(activePostIdProvider), std::optional<qint64>(12));
    QCOMPARE(m_backend->c().read(shellProvider).section, Section::dashboard);
    QVERIFY(see(u"credits"_s));
    QVERIFY(waitUntil([this] { return textOf(u"quota-total-practical"_s, root()) == u"of 15"_s; },
                      10000));
    QCOMPARE(textOf(u"quota-total-interview"_s, root()), u"of 4"_s);
    QCOMPARE(textOf(u"dashboard-post"_s, root()), u"Computer Operator"_s);
    shot(u"shop-road-5-dashboard"_s);
}

void TestShopRoad::approvedTransferShowsTheNotice()
{
    m_backend->storeSessionOf(dev::SeedStore::kCandidateId);
    m_app = shownApp(*m_backend, AuthGate::Shown::shell);
    QVERIFY(m_app);

    // The shell's explore section; the post is not the candidate's, so it opens its page.
    QVERIFY(click(u"nav-explore"_s, root()));
    QVERIFY(see(u"explore-post-7"_s));
    QVERIFY(!findVisible(u"explore-yours-7"_s, root()));
    QVERIFY(click(u"explore-open-7"_s, root()));
    QVERIFY(see(u"plan-choose-41"_s));
    QVERIFY(click(u"plan-choose-41"_s, root()));
    QVERIFY(waitUntil([this] { return checkout() != nullptr; }, 10000));
    QVERIFY(!m_app->findChild<SignInDialog *>());

    QVERIFY(see(u"checkout-form"_s));
    QVERIFY(click(u"pay-method-manual"_s, root()));
    QVERIFY(click(u"checkout-pay"_s, root()));
    QVERIFY(see(u"checkout-transfer"_s));
    QCOMPARE(textOf(u"transfer-title"_s, root()), u"Pay NPR 1,000 by transfer"_s);
    QVERIFY(m_opened->isEmpty());
    shot(u"shop-road-6-transfer"_s);

    // The receipt page takes the photo; the client sees it under review.
    QVERIFY(click(u"transfer-send"_s, root()));
    QCOMPARE(m_opened->size(), 1);
    const QUrl receiptPage = m_opened->first();
    QVERIFY2(receiptPage.path().startsWith(u"/pay/manual/"_s), qPrintable(receiptPage.toString()));
    HeadlessBrowser browser;
    sendReceipt(browser, receiptPage, u"NPR 1,000"_s, u"shop-road-6a-receipt-page"_s,
                u"shop-road-6b-receipt-sent"_s);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(poll());
    QVERIFY(see(u"transfer-waiting"_s));
    shot(u"shop-road-7-transfer-review"_s);

    // The desk approves; the next poll shows the paid card.
    const dev::SeedOrder &order = m_backend->store.catalog.orders.back();
    const QString id = order.publicId;
    QCOMPARE(order.postId, 7);
    QCOMPARE(m_desk.approve(*m_backend, id), 200);
    QVERIFY(poll());
    QVERIFY(see(u"checkout-paid"_s));
    QCOMPARE(textOf(u"checkout-paid-amount"_s, root()), u"NPR 1,000 · Bank or wallet transfer"_s);
    shot(u"shop-road-8-transfer-paid"_s);

    // The dashboard of the new post carries the approval's notice.
    QVERIFY(click(u"checkout-done"_s, root()));
    QVERIFY(waitUntil([this] { return m_app->navigator()->depth() == 1; }, 5000));
    QCOMPARE(m_backend->c().read(activePostIdProvider), std::optional<qint64>(7));
    QVERIFY(see(u"payment-notice-"_s + id));
    QCOMPARE(textOf(u"payment-notice-title-"_s + id, root()),
             u"Payment approved: your plan is active"_s);
    shot(u"shop-road-9-payment-notice"_s);
}

void TestShopRoad::receiptUnderReviewWaitsOnTheDashboard()
{
    m_backend->storeSessionOf(dev::SeedStore::kCandidateId);
    m_app = shownApp(*m_backend, AuthGate::Shown::shell);
    QVERIFY(m_app);
    QVERIFY(see(u"payment-notices"_s));

    QVERIFY(click(u"nav-explore"_s, root()));
    QVERIFY(see(u"explore-post-7"_s));
    QVERIFY(click(u"explore-open-7"_s, root()));
    QVERIFY(see(u"plan-choose-41"_s));
    QVERIFY(click(u"plan-choose-41"_s, root()));
    QVERIFY(see(u"checkout-form"_s));
    QVERIFY(click(u"pay-method-manual"_s, root()));
    QVERIFY(click(u"checkout-pay"_s, root()));
    QVERIFY(see(u"transfer-send"_s));
    QVERIFY(click(u"transfer-send"_s, root()));
    QCOMPARE(m_opened->size(), 1);
    HeadlessBrowser browser;
    sendReceipt(browser, m_opened->first(), u"NPR 1,000"_s);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(poll());
    QVERIFY(see(u"transfer-waiting"_s));
    const QString id = m_backend->store.catalog.orders.back().publicId;

    // Back to the post page keeps the receipt under review; the dashboard tells that it waits
    // for the desk.
    QVERIFY(click(u"checkout-back"_s, root()));
    QVERIFY(waitUntil([this] { return checkout() == nullptr; }, 5000));
    QVERIFY(see(u"post-back"_s));
    QVERIFY(click(u"post-back"_s, root()));
    QVERIFY(waitUntil([this] { return m_app->navigator()->depth() == 1; }, 5000));
    QCOMPARE(m_backend->store.catalog.orders.back().status, u"awaiting_review"_s);
    QVERIFY(click(u"nav-dashboard"_s, root()));
    QVERIFY(see(u"payment-notice-"_s + id));
    QCOMPARE(textOf(u"payment-notice-title-"_s + id, root()), u"Payment waiting for approval"_s);
    shot(u"shop-road-10-receipt-waiting"_s);
}

QTEST_MAIN(TestShopRoad)
#include "test_shop_road.moc"
