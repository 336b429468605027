// The checkout's views drawn from given states: their texts and controls by key, the logos and
// the QR codes with their fallback.
#include "checkout_post.h"
#include "shop_fixture.h"

#include "features/shop/checkout_actions.h"
#include "features/shop/checkout_controller.h"
#include "features/shop/checkout_order_form.h"
#include "features/shop/checkout_paid_card.h"
#include "features/shop/checkout_pay_logo.h"
#include "features/shop/checkout_qr_image.h"
#include "features/shop/checkout_transfer_view.h"
#include "features/shop/checkout_waiting_view.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_button.h"

#include <QApplication>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

using Texts = QMap<QString, QString>;

namespace {

// The checkout's post with the group discussion among its contents too, with some of its keys
// replaced.
CatalogPostDetail post(const QByteArray &changes = "{}")
{
    // The changes are applied last, on top of the added discussion entry, so a change that names
    // "contents" would replace the discussion as well.
    Json json = checkoutPostJson();
    json["contents"].push_back(Json{{"key", "discussion"}, {"label", "GD"}});
    // A JSON merge patch merges objects key by key but replaces arrays whole.
    // {"you":{"holding":true}} therefore touches only that one flag, while a "topups" or
    // "gateways" list in the changes takes the place of the whole list. The default "{}" changes
    // nothing.
    json.merge_patch(Json::parse(changes.toStdString()));
    return CatalogPostDetail::fromJson(json);
}

// An order with a fixed id and summary. A gateway payment is told from a transfer by the gateway
// argument, and both optionals stay empty unless a test gives them. The amount is in whole rupees:
// 900 is drawn as "NPR 900".
OrderInfo order(const QString &status, std::optional<QString> note = std::nullopt,
                std::optional<QString> gateway = std::nullopt, qint64 amount = 900)
{
    // The values are positional and follow OrderInfo's own member order, in which the gateway
    // comes before the note. The parameters above have them the other way round, so take care when
    // adding one.
    return OrderInfo{
        u"ORD-1"_s,     u"Section Officer: 3 mock interviews"_s, amount, status, std::move(gateway),
        std::move(note)};
}

// The tests' one check for presence and absence: whatever findVisible returns null for counts as
// not shown.
bool shown(const QString &key, QWidget *root)
{
    return findVisible(key, root) != nullptr;
}

// Whether any pixel of the widget differs from its background white.
bool drawsSomething(QWidget *w)
{
    // The widget is rendered as it would be on screen, and the loops run over the image's own
    // size, which on a scaled display can be larger than the widget's. The first pixel that is not
    // white ends the search.
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) != QColor(Qt::white))
                return true;
    return false;
}

} // namespace

// Each test builds a CheckoutState by hand, places one view in a window, hands it the state
// through update() and then compares texts and visible keys. Presses go to callbacks that only
// note them in m_calls, so no controller runs and the state changes only where a test changes it.
// Qt Test calls init() and cleanup() around every data row, on this same object, which is why the
// window, the calls and the fixture have to be reset there.
class TestCheckoutViews : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> m_f; // only for the views that fetch
    // Owns the window and, as its parent, the view inside it. The raw pointers the tests hold die
    // with it.
    std::unique_ptr<QWidget> m_host;
    QStringList m_calls;

    // Callbacks that append one line each to m_calls, so that a test can compare what was asked
    // for, with which arguments and in which order. They capture this object, so the views holding
    // them must be gone before it is.
    CheckoutActions recording()
    {
        CheckoutActions a;
        // The step keeps its sign: plus on interviews is noted as "bump interview 1", minus on
        // practical sets as "bump practical -1".
        a.bump = [this](const TopupOffer &offer, int step) {
            m_calls << u"bump "_s + credit_kind::code(offer.kind) + u' ' + QString::number(step);
        };
        a.choose = [this](PayMethod m) { m_calls << u"choose "_s + pay_method::gateway(m); };
        a.pay = [this] { m_calls << u"pay"_s; };
        a.reopen = [this] { m_calls << u"reopen"_s; };
        a.tryAgain = [this] { m_calls << u"try again"_s; };
        a.check = [this] { m_calls << u"check"_s; };
        a.anotherWay = [this] { m_calls << u"another way"_s; };
        a.done = [this] { m_calls << u"done"_s; };
        return a;
    }
    // Puts a view into a new window, shows it and returns it with ownership passed to the window.
    // A second call deletes the earlier window along with its view, so a pointer from before must
    // not be used afterwards.
    template <class W> W *place(W *w)
    {
        m_host = std::make_unique<QWidget>();
        // The window takes the app's ink colour as its background, so the views and screenshots
        // are drawn against that and not the default palette.
        QPalette ink = m_host->palette();
        ink.setColor(QPalette::Window, Palette::ink);
        m_host->setPalette(ink);
        m_host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(m_host.get());
        w->setParent(m_host.get());
        layout->addWidget(w);
        // The stretch takes up the spare height, so the view keeps to its own height at the top
        // and is not pulled out to fill 900 pixels.
        layout->addStretch(1);
        m_host->resize(640, 900);
        // The window has to be on screen because the tests look for visible widgets and click
        // them. Both waits drop their result, so running out of time here does not by itself fail
        // a test.
        m_host->show();
        (void)QTest::qWaitForWindowExposed(m_host.get());
        (void)waitUntilLaidOut(m_host.get());
        return w;
    }

private Q_SLOTS:
    // The theme is set on the application once, before any view is built.
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // Any warning logged during a test fails it. Qt forgets this setting at the end of every
        // test function, so it is made here and not in initTestCase().
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        // Calls left over from the previous row would otherwise show up in this row's comparison.
        m_calls.clear();
    }
    void cleanup()
    {
        m_host.reset();
        m_f.reset(); // after the views: their QR codes may still be loading
    }

    // The form's lines, top-up section and Pay for each kind of order.
    void form_data()
    {
        QTest::addColumn<QByteArray>("changes");
        // -1 stands for no plan chosen and becomes an empty optional in form().
        QTest::addColumn<int>("planId");
        QTest::addColumn<QList<int>>("quantities"); // practical, discussion, interview
        // Maps a widget's key to its exact text; each key listed must also be visible.
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<bool>("payEnabled");
        QTest::newRow("plan of 1500: its line, no top-ups")
            << QByteArray("{}") << 3 << QList<int>{0, 0, 0}
            << Texts{{u"line-plan-label"_s, u"Full prep"_s},
                     {u"line-plan-detail"_s, u"2 practical sets, 1 mock interview"_s},
                     {u"line-plan-amount"_s, u"NPR 1,500"_s},
                     {u"checkout-total"_s, u"NPR 1,500"_s},
                     {u"checkout-pay"_s, u"Pay NPR 1,500"_s}}
            << QStringList{u"checkout-topups"_s, u"checkout-lines-empty"_s, u"line-interview"_s,
                           u"checkout-error"_s}
            << true;
        // A free plan still leaves the button on, only with other words. In the next row the total
        // is zero too, but there the button is off because nothing has been chosen.
        QTest::newRow("free plan without credits: no detail line")
            << QByteArray("{}") << 4 << QList<int>{0, 0, 0}
            << Texts{{u"line-plan-label"_s, u"Free trial"_s}, {u"checkout-pay"_s, u"Get it free"_s}}
            << QStringList{u"line-plan-detail"_s} << true;
        QTest::newRow("not holding, no plan: credits need a plan")
            << QByteArray("{}") << -1 << QList<int>{0, 0, 0}
            << Texts{{u"checkout-lines-empty"_s, u"Choose what to add below."_s},
                     {u"checkout-topups-need-plan"_s,
                      u"Credits can be added once you hold a plan for this "
                      u"post. Choose a plan first."_s},
                     {u"checkout-total"_s, u"NPR 0"_s}}
            << QStringList{u"line-plan"_s, u"stepper-interview"_s} << false;
        // The total is 150 + 200 + 300 = 650. The interview quantity of 1 is drawn as given
        // although the offer asks for at least 2: the form shows the minimum as text beside the
        // price.
        QTest::newRow("holder with one of each: singular lines")
            << QByteArray(R"({"you":{"holding":true},"topups":[
                   {"kind":"practical","price_npr":150},{"kind":"discussion","price_npr":200},
                   {"kind":"interview","price_npr":300,"min_qty":2}]})")
            << -1 << QList<int>{1, 1, 1}
            << Texts{{u"line-practical-label"_s, u"1 practical set"_s},
                     {u"line-discussion-label"_s, u"1 group discussion"_s},
                     {u"line-interview-label"_s, u"1 mock interview"_s},
                     {u"line-interview-amount"_s, u"NPR 300"_s},
                     {u"checkout-total"_s, u"NPR 650"_s},
                     {u"stepper-price-practical"_s, u"NPR 150 each"_s},
                     {u"stepper-price-interview"_s, u"NPR 300 each · at least 2 at a time"_s},
                     {u"stepper-qty-discussion"_s, u"1"_s}}
            << QStringList{u"checkout-lines-empty"_s, u"checkout-topups-need-plan"_s} << true;
        // Twice the three prices: 2 × (150 + 200 + 300) = 1,300. Without min_qty the offer has no
        // minimum to show.
        QTest::newRow("holder with two of each: plural lines")
            << QByteArray(R"({"you":{"holding":true},"topups":[
                   {"kind":"practical","price_npr":150},{"kind":"discussion","price_npr":200},
                   {"kind":"interview","price_npr":300}]})")
            << -1 << QList<int>{2, 2, 2}
            << Texts{{u"line-practical-label"_s, u"2 practical sets"_s},
                     {u"line-discussion-label"_s, u"2 group discussions"_s},
                     {u"line-interview-label"_s, u"2 mock interviews"_s},
                     {u"checkout-pay"_s, u"Pay NPR 1,300"_s}}
            << QStringList{} << true;
        // The list replaces the post's own gateways, so neither eSewa nor Khalti is left. Pay
        // stays off even though a plan is chosen and the state names eSewa as the method.
        QTest::newRow("no known gateway: nothing to choose, Pay off")
            << QByteArray(R"({"gateways":["paypal"]})") << 3 << QList<int>{0, 0, 0} << Texts{}
            << QStringList{u"pay-method-esewa"_s, u"pay-method-khalti"_s} << false;
    }
    void form()
    {
        QFETCH(QByteArray, changes);
        QFETCH(int, planId);
        QFETCH(QList<int>, quantities);
        QFETCH(Texts, texts);
        QFETCH(QStringList, absent);
        QFETCH(bool, payEnabled);
        CheckoutState state;
        state.quantities = {quantities[0], quantities[1], quantities[2]};
        // A method is set in every row, so when Pay is off the cause is the lines or the post's
        // gateways and not a missing choice.
        state.method = PayMethod::esewa;
        // The post and the plan are fixed when the form is built; quantities, method, busy and
        // error arrive later through update().
        auto *f = place(new OrderForm(
            post(changes), planId < 0 ? std::nullopt : std::optional(qint64(planId)), recording()));
        f->update(state);
        // Visibility is checked first, so that a missing widget is reported by its key.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            QVERIFY2(shown(it.key(), f), qPrintable(it.key()));
            QCOMPARE(textOf(it.key(), f), it.value());
        }
        for (const QString &key : absent)
            QVERIFY2(!shown(key, f), qPrintable(key));
        QCOMPARE(findVisible(u"checkout-pay"_s, f)->isEnabled(), payEnabled);
    }

    // A holder without a plan, with 5 practical sets in the order and Khalti chosen. The test
    // reads the controls, presses some of them, then updates the same form to a busy state with an
    // error.
    void formControls()
    {
        auto *f =
            place(new OrderForm(post(R"({"you":{"holding":true}})"), std::nullopt, recording()));
        CheckoutState state;
        state.method = PayMethod::khalti;
        state.setQuantity(CreditKind::practical, 5);
        f->update(state);
        // Methods in the post's order, each with its logo; the chosen one checked.
        QStringList rows;
        // Rows are collected by the start of their name and not one by one, so an extra method or
        // a changed order fails the comparison as well.
        for (auto *row : f->findChildren<QAbstractButton *>(QRegularExpression(u"^pay-method-"_s)))
            rows << row->objectName();
        QCOMPARE(rows, (QStringList{u"pay-method-esewa"_s, u"pay-method-khalti"_s,
                                    u"pay-method-manual"_s}));
        QVERIFY(findVisibleAs<QAbstractButton>(u"pay-method-khalti"_s, f)->isChecked());
        QVERIFY(!findVisibleAs<QAbstractButton>(u"pay-method-esewa"_s, f)->isChecked());
        for (const char *logo : {"logo-esewa", "logo-khalti", "logo-manual"})
            QVERIFY(shown(QString::fromLatin1(logo), f));
        // A stepper at 0: minus off, plus on; the tooltips name the kind.
        QVERIFY(!findVisible(u"stepper-minus-interview"_s, f)->isEnabled());
        // With 5 sets in the order there is something to take away, so this minus is on while the
        // one for interviews, at 0, is off.
        QVERIFY(findVisible(u"stepper-minus-practical"_s, f)->isEnabled());
        QCOMPARE(findVisible(u"stepper-plus-interview"_s, f)->toolTip(), u"More mock interviews"_s);
        QCOMPARE(findVisible(u"stepper-minus-interview"_s, f)->toolTip(),
                 u"Fewer mock interviews"_s);

        // These presses are only noted down. Nothing feeds them back into the state, so the form
        // still has 5 practical sets and Khalti when it is updated below.
        QVERIFY(click(u"stepper-plus-interview"_s, f));
        QVERIFY(click(u"stepper-minus-practical"_s, f));
        QVERIFY(click(u"pay-method-manual"_s, f));
        QVERIFY(click(u"checkout-pay"_s, f));
        // The whole list is compared, so each press must ask for exactly one thing, in this order.
        QCOMPARE(m_calls, (QStringList{u"bump interview 1"_s, u"bump practical -1"_s,
                                       u"choose manual"_s, u"pay"_s}));

        // Busy: Pay spins and cannot be pressed; the methods stay active. An error shows.
        state.busy = true;
        state.error = u"This plan is not offered for the post"_s;
        f->update(state);
        auto *pay = findVisibleAs<AppButton>(u"checkout-pay"_s, f);
        QVERIFY(pay->isBusy() && !pay->isEnabled());
        QVERIFY(findVisible(u"pay-method-esewa"_s, f)->isEnabled());
        QCOMPARE(textOf(u"checkout-error"_s, f), *state.error);
        // The error line is new and moves the others, so the layout has to settle before widths
        // are read and the picture is taken.
        QVERIFY(waitUntilLaidOut(m_host.get()));
        // 5 sets at NPR 150 each; the earlier presses on the steppers left the quantity alone.
        QCOMPARE(textOf(u"line-practical-amount"_s, f), u"NPR 750"_s);
        QVERIFY(findVisible(u"checkout-total"_s, f)->width() > 0);
        QVERIFY(!saveScreenshot(m_host.get(), u"checkout-form-busy"_s).isEmpty());
    }

    // Every control Tab reaches in each view shows that it holds the focus.
    void everyStopShowsItsFocus_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("order form with steppers and methods") << u"form"_s;
        QTest::newRow("waiting view") << u"waiting"_s;
        QTest::newRow("transfer view") << u"transfer"_s;
        QTest::newRow("paid card") << u"paid"_s;
    }
    // One state serves all the views, each branch adding the order and method its view needs. The
    // aim is to have as many controls as possible present and enabled, since Tab passes over
    // disabled ones.
    void everyStopShowsItsFocus()
    {
        QFETCH(QString, view);
        CheckoutState state;
        state.method = PayMethod::khalti;
        // A quantity above 0 turns on the minus button of the practical stepper and so adds it to
        // the stops.
        state.setQuantity(CreditKind::practical, 5);
        // Without a page address the waiting view has no reopen button and the transfer view no
        // send button, and neither would be tested.
        state.payUrl = u"https://pay.example.test/k/ORD-1"_s;
        QWidget *v = nullptr;
        if (view == u"form") {
            auto *f = place(
                new OrderForm(post(R"({"you":{"holding":true}})"), std::nullopt, recording()));
            f->update(state);
            v = f;
        } else if (view == u"waiting") {
            state.order = order(u"pending"_s);
            state.paidWith = PayMethod::khalti;
            auto *w = place(new WaitingView(recording()));
            w->update(state);
            v = w;
        } else if (view == u"transfer") {
            state.order = order(u"awaiting_payment"_s, std::nullopt, u"manual"_s);
            state.paidWith = PayMethod::manual;
            // No payment details are set in this state, so there are no QR codes to load and the
            // view can do without an API client.
            auto *t = place(new TransferView(recording(), u"https://api.example.test"_s, nullptr));
            t->update(state);
            v = t;
        } else {
            // The card is drawn from the order alone and has no update(). Its callback is empty
            // because nothing is pressed here.
            v = place(new PaidCard(order(u"paid"_s, std::nullopt, u"khalti"_s), [] {}));
        }
        // Qt gives keyboard focus only to widgets in the active window, so the test cannot go on
        // until this one is active.
        QApplication::setActiveWindow(m_host.get());
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        // Comparing with an empty list, and not just its size, makes a failure print the stops
        // concerned.
        QCOMPARE(stopsWithoutFocusLook(v), QStringList());
    }

    // The waiting view of a gateway payment in each of its states.
    void waiting_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("note");
        // Whether the state holds the address of the payment page.
        QTest::addColumn<bool>("payUrl");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reopen"); // "" when absent
        QTest::addColumn<QString>("press");  // what pressing reopen asks for
        QTest::addColumn<bool>("notOpened"); // the payment page could not be opened
        // Shared by the rows in which the payment is pending and no problem with opening the page
        // is known.
        const QString finish = u"Finish the payment in your browser (Khalti). This page updates "
                               u"by itself as soon as it comes through: you do not need to do "
                               u"anything here."_s;
        QTest::newRow("waiting") << u"pending"_s << QString() << true
                                 << u"Waiting for your payment"_s << finish
                                 << u"Open the payment page again"_s << u"reopen"_s << false;
        // The same button, keyed checkout-reopen, serves both cases: on a failed order it reads
        // "Try again" and calls tryAgain, otherwise it calls reopen.
        QTest::newRow("failed without a note")
            << u"failed"_s << QString() << true << u"The payment was not completed"_s
            << u"Nothing was charged. You can try again or pay another way."_s << u"Try again"_s
            << u"try again"_s << false;
        // The gateway's note takes the place of the stock sentence; the title stays the same.
        QTest::newRow("failed with the gateway's note")
            << u"failed"_s << u"The card was declined."_s << true
            << u"The payment was not completed"_s << u"The card was declined."_s << u"Try again"_s
            << u"try again"_s << false;
        QTest::newRow("no page address: no reopen")
            << u"pending"_s << QString() << false << u"Waiting for your payment"_s << finish
            << QString() << QString() << false;
        // The text no longer sends the user to the browser, since no page opened there. The button
        // for opening it stays.
        QTest::newRow("page not opened: no browser to finish in")
            << u"pending"_s << QString() << true << u"Waiting for your payment"_s
            << u"This page updates by itself as soon as your payment (Khalti) comes through."_s
            << u"Open the payment page again"_s << u"reopen"_s << true;
    }
    void waiting()
    {
        QFETCH(QString, status);
        QFETCH(QString, note);
        QFETCH(bool, payUrl);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, reopen);
        QFETCH(QString, press);
        QFETCH(bool, notOpened);
        CheckoutState state;
        // An empty column means no note at all, so the order gets an empty optional and not an
        // empty string.
        state.order = order(status, note.isEmpty() ? std::nullopt : std::optional(note));
        state.paidWith = PayMethod::khalti;
        if (payUrl)
            state.payUrl = u"https://pay.example.test/k/ORD-1"_s;
        if (notOpened) {
            // The problem and its address are set together, and the checks below expect both to be
            // shown, or neither.
            state.openProblem = CheckoutController::kOpenProblem;
            state.openProblemAddress = state.payUrl;
        }
        auto *v = place(new WaitingView(recording()));
        v->update(state);
        QCOMPARE(textOf(u"checkout-waiting-title"_s, v), title);
        QCOMPARE(textOf(u"checkout-waiting-text"_s, v), text);
        QCOMPARE(textOf(u"checkout-waiting-summary"_s, v), state.order->summary);
        QCOMPARE(textOf(u"checkout-waiting-amount"_s, v), u"NPR 900"_s);
        // The spinner and the failure icon exclude each other: every status but "failed" counts as
        // still waiting.
        QCOMPARE(shown(u"checkout-waiting-spinner"_s, v), status != u"failed");
        QCOMPARE(shown(u"checkout-failed-icon"_s, v), status == u"failed");
        QCOMPARE(shown(u"checkout-problem"_s, v), notOpened);
        QCOMPARE(shown(u"checkout-open-address"_s, v), notOpened);
        QCOMPARE(shown(u"checkout-reopen"_s, v), !reopen.isEmpty());
        if (!reopen.isEmpty()) {
            QCOMPARE(textOf(u"checkout-reopen"_s, v), reopen);
            QVERIFY(click(u"checkout-reopen"_s, v));
        }
        // Checking and paying another way are offered in every state, so both are pressed in every
        // row.
        QVERIFY(click(u"checkout-check"_s, v));
        QVERIFY(click(u"checkout-another"_s, v));
        QStringList expected{u"check"_s, u"another way"_s};
        // The reopen button, where there is one, was pressed before the other two, so its call
        // comes first.
        if (!press.isEmpty())
            expected.prepend(press);
        QCOMPARE(m_calls, expected);
        (void)saveScreenshot(m_host.get(),
                             u"checkout-waiting-"_s + QString::fromLatin1(QTest::currentDataTag())
                                                          .replace(u' ', u'-')
                                                          .replace(u':', u'-'));
    }

    // Which problem the view shows when there may be two, and what a retry does to the button. The
    // same view is updated three times, so each step also proves that the one before leaves
    // nothing behind.
    void waitingProblems()
    {
        CheckoutState state;
        state.order = order(u"failed"_s);
        state.paidWith = PayMethod::esewa;
        state.payUrl = u"https://pay.example.test/e/ORD-1"_s;
        state.openProblem = CheckoutController::kOpenProblem;
        auto *v = place(new WaitingView(recording()));
        v->update(state);
        QCOMPARE(textOf(u"checkout-problem"_s, v), CheckoutController::kOpenProblem);
        // Try again under way: spinning, not pressable; its failure shows instead.
        state.retrying = true;
        v->update(state);
        QVERIFY(!findVisible(u"checkout-reopen"_s, v)->isEnabled());
        state.retrying = false;
        // openProblem is still set at this point, so the comparison below shows that the error
        // wins over it.
        state.error = u"Our service is busy or restarting. Please try again in a minute."_s;
        v->update(state);
        QCOMPARE(textOf(u"checkout-problem"_s, v), *state.error);
        QVERIFY(findVisible(u"checkout-reopen"_s, v)->isEnabled());
    }

    // The transfer view in each state of its receipt.
    void transfer_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("orderNote");
        // Three cases: a text, an empty text, and "-", for which the state gets no payment details
        // at all. The last two must both end in the fallback sentence.
        QTest::addColumn<QString>("instructions"); // "-" for none at all
        QTest::addColumn<bool>("payUrl");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("send"); // "" when absent
        // Which of the three status lines must show; transfer() checks that the others are hidden.
        QTest::addColumn<QStringList>("statusKeys");
        const QString ask = u"Ask us how to pay by transfer, or choose eSewa or Khalti."_s;
        QTest::newRow("to be paid")
            << u"awaiting_payment"_s << QString() << u"Send to account 123 at Example Bank."_s
            << true << u"Send to account 123 at Example Bank."_s << u"Send the receipt"_s
            << QStringList{u"transfer-hint"_s};
        QTest::newRow("receipt under review")
            << u"awaiting_review"_s << QString() << u"Send to account 123."_s << true
            << u"Send to account 123."_s << u"Send another receipt"_s
            << QStringList{u"transfer-waiting"_s};
        // The refusal and the hint show together, as the user has to send a receipt again.
        QTest::newRow("receipt refused")
            << u"rejected"_s << u"Blurry photo"_s << u"x"_s << true << u"x"_s
            << u"Send the receipt"_s << QStringList{u"transfer-rejected"_s, u"transfer-hint"_s};
        QTest::newRow("no instructions")
            << u"awaiting_payment"_s << QString() << u"-"_s << true << ask << u"Send the receipt"_s
            << QStringList{u"transfer-hint"_s};
        // Without the address of the receipt page there is nothing for the send button to open, so
        // it is absent and only "another way" is left to press.
        QTest::newRow("an empty note, no receipt page")
            << u"awaiting_payment"_s << QString() << QString() << false << ask << QString()
            << QStringList{u"transfer-hint"_s};
    }
    void transfer()
    {
        QFETCH(QString, status);
        QFETCH(QString, orderNote);
        QFETCH(QString, instructions);
        QFETCH(bool, payUrl);
        QFETCH(QString, note);
        QFETCH(QString, send);
        QFETCH(QStringList, statusKeys);
        CheckoutState state;
        state.order = order(status, orderNote.isEmpty() ? std::nullopt : std::optional(orderNote),
                            u"manual"_s);
        state.paidWith = PayMethod::manual;
        // The second member, the list of QR codes, stays empty, which is why transfer-codes must
        // not show below and the null client is enough.
        if (instructions != u"-")
            state.manualInfo = ManualPayInfo{instructions, {}};
        if (payUrl)
            state.payUrl = u"https://pay.example.test/receipt/ORD-1"_s;
        auto *v = place(new TransferView(recording(), u"https://api.example.test"_s, nullptr));
        v->update(state);
        QCOMPARE(textOf(u"transfer-title"_s, v), u"Pay NPR 900 by transfer"_s);
        QCOMPARE(textOf(u"transfer-note"_s, v), note);
        QVERIFY(!shown(u"transfer-codes"_s, v));
        for (const char *key : {"transfer-waiting", "transfer-rejected", "transfer-hint"}) {
            const QString k = QString::fromLatin1(key);
            QCOMPARE(shown(k, v), statusKeys.contains(k));
        }
        // The order's note is set between the two fixed sentences, here "Blurry photo".
        if (status == u"rejected")
            QCOMPARE(textOf(u"transfer-rejected"_s, v),
                     u"Your receipt was not accepted: Blurry photo Send a new one."_s);
        // Unlike the waiting view, this one offers no button for checking the payment.
        QVERIFY(!shown(u"checkout-check"_s, v));
        QCOMPARE(shown(u"transfer-send"_s, v), !send.isEmpty());
        if (!send.isEmpty()) {
            QCOMPARE(textOf(u"transfer-send"_s, v), send);
            QVERIFY(click(u"transfer-send"_s, v));
        }
        QVERIFY(click(u"checkout-another"_s, v));
        // Sending a receipt goes through the same reopen action as opening a gateway's page; the
        // transfer view has no action of its own for it.
        const QStringList expected = send.isEmpty() ? QStringList{u"another way"_s}
                                                    : QStringList{u"reopen"_s, u"another way"_s};
        QCOMPARE(m_calls, expected);
    }

    // QR codes come from the backend without the token; one that cannot be had shows its label.
    void qrCodes()
    {
        // Kept in the member and not in a local, so that it outlives the view, whose loads use the
        // fixture's client and server.
        m_f = std::make_unique<ShopFixture>();
        ShopFixture &f = *m_f;
        QVERIFY(f.start());
        CheckoutState state;
        state.order = order(u"awaiting_payment"_s, std::nullopt, u"manual"_s);
        state.paidWith = PayMethod::manual;
        state.payUrl = u"http://127.0.0.1/receipt"_s;
        // One code for each outcome: a picture the server has, one it does not have, and an
        // address that begins with // and so names a host of its own instead of a path on the
        // backend.
        state.manualInfo = ManualPayInfo{u"Send to account 123."_s,
                                         {{u"Wallet"_s, u"/static/qr/wallet.png"_s},
                                          {u"Missing"_s, u"/static/qr/none.png"_s},
                                          {u"Elsewhere"_s, u"//evil.test/qr.png"_s}}};
        auto *v = place(new TransferView(recording(), f.backend->config().baseUrl,
                                         f.c().read(apiClientProvider)));
        v->update(state);
        // The key of each code ends in its label, so labels are what tells the codes of one order
        // apart.
        auto *wallet = findVisibleAs<QrImage>(u"transfer-qr-Wallet"_s, v);
        auto *missing = findVisibleAs<QrImage>(u"transfer-qr-Missing"_s, v);
        auto *elsewhere = findVisibleAs<QrImage>(u"transfer-qr-Elsewhere"_s, v);
        QVERIFY(wallet && missing && elsewhere);
        // Loading needs the event loop, which QTRY_VERIFY keeps running until the condition holds
        // or time runs out.
        QTRY_VERIFY(wallet->isLoaded());
        QTRY_VERIFY(missing->hasFailed());
        // No waiting here: by now the foreign address must already count as failed.
        QVERIFY(elsewhere->hasFailed());
        QCOMPARE(wallet->size(), QSize(180, 180));
        QCOMPARE(textOf(u"transfer-qr-label-Missing"_s, v), u"Missing"_s);
        // The images went out bare; nothing was asked of another host.
        const QList<dev::Request> asked = f.server().log("GET", u"/static/qr/wallet.png"_s);
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked.first().hasHeader("Authorization"));
        // The missing picture was asked for once, so its failure came from the server's answer and
        // not from a refusal to ask.
        QCOMPARE(f.count("GET", u"/static/qr/none.png"_s), 1);
        // Makes the failed code paint itself, so a warning while drawing the fallback would fail
        // the test too.
        QVERIFY(!missing->grab().toImage().isNull());
        // The same instructions again fetch nothing anew.
        v->update(state);
        // Still one request after the second update(), so an unchanged list of codes does not
        // start its loads again.
        QCOMPARE(f.count("GET", u"/static/qr/wallet.png"_s), 1);
        (void)waitUntilLaidOut(m_host.get());
        QVERIFY(!saveScreenshot(m_host.get(), u"checkout-transfer-qr"_s).isEmpty());
    }

    void logos()
    {
        // Each round's place() deletes the logo of the round before.
        for (const PayMethod m : {PayMethod::esewa, PayMethod::khalti, PayMethod::manual}) {
            auto *logo = place(new PayLogo(m));
            QCOMPARE(logo->size(), QSize(84, 40));
            // Transfer has no picture of its own, yet the next check demands that it draw
            // something as well.
            QCOMPARE(logo->hasPicture(), m != PayMethod::manual);
            QVERIFY2(drawsSomething(logo), qPrintable(pay_method::gateway(m)));
        }
    }

    void paid_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("line");
        QTest::newRow("khalti") << u"khalti"_s << qint64(1500) << u"NPR 1,500 · Khalti"_s;
        QTest::newRow("transfer") << u"manual"_s << qint64(900)
                                  << u"NPR 900 · Bank or wallet transfer"_s;
        // An empty column becomes an order without a gateway, for which the line ends in the plain
        // word "paid".
        QTest::newRow("free: no gateway") << QString() << qint64(0) << u"NPR 0 · paid"_s;
        // An unknown gateway gets the same plain ending, so its raw code never reaches the user.
        QTest::newRow("a gateway the client does not know")
            << u"paypal"_s << qint64(10) << u"NPR 10 · paid"_s;
    }
    void paid()
    {
        QFETCH(QString, gateway);
        QFETCH(qint64, amount);
        QFETCH(QString, line);
        const OrderInfo o =
            order(u"paid"_s, std::nullopt,
                  gateway.isEmpty() ? std::nullopt : std::optional(gateway), amount);
        // The card takes a single callback and not the whole set of actions, so it is given one
        // that notes "done" in the same list.
        auto *card = place(new PaidCard(o, [this] { m_calls << u"done"_s; }));
        QCOMPARE(textOf(u"checkout-paid-title"_s, card), u"Payment received"_s);
        QCOMPARE(textOf(u"checkout-paid-summary"_s, card), o.summary);
        QCOMPARE(textOf(u"checkout-paid-amount"_s, card), line);
        QCOMPARE(textOf(u"checkout-done"_s, card), u"Start practising"_s);
        QVERIFY(click(u"checkout-done"_s, card));
        QCOMPARE(m_calls, QStringList{u"done"_s});
    }
};

// Creates the QApplication that the theme and the widgets need, then runs the tests. The .moc file
// is included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestCheckoutViews)
#include "test_checkout_views.moc"
