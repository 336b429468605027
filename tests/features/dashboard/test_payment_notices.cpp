// Payment notices against the development backend: what each card says, the 60 s refresh while
// a payment waits for review, the dismissal, and the dashboard fetched again once a waiting
// payment is decided.
#include "api_fixture.h"
#include "navigator_window.h"
#include "ui_kit.h"

#include "data/list_providers.h"
#include "data/providers.h"
#include "features/dashboard/dashboard_body.h"
#include "features/dashboard/payment_notices.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace std::chrono_literals;

namespace {

const QString kNoticesPath = QStringLiteral("/me/payment-notices");

Json notice(const char *id, const char *status, Json note = nullptr, Json when = nullptr,
            const char *summary = "Computer Operator: Complete plan", qint64 amount = 12500)
{
    return Json{{"public_id", id},      {"status", status},        {"summary", summary},
                {"amount_npr", amount}, {"note", std::move(note)}, {"when", std::move(when)}};
}

// A manual transfer of the seeded candidate that waits for review.
dev::SeedOrder waitingOrder(const char *id)
{
    dev::SeedOrder o;
    o.publicId = QString::fromLatin1(id);
    o.userId = dev::SeedStore::kCandidateId;
    o.postId = 12;
    o.practical = 2;
    o.summary = QStringLiteral("Computer Operator: 2 practical sets");
    o.amountNpr = 400;
    o.status = QStringLiteral("awaiting_review");
    o.gateway = QStringLiteral("manual");
    o.createdAt = QStringLiteral("2026-12-15T08:00:00Z");
    return o;
}

} // namespace

class TestPaymentNotices : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiBackend> m_b;
    std::unique_ptr<zp::test::NavigatorWindow> m_rig;
    QVBoxLayout *m_column = nullptr;

    qsizetype noticeFetches() const { return m_b->requests(kNoticesPath); }
    qsizetype dashboardFetches() const { return m_b->requests(QStringLiteral("/me/dashboard")); }
    qsizetype seenCalls(const QString &id) const
    {
        return m_b->server
            .log("POST", QStringLiteral("/orders/") + id + QStringLiteral("/notice-seen"))
            .size();
    }

    PaymentNotices *notices()
    {
        auto *n = new PaymentNotices(m_rig->window.get());
        m_column->insertWidget(0, n);
        return n;
    }
    // As the dashboard section watches it: an invalidation fetches it again at once.
    [[nodiscard]] bool watchDashboard()
    {
        m_b->c().watch(dashboardProvider, m_rig->window.get(), [](const auto &) {});
        return waitUntil([this] { return m_b->c().read(dashboardProvider).hasValue(); });
    }
    // Moves the fake clock past the refresh and lets the queued invalidation and fetch run.
    void passRefresh() { m_b->clock.advance(kPaymentNoticeRefresh); }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_b = std::make_unique<ApiBackend>();
        QVERIFY(m_b->signIn());
        m_rig = std::make_unique<zp::test::NavigatorWindow>(
            m_b->c(), zp::test::NavigatorHosts{.dialogs = true});
        m_column = static_cast<QVBoxLayout *>(m_rig->home->layout());
        m_column->addStretch(1);
        m_rig->window->resize(900, 600);
        m_rig->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_rig->window.get()));
    }
    void cleanup()
    {
        m_rig.reset();
        m_b.reset();
    }

    void card_data();
    void card();
    void whatLine_data();
    void whatLine();
    void column_data();
    void column();
    void nothingToShowTakesNoSpace_data();
    void nothingToShowTakesNoSpace();
    void cardsStayWhileFetchedAgain();
    void decidedPaymentRefreshesTheDashboardOnce();
    void vanishedWaitingNoticeRefreshesTheDashboard();
    void decisionAfterAFailedFetch();
    void okSaysSeenAndFetchesAgain();
    void failedOkLeavesTheCard();
    void refreshesOnlyWhileWaitingAndWatched_data();
    void refreshesOnlyWhileWaitingAndWatched();
    void contactSupport();
    void aboveTheDashboardsErrorView();
};

void TestPaymentNotices::card_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("note"); // "-": none
    QTest::addColumn<bool>("withWhen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text"); // "": no text line
    QTest::addColumn<bool>("ok");

    const QString approved = QStringLiteral("Payment approved: your plan is active");
    const QString approvedText = QStringLiteral(
        "Your payment was checked and your plan is open now. You can start practising.");
    const QString waitingTail = QStringLiteral(
        ". We check it and open your plan, usually within a few hours. You do not need to do "
        "anything: this message goes away when it is done.");
    const QString rejectedHead = QStringLiteral("Your receipt was not accepted: ");
    const QString rejectedTail = QStringLiteral(" Please send a correct receipt, or contact us.");

    QTest::newRow("waiting, with the time it was sent")
        << "awaiting_review"
        << "-" << true << "Payment waiting for approval" << Palette::amber
        << QStringLiteral("We have your receipt (sent 6 Jan 2025, 3:07 PM)") + waitingTail << false;
    QTest::newRow("waiting, no time: straight on to the full stop")
        << "awaiting_review"
        << "-" << false << "Payment waiting for approval" << Palette::amber
        << QStringLiteral("We have your receipt") + waitingTail << false;
    QTest::newRow("rejected with a note, trimmed")
        << "rejected"
        << "  The photo is blurred.  " << false << "Payment not accepted" << Palette::redSoft
        << rejectedHead + QStringLiteral("The photo is blurred.") + rejectedTail << true;
    QTest::newRow("rejected with a blank note")
        << "rejected"
        << "   " << false << "Payment not accepted" << Palette::redSoft
        << rejectedHead + QStringLiteral("the payment could not be confirmed.") + rejectedTail
        << true;
    QTest::newRow("rejected without a note")
        << "rejected"
        << "-" << false << "Payment not accepted" << Palette::redSoft
        << rejectedHead + QStringLiteral("the payment could not be confirmed.") + rejectedTail
        << true;
    QTest::newRow("paid") << "paid"
                          << "-" << true << approved << Palette::green << approvedText << true;
    QTest::newRow("approved") << "approved"
                              << "-" << false << approved << Palette::green << approvedText << true;
    // A status the client does not know never tells of an open plan.
    QTest::newRow("cancelled: a neutral update")
        << "cancelled"
        << "-" << false << "Payment update" << Palette::muted << "" << true;
    QTest::newRow("failed: a neutral update")
        << "failed"
        << "-" << false << "Payment update" << Palette::muted << "" << true;
    QTest::newRow("the status is compared exactly: Paid is unknown")
        << "Paid"
        << "-" << false << "Payment update" << Palette::muted << "" << true;
    QTest::newRow("the status is compared exactly: Awaiting_review is unknown")
        << "Awaiting_review"
        << "-" << false << "Payment update" << Palette::muted << "" << true;
}

void TestPaymentNotices::card()
{
    QFETCH(QString, status);
    QFETCH(QString, note);
    QFETCH(bool, withWhen);
    QFETCH(QString, title);
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    // Local time, as the card writes it.
    const QString when = QDateTime(QDate(2025, 1, 6), QTime(15, 7)).toUTC().toString(Qt::ISODate);
    m_b->server.script("GET", kNoticesPath,
                       dev::Response::json(Json::array(
                           {notice("ORD-7", status.toUtf8().constData(),
                                   note == u"-" ? Json(nullptr) : Json(note.toStdString()),
                                   withWhen ? Json(when.toStdString()) : Json(nullptr))})));
    PaymentNotices *n = notices();
    QWidget *cardWidget = waitForVisible(QStringLiteral("payment-notice-ORD-7"), 5000, n);
    QVERIFY(cardWidget);
    QVERIFY(findVisible(QStringLiteral("payment-notices"), n));
    auto *titleLabel = findVisibleAs<PlainLabel>(QStringLiteral("payment-notice-title-ORD-7"), n);
    QVERIFY(titleLabel);
    QCOMPARE(titleLabel->text(), title);
    QCOMPARE(titleLabel->color(), colour);
    // Every card, the neutral one of an unknown status too, says what was bought.
    auto *whatLabel = findVisibleAs<PlainLabel>(QStringLiteral("payment-notice-what-ORD-7"), n);
    QVERIFY(whatLabel);
    QCOMPARE(whatLabel->text(), QStringLiteral("Computer Operator: Complete plan · NPR 12,500"));
    if (text.isEmpty())
        QVERIFY(!findVisible(QStringLiteral("payment-notice-text-ORD-7"), n));
    else
        QCOMPARE(textOf(QStringLiteral("payment-notice-text-ORD-7"), n), text);
    QCOMPARE(findVisible(QStringLiteral("payment-notice-ok-ORD-7"), n) != nullptr, ok);
    QVERIFY(findVisible(QStringLiteral("payment-notice-support-ORD-7"), n));
    // One look of each kind.
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const QString shot = tag.startsWith(u"waiting, with")          ? QStringLiteral("waiting")
                         : tag.startsWith(u"rejected with a note") ? QStringLiteral("rejected")
                         : tag.startsWith(u"cancelled")            ? QStringLiteral("neutral")
                                                                   : QString();
    if (!shot.isEmpty()) {
        QVERIFY(waitUntilLaidOut(m_rig->window.get()));
        QVERIFY(!saveScreenshot(m_rig->window.get(), QStringLiteral("payment-notice-") + shot)
                     .isEmpty());
    }
}

void TestPaymentNotices::whatLine_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("lineHeight");
    QTest::newRow("a plan, groups of three")
        << "Computer Operator: Complete plan" << qint64(12500)
        << "Computer Operator: Complete plan · NPR 12,500" << 1.5;
    QTest::newRow("Devanagari gets the taller line")
        << "कम्प्युटर अपरेटर: पूर्ण योजना" << qint64(1500) << "कम्प्युटर अपरेटर: पूर्ण योजना · NPR 1,500"
        << 1.7;
    QTest::newRow("nothing to pay") << "Top-up" << qint64(0) << "Top-up · NPR 0" << 1.5;
}

void TestPaymentNotices::whatLine()
{
    QFETCH(QString, summary);
    QFETCH(qint64, amount);
    QFETCH(QString, what);
    QFETCH(double, lineHeight);
    m_b->server.script(
        "GET", kNoticesPath,
        dev::Response::json(Json::array(
            {notice("ORD-9", "paid", nullptr, nullptr, summary.toUtf8().constData(), amount)})));
    PaymentNotices *n = notices();
    auto *label = qobject_cast<PlainLabel *>(
        waitForVisible(QStringLiteral("payment-notice-what-ORD-9"), 5000, n));
    QVERIFY(label);
    QCOMPARE(label->text(), what);
    QCOMPARE(label->lineHeight(), lineHeight);
}

void TestPaymentNotices::column_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("cardWidth");
    QTest::newRow("900: 24 either side") << 900 << 24 << 852;
    // 1240 with its margins, as the dashboard's content under it.
    QTest::newRow("1400: at most 1192, centred") << 1400 << 104 << 1192;
}

void TestPaymentNotices::column()
{
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, cardWidth);
    m_b->store.catalog.orders.push_back(waitingOrder("ORD-2000"));
    m_rig->window->resize(width, 600);
    PaymentNotices *n = notices();
    QTRY_COMPARE(n->shownIds().size(), 2);
    QVERIFY(waitUntilLaidOut(m_rig->window.get()));
    QWidget *first = findVisible(QStringLiteral("payment-notice-ORD-1000"), n);
    QWidget *second = findVisible(QStringLiteral("payment-notice-ORD-2000"), n);
    QVERIFY(first && second);
    QCOMPARE(first->mapTo(m_rig->window.get(), QPoint()), QPoint(x, 16));
    QCOMPARE(first->width(), cardWidth);
    QCOMPARE(second->width(), cardWidth);
    // In the list's order, 10 apart.
    QCOMPARE(second->y(), first->geometry().bottom() + 1 + 10);
}

void TestPaymentNotices::nothingToShowTakesNoSpace_data()
{
    QTest::addColumn<int>("status"); // 200: an empty list; 0: the answer is held
    QTest::newRow("an empty list") << 200;
    QTest::newRow("a failed fetch") << 500;
    QTest::newRow("still loading") << 0;
}

void TestPaymentNotices::nothingToShowTakesNoSpace()
{
    QFETCH(int, status);
    dev::Response answer = status == 500 ? dev::Response::error(500, QStringLiteral("down"))
                                         : dev::Response::json(Json::array());
    if (status == 0)
        answer.holdTag = QStringLiteral("notices");
    m_b->server.script("GET", kNoticesPath, answer);
    auto *below = new QWidget;
    below->setObjectName(QStringLiteral("below"));
    below->setFixedHeight(40);
    m_column->insertWidget(0, below);
    PaymentNotices *n = notices();
    QTRY_COMPARE(noticeFetches(), 1);
    if (status == 0)
        QTRY_COMPARE(m_b->server.heldCount(QStringLiteral("notices")), 1);
    else
        QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
    QVERIFY(waitUntilLaidOut(m_rig->window.get()));
    QVERIFY(n->isHidden());
    // What follows starts at the top: no margin is kept for the missing cards.
    QCOMPARE(below->y(), 0);
    m_b->server.release(QStringLiteral("notices"));
}

void TestPaymentNotices::cardsStayWhileFetchedAgain()
{
    PaymentNotices *n = notices();
    QPointer<QWidget> card = waitForVisible(QStringLiteral("payment-notice-ORD-1000"), 5000, n);
    QVERIFY(card);
    dev::Response held = dev::Response::json(Json::array({notice("ORD-1000", "awaiting_review")}));
    held.holdTag = QStringLiteral("again");
    m_b->server.script("GET", kNoticesPath, held);
    m_b->c().invalidate(paymentNoticesProvider);
    QTRY_COMPARE(m_b->server.heldCount(QStringLiteral("again")), 1);
    QVERIFY(card && card->isVisible());
    m_b->server.release(QStringLiteral("again"));
    QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
    // The same card, brought up to date in place.
    QVERIFY(card && card->isVisible());
    QCOMPARE(textOf(QStringLiteral("payment-notice-what-ORD-1000"), n),
             QStringLiteral("Computer Operator: Complete plan · NPR 12,500"));
}

void TestPaymentNotices::decidedPaymentRefreshesTheDashboardOnce()
{
    m_b->store.catalog.orders.push_back(waitingOrder("ORD-2000"));
    QVERIFY(watchDashboard());
    const qint64 interviews = m_b->c().read(dashboardProvider).value().interviews.total;
    PaymentNotices *n = notices();
    QTRY_COMPARE(n->shownIds(),
                 (QStringList{QStringLiteral("ORD-1000"), QStringLiteral("ORD-2000")}));
    const qsizetype dashboards = dashboardFetches();

    // A fetch that changes nothing leaves the dashboard alone.
    passRefresh();
    QTRY_COMPARE(noticeFetches(), 2);
    QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
    QCOMPARE(dashboardFetches(), dashboards);

    // The reviewer approves the first: the next fetch shows it decided, the dashboard follows.
    QVERIFY(m_b->store.catalog.review(QStringLiteral("ORD-1000"), true, std::nullopt));
    passRefresh();
    QTRY_COMPARE(noticeFetches(), 3);
    QTRY_COMPARE(textOf(QStringLiteral("payment-notice-title-ORD-1000"), n),
                 QStringLiteral("Payment approved: your plan is active"));
    QTRY_COMPARE(dashboardFetches(), dashboards + 1);
    QTRY_VERIFY(!m_b->c().read(dashboardProvider).isLoading());
    // The paid interview credit is on the new dashboard.
    QCOMPARE(m_b->c().read(dashboardProvider).value().interviews.total, interviews + 1);
    QCOMPARE(textOf(QStringLiteral("payment-notice-title-ORD-2000"), n),
             QStringLiteral("Payment waiting for approval"));
    QVERIFY(waitUntilLaidOut(m_rig->window.get()));
    QVERIFY(
        !saveScreenshot(m_rig->window.get(), QStringLiteral("payment-notices-decided")).isEmpty());

    // The other still waits, so the list is fetched again; nothing new, no dashboard.
    passRefresh();
    QTRY_COMPARE(noticeFetches(), 4);
    QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
    QCOMPARE(dashboardFetches(), dashboards + 1);
}

void TestPaymentNotices::vanishedWaitingNoticeRefreshesTheDashboard()
{
    QVERIFY(watchDashboard());
    PaymentNotices *n = notices();
    QTRY_COMPARE(n->shownIds(), QStringList{QStringLiteral("ORD-1000")});
    const qsizetype dashboards = dashboardFetches();
    // Gone from the list without ever being shown as decided.
    m_b->store.catalog.order(QStringLiteral("ORD-1000"))->status = QStringLiteral("cancelled");
    passRefresh();
    QTRY_COMPARE(dashboardFetches(), dashboards + 1);
    QTRY_VERIFY(n->isHidden());
    QVERIFY(n->shownIds().isEmpty());
}

void TestPaymentNotices::decisionAfterAFailedFetch()
{
    QVERIFY(watchDashboard());
    PaymentNotices *n = notices();
    QTRY_COMPARE(n->shownIds(), QStringList{QStringLiteral("ORD-1000")});
    const qsizetype dashboards = dashboardFetches();
    // The refresh fails: the cards go, and nothing is fetched again by itself.
    m_b->server.script("GET", kNoticesPath, dev::Response::error(500, QStringLiteral("down")));
    passRefresh();
    QTRY_VERIFY(n->isHidden());
    QVERIFY(m_b->store.catalog.review(QStringLiteral("ORD-1000"), true, std::nullopt));
    passRefresh();
    QVERIFY(!waitUntil([&] { return noticeFetches() > 2; }, 200));
    // Retried (the dashboard's Retry does this): the decision still counts against the list
    // shown before the failure.
    m_b->c().invalidate(paymentNoticesProvider);
    QTRY_VERIFY(findVisible(QStringLiteral("payment-notice-ok-ORD-1000"), n));
    QTRY_COMPARE(dashboardFetches(), dashboards + 1);
}

void TestPaymentNotices::okSaysSeenAndFetchesAgain()
{
    QVERIFY(m_b->store.catalog.review(QStringLiteral("ORD-1000"), true, std::nullopt));
    QVERIFY(watchDashboard());
    PaymentNotices *n = notices();
    QVERIFY(waitForVisible(QStringLiteral("payment-notice-ok-ORD-1000"), 5000, n));
    const qsizetype fetches = noticeFetches();
    const qsizetype dashboards = dashboardFetches();
    QVERIFY(click(QStringLiteral("payment-notice-ok-ORD-1000"), n));
    // No busy state: the button stays as it was while the call runs.
    auto *ok = findVisibleAs<AppButton>(QStringLiteral("payment-notice-ok-ORD-1000"), n);
    QVERIFY(ok && ok->isEnabled() && !ok->isBusy());
    QTRY_COMPARE(seenCalls(QStringLiteral("ORD-1000")), 1);
    QTRY_COMPARE(noticeFetches(), fetches + 1);
    QTRY_VERIFY(n->isHidden());
    // A decided notice dismissed is no decision: the dashboard is not fetched for it.
    QCOMPARE(dashboardFetches(), dashboards);
}

void TestPaymentNotices::failedOkLeavesTheCard()
{
    QVERIFY(m_b->store.catalog.review(QStringLiteral("ORD-1000"), false,
                                      QStringLiteral("Wrong amount")));
    m_b->server.script("POST", QStringLiteral("/orders/ORD-1000/notice-seen"),
                       dev::Response::error(500, QStringLiteral("down")));
    PaymentNotices *n = notices();
    QPointer<QWidget> card = waitForVisible(QStringLiteral("payment-notice-ORD-1000"), 5000, n);
    QVERIFY(card);
    QCOMPARE(textOf(QStringLiteral("payment-notice-text-ORD-1000"), n),
             QStringLiteral("Your receipt was not accepted: Wrong amount Please send a correct "
                            "receipt, or contact us."));
    const qsizetype fetches = noticeFetches();
    QVERIFY(click(QStringLiteral("payment-notice-ok-ORD-1000"), n));
    QTRY_COMPARE(seenCalls(QStringLiteral("ORD-1000")), 1);
    // Silently: the card stays, nothing is fetched, and OK may be pressed again.
    QVERIFY(!waitUntil([&] { return noticeFetches() > fetches; }, 300));
    QVERIFY(card && card->isVisible());
    QVERIFY(click(QStringLiteral("payment-notice-ok-ORD-1000"), n));
    QTRY_COMPARE(seenCalls(QStringLiteral("ORD-1000")), 2);
    QTRY_VERIFY(n->isHidden());
}

void TestPaymentNotices::refreshesOnlyWhileWaitingAndWatched_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("watched");
    QTest::addColumn<bool>("fetchedAgain");
    QTest::newRow("waiting and watched") << true << true << true;
    QTest::newRow("nothing waiting") << false << true << false;
    QTest::newRow("waiting, nobody watching") << true << false << false;
}

void TestPaymentNotices::refreshesOnlyWhileWaitingAndWatched()
{
    QFETCH(bool, waiting);
    QFETCH(bool, watched);
    QFETCH(bool, fetchedAgain);
    if (!waiting)
        QVERIFY(m_b->store.catalog.review(QStringLiteral("ORD-1000"), true, std::nullopt));
    PaymentNotices *n = notices();
    QVERIFY(waitForVisible(QStringLiteral("payment-notice-ORD-1000"), 5000, n));
    QCOMPARE(noticeFetches(), 1);
    if (!watched) {
        delete n;
        QTRY_VERIFY(!m_b->c().isAlive(paymentNoticesProvider));
    }
    // Not a moment early.
    m_b->clock.advance(kPaymentNoticeRefresh - 1ms);
    QVERIFY(!waitUntil([&] { return noticeFetches() > 1; }, 200));
    m_b->clock.advance(1ms);
    if (fetchedAgain) {
        QTRY_COMPARE(noticeFetches(), 2);
        // And again after each fetch while it still waits.
        QTRY_VERIFY(!m_b->c().read(paymentNoticesProvider).isLoading());
        passRefresh();
        QTRY_COMPARE(noticeFetches(), 3);
        return;
    }
    QVERIFY(!waitUntil([&] { return noticeFetches() > 1; }, 300));
    m_b->clock.advance(10 * kPaymentNoticeRefresh);
    QVERIFY(!waitUntil([&] { return noticeFetches() > 1; }, 200));
}

void TestPaymentNotices::contactSupport()
{
    PaymentNotices *n = notices();
    QVERIFY(waitForVisible(QStringLiteral("payment-notice-support-ORD-1000"), 5000, n));
    QVERIFY(click(QStringLiteral("payment-notice-support-ORD-1000"), n));
    QVERIFY(waitForVisible(QStringLiteral("support-dialog"), 5000, m_rig->window.get()));
}

void TestPaymentNotices::aboveTheDashboardsErrorView()
{
    m_b->server.script("GET", QStringLiteral("/me/dashboard"),
                       dev::Response::error(500, QStringLiteral("down")));
    auto *body = new DashboardBody(m_rig->window.get());
    m_column->insertWidget(0, body, 1);
    QWidget *error = waitForVisible(QStringLiteral("dashboard-error"), 5000, body);
    QVERIFY(error);
    QWidget *card = waitForVisible(QStringLiteral("payment-notice-ORD-1000"), 5000, body);
    QVERIFY(card);
    QVERIFY(waitUntilLaidOut(m_rig->window.get()));
    QVERIFY(card->mapTo(body, QPoint(0, card->height())).y() <= error->mapTo(body, QPoint()).y());
    QVERIFY(!saveScreenshot(m_rig->window.get(), QStringLiteral("payment-notices-over-error"))
                 .isEmpty());
    // Retry asks for both again.
    const qsizetype fetches = noticeFetches();
    QVERIFY(click(QStringLiteral("backend-error-retry"), body));
    QTRY_COMPARE(noticeFetches(), fetches + 1);
    QWidget *content = waitForVisible(QStringLiteral("dashboard-content"), 5000, body);
    QVERIFY(content);
    card = findVisible(QStringLiteral("payment-notice-ORD-1000"), body);
    QVERIFY(card);
    QVERIFY(waitUntilLaidOut(m_rig->window.get()));
    QVERIFY(card->mapTo(body, QPoint(0, card->height())).y() <= content->mapTo(body, QPoint()).y());
    QVERIFY(!saveScreenshot(m_rig->window.get(), QStringLiteral("payment-notices-over-dashboard"))
                 .isEmpty());
}

QTEST_MAIN(TestPaymentNotices)
#include "test_payment_notices.moc"
