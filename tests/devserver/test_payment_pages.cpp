// The development backend's payment pages: what each form does to the order, and who may open
// them.
#include "routes.h"
#include "seed_catalog.h"

#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using dev::Json;
using namespace Qt::StringLiterals;

// Drives the payment pages over real HTTP against a server running in the test process, and checks
// each answer's status code together with the order's state in the store. A test gets an order and
// its page address from started(), posts to addresses derived from that page, and then reads the
// order straight from the store. App calls carry the candidate's bearer token, while page requests
// carry only what is in the address. Store, server, client and session are rebuilt around every
// test, so no order outlives the test or data row that made it.
class TestPaymentPages : public QObject {
    Q_OBJECT

    std::unique_ptr<dev::SeedStore> m_store;
    std::unique_ptr<dev::DevServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    QByteArray m_token;

    struct Answer {
        int status = 0;
        QByteArray body;
    };

    // Takes ownership of the reply and runs the event loop until it finishes. On a timeout the
    // Answer keeps status 0 and an empty body, so a comparison with a real HTTP code fails instead
    // of hanging.
    Answer send(QNetworkReply *raw)
    {
        std::unique_ptr<QNetworkReply> reply(raw);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }))
            return {};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->readAll()};
    }
    // A null body, the default, is sent as no bytes at all rather than as the JSON text "null".
    Answer api(const QByteArray &method, const QString &path, const Json &body = nullptr)
    {
        QNetworkRequest request(m_server->url().resolved(QUrl(path)));
        request.setRawHeader("Authorization", "Bearer " + m_token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const QByteArray bytes =
            body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
        return send(m_nam->sendCustomRequest(request, method, bytes));
    }
    // Reads the store directly, so a wrong HTTP answer cannot hide what really happened to the
    // order. The id must belong to an existing order, as the result is dereferenced unchecked.
    QString status(const QString &id) { return m_store->catalog.order(id)->status; }
    // A new order of post 12 with its payment started: its public id and page address.
    std::pair<QString, QUrl> started(const char *gateway)
    {
        const Answer created = api("POST", u"/orders"_s,
                                   Json{{"post_id", 12},
                                        {"plan_id", 31},
                                        {"practical", 0},
                                        {"discussion", 0},
                                        {"interview", 0}});
        // The status codes are not compared here: a refused order or payment shows up as an
        // exception from parse() or at().
        const QString id = QString::fromStdString(
            Json::parse(created.body.toStdString()).at("public_id").get<std::string>());
        const Answer paid = api("POST", u"/orders/"_s + id + u"/pay"_s, Json{{"gateway", gateway}});
        const Json start = Json::parse(paid.body.toStdString());
        return {id, QUrl(QString::fromStdString(start.at("pay_url").get<std::string>()))};
    }
    // Only the path changes, so the query with the page's secret goes along: /pay/khalti/ID?t=S
    // with "confirm" becomes /pay/khalti/ID/confirm?t=S.
    QUrl step(const QUrl &page, const char *name)
    {
        QUrl url(page);
        url.setPath(page.path() + u'/' + QString::fromLatin1(name));
        return url;
    }
    Answer post(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        return send(m_nam->post(request, QByteArray()));
    }
    Answer receipt(const QUrl &page, const QByteArray &bytes)
    {
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       u"form-data; name=\"receipt\"; filename=\"r.png\""_s);
        part.setBody(bytes);
        form->append(part);
        QNetworkReply *reply = m_nam->post(QNetworkRequest(step(page, "receipt")), form);
        // The upload reads from the form while it is being sent, so the form must live as long as
        // the reply; as its child it is deleted with it.
        form->setParent(reply);
        return send(reply);
    }

private Q_SLOTS:
    // Runs before every test function and every data row. Any warning logged during the test fails
    // it.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_store = std::make_unique<dev::SeedStore>();
        m_server = std::make_unique<dev::DevServer>();
        dev::installAllRoutes(*m_server, *m_store);
        // Port 0 lets the system pick a free port, which is why addresses are built from
        // m_server->url().
        QVERIFY(m_server->listen(0));
        m_nam = std::make_unique<QNetworkAccessManager>();
        m_token = m_store->openSession(dev::SeedStore::kCandidateId, u"dev"_s);
    }
    void cleanup()
    {
        // Reverse order of creation: the client goes before the server it talks to, and the server
        // before the store its routes were installed with.
        m_nam.reset();
        m_server.reset();
        m_store.reset();
    }

    // The gateway's page: looking at it changes nothing, its forms do.
    void gatewayForms_data()
    {
        // The three lists run in parallel: entry i of codes and statuses is what must hold right
        // after step i, so they need equal lengths.
        QTest::addColumn<QStringList>("steps"); // "view", "pay", "cancel", "repay"
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("pay") << QStringList{u"view"_s, u"pay"_s} << QList<int>{200, 200}
                             << QStringList{u"pending"_s, u"paid"_s};
        QTest::newRow("paid twice: the second is refused")
            << QStringList{u"pay"_s, u"pay"_s} << QList<int>{200, 409}
            << QStringList{u"paid"_s, u"paid"_s};
        // The gateway's cancel leaves the order failed, and paying on the page then gets 409.
        // Starting the payment again through the app puts it back to pending, after which the same
        // page address can be paid.
        QTest::newRow("cancelled, paid again through the app")
            << QStringList{u"cancel"_s, u"pay"_s, u"repay"_s, u"pay"_s}
            << QList<int>{200, 409, 200, 200}
            << QStringList{u"failed"_s, u"failed"_s, u"pending"_s, u"paid"_s};
    }
    void gatewayForms()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, statuses);
        auto [id, page] = started("khalti");
        QCOMPARE(page.path(), u"/pay/khalti/"_s + id);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            Answer a;
            if (steps[i] == u"view") {
                a = send(m_nam->get(QNetworkRequest(page)));
                QVERIFY(a.body.contains("<form id=\"pay\""));
                QVERIFY(a.body.contains("<form id=\"cancel\""));
                QVERIFY(a.body.contains("NPR 1,500"));
            } else if (steps[i] == u"repay") {
                // The answer's new pay_url is not read; later steps go on using the first page
                // address.
                a = api("POST", u"/orders/"_s + id + u"/pay"_s, Json{{"gateway", "khalti"}});
            } else {
                a = post(step(page, steps[i] == u"pay" ? "confirm" : "cancel"));
            }
            QCOMPARE(a.status, codes[i]);
            QCOMPARE(status(id), statuses[i]);
        }
    }

    // Only the address with the order's secret opens its page.
    void pagesNeedTheirSecret_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("no secret") << u"no-secret"_s;
        QTest::newRow("wrong secret") << u"wrong-secret"_s;
        QTest::newRow("another gateway") << u"gateway"_s;
    }
    void pagesNeedTheirSecret()
    {
        QFETCH(QString, change);
        auto [id, page] = started("esewa");
        QUrl url = page;
        if (change == u"no-secret")
            url.setQuery(QString());
        else if (change == u"wrong-secret")
            url.setQuery(u"t=guess"_s);
        else
            url.setPath(u"/pay/khalti/"_s + id);
        QCOMPARE(send(m_nam->get(QNetworkRequest(url))).status, 404);
        // step() carries the altered address over, so the form is tried with the same defect as
        // the page, and the order must stay pending.
        QCOMPARE(post(step(url, "confirm")).status, 404);
        QCOMPARE(status(id), u"pending"_s);
    }

    // A transfer: its receipt, a refusal, a new receipt and the desk's approval.
    void receipts()
    {
        auto [id, page] = started("manual");
        QCOMPARE(status(id), u"awaiting_payment"_s);
        const Answer shown = send(m_nam->get(QNetworkRequest(page)));
        QCOMPARE(shown.status, 200);
        QVERIFY(shown.body.contains("<form id=\"receipt\""));
        QCOMPARE(post(step(page, "confirm")).status, 404); // no gateway to pay at
        // An empty file is refused and the order goes on waiting for a receipt.
        QCOMPARE(receipt(page, QByteArray()).status, 422);
        QCOMPARE(status(id), u"awaiting_payment"_s);
        QCOMPARE(receipt(page, "photo").status, 200);
        QCOMPARE(status(id), u"awaiting_review"_s);
        // Under review: the desk decides, the candidate cannot cancel it.
        QCOMPARE(api("POST", u"/orders/"_s + id + u"/cancel"_s).status, 409);
        // The desk's decision is made directly on the store, as no page is involved. The reason
        // given must then appear on the candidate's page, and a rejected order accepts another
        // receipt.
        QVERIFY(m_store->catalog.review(id, false, u"Blurry photo"_s));
        QCOMPARE(status(id), u"rejected"_s);
        QVERIFY(send(m_nam->get(QNetworkRequest(page))).body.contains("Blurry photo"));
        QCOMPARE(receipt(page, "a sharper photo").status, 200);
        QCOMPARE(status(id), u"awaiting_review"_s);
        QVERIFY(m_store->catalog.review(id, true, std::nullopt));
        QCOMPARE(status(id), u"paid"_s);
        QCOMPARE(receipt(page, "late").status, 409);
    }

    // Two different cancels meet here: the one on the gateway's page ends the payment and leaves
    // the order failed, while the app's call cancels the order itself. The latter is refused with
    // 409 once paid, but turns a failed order into a cancelled one.
    void cancelKeepsWhatIsPaid()
    {
        auto [paid, page] = started("esewa");
        QCOMPARE(post(step(page, "confirm")).status, 200);
        QCOMPARE(api("POST", u"/orders/"_s + paid + u"/cancel"_s).status, 409);
        QCOMPARE(status(paid), u"paid"_s);
        auto [failed, failedPage] = started("esewa");
        QCOMPARE(post(step(failedPage, "cancel")).status, 200);
        QCOMPARE(api("POST", u"/orders/"_s + failed + u"/cancel"_s).status, 200);
        QCOMPARE(status(failed), u"cancelled"_s);
    }

    void qrPictures()
    {
        const Answer manual = api("GET", u"/payments/manual"_s);
        const Json info = Json::parse(manual.body.toStdString());
        QCOMPARE(info.at("qr").size(), 2u);
        for (const Json &code : info.at("qr")) {
            const QString path = QString::fromStdString(code.at("url").get<std::string>());
            QVERIFY(path.startsWith(u"/static/qr/"_s));
            // Sent without the Authorization header, so the pictures must load without a session.
            QNetworkRequest request(m_server->url().resolved(QUrl(path)));
            const Answer picture = send(m_nam->get(request));
            QCOMPARE(picture.status, 200);
            const QImage image = QImage::fromData(picture.body, "PNG");
            QVERIFY(!image.isNull());
            QCOMPARE(image.size(), QSize(174, 174));
        }
        // A name that is not served gets 404.
        QCOMPARE(send(m_nam->get(QNetworkRequest(
                          m_server->url().resolved(QUrl(u"/static/qr/other.png"_s)))))
                     .status,
                 404);
    }
};

// No GUI application is needed: QImage decodes PNG data without one, and the network classes only
// need the core event loop.
QTEST_GUILESS_MAIN(TestPaymentPages)
#include "test_payment_pages.moc"
