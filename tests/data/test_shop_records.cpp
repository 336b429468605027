/*
 * Checks how shop records are read from JSON: which fields are required, which fall back to a
 * default, and how status text turns into answers such as paid, settled or waiting. The order
 * cases start from one complete order, change a single field by a patch, and expect either a
 * parsed record or a JsonParseError. Payment notices and manual payment details are parsed from
 * small literals instead.
 */
#include "data/shop_records.h"
#include "record_fixture.h"

#include <QTest>

using namespace zp;

using zp::test::parse;
using zp::test::patched;
using zp::test::q;

class TestShopRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() before each test function and each data row. The pattern matches any
    // message, so a warning logged while parsing fails the row even when the values are right.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void enumParsing()
    {
        QCOMPARE(pay_method::parse(QStringLiteral("esewa")), PayMethod::esewa);
        QCOMPARE(pay_method::parse(QStringLiteral("manual")), PayMethod::manual);
        // Unrecognised text gives nullopt rather than a default method, and so does an absent
        // value.
        QCOMPARE(pay_method::parse(QStringLiteral("Khalti")), std::nullopt);
        QCOMPARE(pay_method::parse(std::nullopt), std::nullopt);
        QCOMPARE(pay_method::label(PayMethod::manual), QStringLiteral("Bank or wallet transfer"));
    }

    void orders_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("settled");
        QTest::newRow("pending") << QByteArray() << true << qint64(1500) << false << false;
        QTest::newRow("paid") << q("{'/status': 'paid'}") << true << qint64(1500) << true << true;
        QTest::newRow("cancelled settles")
            << q("{'/status': 'cancelled'}") << true << qint64(1500) << false << true;
        QTest::newRow("rejected settles")
            << q("{'/status': 'rejected'}") << true << qint64(1500) << false << true;
        QTest::newRow("status compared exactly")
            << q("{'/status': 'PAID'}") << true << qint64(1500) << false << false;
        // Rounding would give 1500, the same as the unpatched order, so 1499 proves both that the
        // patch applied and that the fraction was cut.
        QTest::newRow("fraction truncated")
            << q("{'/amount_npr': 1499.99}") << true << qint64(1499) << false << false;
        // In rows that must not parse, the last three values are fillers: orders() returns before
        // reading them.
        QTest::newRow("post id absent fails though not kept")
            << q("{'/post_id': '<absent>'}") << false << qint64(0) << false << false;
        QTest::newRow("bad created_at fails though not kept")
            << q("{'/created_at': 5}") << false << qint64(0) << false << false;
        QTest::newRow("summary absent fails")
            << q("{'/summary': '<absent>'}") << false << qint64(0) << false << false;
    }
    void orders()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, parses);
        const Json base = parse(q("{'public_id': 'ord-1', 'post_id': 12, 'summary': 'Basic',"
                                  " 'amount_npr': 1500, 'status': 'pending', 'gateway': 'paypal',"
                                  " 'created_at': '2026-01-02T10:00:00Z'}"));
        const Json json = patched(base, patch);
        if (!parses) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)OrderInfo::fromJson(json));
            return;
        }
        const OrderInfo order = OrderInfo::fromJson(json);
        QTEST(order.amountNpr, "amount");
        QTEST(order.isPaid(), "paid");
        QTEST(order.isSettled(), "settled");
        QCOMPARE(order.gateway, QStringLiteral("paypal")); // unknown gateway kept as text

        // The patched order is nested whole under "order". Its gateway stays "paypal" beside the
        // outer "esewa", and with no payment URL in the JSON payUrl stays empty.
        const PayStart start = PayStart::fromJson(Json{{"gateway", "esewa"}, {"order", json}});
        QCOMPARE(start.order.publicId, QStringLiteral("ord-1"));
        QVERIFY(!start.payUrl);
    }

    void payments()
    {
        // Only the id and status are given, so the amount falls back to 0 and the time stays
        // unset.
        const PaymentNotice bare =
            PaymentNotice::fromJson(parse(q("{'public_id': 'p', 'status': 'awaiting_review'}")));
        QCOMPARE(bare.amountNpr, 0);
        QVERIFY(!bare.when);
        QVERIFY(bare.isWaiting());
        QVERIFY(
            !PaymentNotice::fromJson(parse(q("{'public_id': 'p', 'status': 'AWAITING_REVIEW'}")))
                 .isWaiting());

        const ManualPayInfo manual = ManualPayInfo::fromJson(
            parse(q("{'qr': [{'label': 'Bank', 'url': 'https://q/1.png'}]}")));
        QCOMPARE(manual.note, QString());
        QCOMPARE(manual.qr.size(), 1);
        QCOMPARE(manual.qr[0].first, QStringLiteral("Bank"));
        // One bad entry fails the whole parse: first an entry that is not an object, then one
        // without its url.
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)ManualPayInfo::fromJson(parse(q("{'qr': ['x']}"))));
        QVERIFY_THROWS_EXCEPTION(
            JsonParseError, (void)ManualPayInfo::fromJson(parse(q("{'qr': [{'label': 'B'}]}"))));
    }
};

QTEST_GUILESS_MAIN(TestShopRecords)
#include "test_shop_records.moc"
