// What the checkout derives from the post and the choices, and which addresses it lets out.
#include "checkout_post.h"
#include "features/shop/checkout_links.h"
#include "features/shop/checkout_state.h"

#include <QtTest>

using namespace zp;
using namespace Qt::StringLiterals;

namespace {

// The post of the checkout's examples, with some of its keys replaced.
CatalogPostDetail post(const QByteArray &changes = "{}")
{
    // The changes are a JSON merge patch: objects merge key by key, a list replaces the old list
    // whole, and null removes the key. So {"you":{"holding":true}} touches one field of "you",
    // while {"gateways":[]} empties the list.
    Json json = zp::test::checkoutPostJson();
    json.merge_patch(Json::parse(changes.toStdString()));
    return CatalogPostDetail::fromJson(json);
}

// The arguments follow the order of the quantities' own fields, practical, discussion, interview.
// Everything else in the state keeps its default, so there is no order and a test sets what more
// it needs.
CheckoutState quantities(qint64 practical, qint64 discussion, qint64 interview)
{
    CheckoutState state;
    state.quantities = {practical, discussion, interview};
    return state;
}

} // namespace

// Each test pairs with a _data function whose rows it runs through once each. QFETCH finds a
// column by name and exact type, so a renamed column or a changed type must be changed in both
// functions.
class TestCheckoutRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt drops this setting when a test function ends, so it is set again here before each one
    // rather than once for the class.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void totalsAndPay_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<int>("planId"); // -1: none
        QTest::addColumn<int>("practical");
        QTest::addColumn<int>("interview");
        // The amounts are 64-bit, so the rows wrap their numbers in qint64(); a plain int would
        // not match the column's type.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plan of 1500")
            << QByteArray("{}") << 3 << 0 << 0 << qint64(1500) << u"Pay NPR 1,500"_s << true;
        // The total is 0 here and in the next row, but only a plan that the post really has turns
        // the label into "Get it free" and lets the button be pressed.
        QTest::newRow("free plan, nothing else")
            << QByteArray("{}") << 4 << 0 << 0 << qint64(0) << u"Get it free"_s << true;
        QTest::newRow("unknown plan id buys no plan")
            << QByteArray("{}") << 99 << 0 << 0 << qint64(0) << u"Pay NPR 0"_s << false;
        // 5 practical sets at 150 are 750 and 3 interviews at 300 are 900, together 1,650. No plan
        // is needed for the total or for paying.
        QTest::newRow("credits only, priced by their offers")
            << QByteArray("{}") << -1 << 5 << 3 << qint64(5 * 150 + 3 * 300) << u"Pay NPR 1,650"_s
            << true;
        // The plan's 1,500 and 3 interviews at 300 make 2,400.
        QTest::newRow("plan and credits add up")
            << QByteArray("{}") << 3 << 0 << 3 << qint64(2400) << u"Pay NPR 2,400"_s << true;
        // The gateways decide only whether Pay is enabled; the total and the label stay those of
        // the plan.
        QTest::newRow("no gateway: nothing to pay with")
            << QByteArray(R"({"gateways":[]})") << 3 << 0 << 0 << qint64(1500) << u"Pay NPR 1,500"_s
            << false;
        QTest::newRow("only unknown gateways") << QByteArray(R"({"gateways":["paypal"]})") << 3 << 0
                                               << 0 << qint64(1500) << u"Pay NPR 1,500"_s << false;
    }
    void totalsAndPay()
    {
        QFETCH(QByteArray, changes);
        QFETCH(int, planId);
        QFETCH(int, practical);
        QFETCH(int, interview);
        QFETCH(qint64, total);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        const CatalogPostDetail p = post(changes);
        // A negative id stands for "no plan chosen", which differs from id 99: that one is passed
        // on as a choice the post cannot match.
        const std::optional<qint64> plan =
            planId < 0 ? std::nullopt : std::optional(qint64(planId));
        CheckoutState state = quantities(practical, 0, interview);
        QCOMPARE(orderTotal(p, plan, state), total);
        QCOMPARE(payLabel(p, plan, state), label);
        QCOMPARE(canPay(p, plan, state), enabled);
        // A request under way disables Pay whatever the rest says. This tells something in the
        // rows that were enabled above; in the others Pay was off already.
        state.busy = true;
        QVERIFY(!canPay(p, plan, state));
    }

    void methods_data()
    {
        QTest::addColumn<QStringList>("gateways");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("in the post's order") << QStringList{u"manual"_s, u"khalti"_s, u"esewa"_s}
                                             << QStringList{u"manual"_s, u"khalti"_s, u"esewa"_s};
        // Codes are matched with their case, so "Esewa" is dropped just like "paypal" and only
        // khalti is left.
        QTest::newRow("unknown ones dropped")
            << QStringList{u"paypal"_s, u"khalti"_s, u"Esewa"_s} << QStringList{u"khalti"_s};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void methods()
    {
        QFETCH(QStringList, gateways);
        QFETCH(QStringList, offered);
        CatalogPostDetail p = post();
        // The list is set on the parsed post, so this tests the choice of methods and not the
        // reading of the JSON.
        p.gateways = gateways;
        QStringList codes;
        // Turning each method back into its gateway code checks both directions of the mapping,
        // and the order as well.
        for (const PayMethod m : offeredMethods(p))
            codes << pay_method::gateway(m);
        QCOMPARE(codes, offered);
    }

    void steppersOnlyForAHolder_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<int>("planId");
        QTest::addColumn<bool>("steppers");
        // Steppers need three things at once: a held post, no plan being bought and top-ups on
        // offer. Each later row takes away at least one of them.
        QTest::newRow("holder, no plan") << QByteArray(R"({"you":{"holding":true}})") << -1 << true;
        QTest::newRow("holder buying a plan")
            << QByteArray(R"({"you":{"holding":true}})") << 3 << false;
        QTest::newRow("not holding") << QByteArray("{}") << -1 << false;
        // The null removes "you" from the JSON altogether, so the post is parsed with no standing
        // at all, unlike the row above, which leaves it as the example has it.
        QTest::newRow("signed out: no standing") << QByteArray(R"({"you":null})") << -1 << false;
        QTest::newRow("holder of a post without top-ups")
            << QByteArray(R"({"you":{"holding":true},"topups":[]})") << -1 << false;
    }
    void steppersOnlyForAHolder()
    {
        QFETCH(QByteArray, changes);
        QFETCH(int, planId);
        QFETCH(bool, steppers);
        QCOMPARE(offersSteppers(post(changes),
                                planId < 0 ? std::nullopt : std::optional(qint64(planId))),
                 steppers);
    }

    void bumps_data()
    {
        QTest::addColumn<int>("minQty");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("seen");
        // No amount between 0 and the minimum may come out: from 0 a plus lands on 5, then 6; a
        // minus gives 5, and the next one 0 rather than 4.
        QTest::newRow("minimum 5: the first plus adds 5, going under it drops all")
            << 5 << 0 << QList<int>{+1, +1, -1, -1} << QList<int>{5, 6, 5, 0};
        QTest::newRow("minimum 1 counts one by one")
            << 1 << 0 << QList<int>{+1, +1, -1, -1} << QList<int>{1, 2, 1, 0};
        QTest::newRow("minus at 0 stays 0") << 3 << 0 << QList<int>{-1} << QList<int>{0};
        // From 499 the first plus reaches 500 and the second changes nothing.
        QTest::newRow("500 is the most") << 1 << 499 << QList<int>{+1, +1} << QList<int>{500, 500};
    }
    void bumps()
    {
        QFETCH(int, minQty);
        QFETCH(int, start);
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, seen);
        TopupOffer offer;
        offer.minQty = minQty;
        qint64 n = start;
        QList<int> out;
        for (const int step : steps) {
            // Each result is the start of the next step, so a row checks a whole run of clicks and
            // not single ones.
            n = bumped(offer, n, step);
            out << int(n);
        }
        QCOMPARE(out, seen);
    }

    void stepperPrice_data()
    {
        QTest::addColumn<int>("minQty");
        QTest::addColumn<QString>("text");
        QTest::newRow("minimum 1") << 1 << u"NPR 150 each"_s;
        QTest::newRow("minimum 2") << 2 << u"NPR 150 each · at least 2 at a time"_s;
    }
    void stepperPrice()
    {
        QFETCH(int, minQty);
        QFETCH(QString, text);
        TopupOffer offer;
        offer.priceNpr = 150;
        offer.minQty = minQty;
        QCOMPARE(stepperPriceText(offer), text);
    }

    void views_data()
    {
        QTest::addColumn<QString>("status"); // "" for no order
        QTest::addColumn<QString>("paidWith");
        QTest::addColumn<int>("view");
        QTest::newRow("no order: the form") << QString() << QString() << int(CheckoutView::form);
        // A paid order shows the paid card whichever way it was paid; the method matters only
        // while the order is unpaid, where "manual" leads to the transfer view and the others to
        // waiting.
        QTest::newRow("paid at a gateway") << u"paid"_s << u"khalti"_s << int(CheckoutView::paid);
        QTest::newRow("paid transfer") << u"paid"_s << u"manual"_s << int(CheckoutView::paid);
        QTest::newRow("transfer under review")
            << u"awaiting_review"_s << u"manual"_s << int(CheckoutView::transfer);
        QTest::newRow("gateway failed") << u"failed"_s << u"esewa"_s << int(CheckoutView::waiting);
        QTest::newRow("no method known: waiting")
            << u"pending"_s << QString() << int(CheckoutView::waiting);
    }
    void views()
    {
        QFETCH(QString, status);
        QFETCH(QString, paidWith);
        QFETCH(int, view);
        CheckoutState state;
        // An empty status leaves the state without an order, which is what shows the form.
        if (!status.isEmpty()) {
            state.order = OrderInfo{u"ORD-1"_s, u"x"_s, 10, status, std::nullopt, std::nullopt};
            state.paidWith = pay_method::parse(std::optional(paidWith));
        }
        QCOMPARE(int(viewOf(state)), view);
    }

    // Only what a browser may safely be handed reaches it.
    void paymentPages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("opened");
        const QString dev = u"http://127.0.0.1:8123"_s;
        const QString live = u"https://api.example.test"_s;
        QTest::newRow("gateway page") << u"https://pay.example.test/k/ORD-1"_s << live << true;
        QTest::newRow("gateway page, development origin")
            << u"https://pay.example.test/k/ORD-1"_s << dev << true;
        // Plain http passes only when the origin is on this computer and the address has the same
        // host and port; the next three rows each break one part of that.
        QTest::newRow("http on the development origin")
            << u"http://127.0.0.1:8123/pay/khalti/ORD-1?t=a"_s << dev << true;
        QTest::newRow("http on another port of this computer")
            << u"http://127.0.0.1:9999/pay"_s << dev << false;
        QTest::newRow("http elsewhere") << u"http://pay.example.test/k"_s << dev << false;
        QTest::newRow("http on a live origin")
            << u"http://api.example.test/pay"_s << u"http://api.example.test"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << live << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << live << false;
        QTest::newRow("custom scheme") << u"ms-settings:regionlanguage"_s << live << false;
        QTest::newRow("user info") << u"https://user:pw@pay.example.test/x"_s << live << false;
        QTest::newRow("no host") << u"https:///x"_s << live << false;
        QTest::newRow("relative") << u"/pay/khalti/ORD-1"_s << live << false;
        // The space makes the host invalid, so the address is refused rather than repaired.
        QTest::newRow("not a URL") << u"https://pay example/x"_s << live << false;
        QTest::newRow("empty") << QString() << live << false;
    }
    void paymentPages()
    {
        QFETCH(QString, address);
        QFETCH(QString, origin);
        QFETCH(bool, opened);
        const std::optional<QUrl> url = paymentPageAddress(address, origin);
        QCOMPARE(url.has_value(), opened);
        // An accepted address must come back unchanged, its query included, since a payment page
        // may depend on it.
        if (url)
            QCOMPARE(url->toString(), address);
    }

    void qrImages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("address"); // "" when refused
        QTest::newRow("a path") << u"/static/qr/bank.png"_s << u"https://api.example.test"_s
                                << u"https://api.example.test/static/qr/bank.png"_s;
        // The slashes ending the origin are dropped before the path is added, so "//" and
        // "/static" meet in a single slash.
        QTest::newRow("one slash between origin and path")
            << u"/static/qr/bank.png"_s << u"https://api.example.test//"_s
            << u"https://api.example.test/static/qr/bank.png"_s;
        QTest::newRow("port kept")
            << u"/q.png"_s << u"http://127.0.0.1:8123"_s << u"http://127.0.0.1:8123/q.png"_s;
        // A path starting with two slashes names a host of its own when resolved against an
        // origin, so it would leave the backend.
        QTest::newRow("another host behind two slashes")
            << u"//evil.test/x.png"_s << u"https://api.example.test"_s << QString();
        QTest::newRow("no leading slash: user info")
            << u"@evil.test/x.png"_s << u"https://api.example.test"_s << QString();
        // Joined, the host would become api.example.test.evil.test, which is a different one from
        // the origin's.
        QTest::newRow("no leading slash: a longer host")
            << u".evil.test/x.png"_s << u"https://api.example.test"_s << QString();
        QTest::newRow("a full address")
            << u"https://evil.test/x.png"_s << u"https://api.example.test"_s << QString();
        // The string holds one backslash. Browsers read it as a slash in such addresses, which
        // makes this the two-slash case again.
        QTest::newRow("backslash")
            << u"/\\evil.test/x.png"_s << u"https://api.example.test"_s << QString();
        QTest::newRow("empty") << QString() << u"https://api.example.test"_s << QString();
    }
    void qrImages()
    {
        QFETCH(QString, path);
        QFETCH(QString, origin);
        QFETCH(QString, address);
        const std::optional<QUrl> url = qrImageAddress(path, origin);
        // A refusal is compared as an empty string, so the one text column covers both outcomes.
        QCOMPARE(url ? url->toString() : QString(), address);
    }
};

// These rules need no widgets, so a core application without a display is enough. The .moc include
// below is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCheckoutRules)
#include "test_checkout_rules.moc"
