#include "data/shop_records.h"
#include "record_fixture.h"

#include <QTest>

using namespace zp;

using zp::test::loadFixture;
using zp::test::opt;
using zp::test::parse;
using zp::test::patched;
using zp::test::q;

namespace {

QVariantMap fields(const CatalogPostDetail &d)
{
    QVariantMap m;
    m[QStringLiteral("name")] = d.name;
    m[QStringLiteral("commissionLabel")] = opt(d.commissionLabel());
    m[QStringLiteral("formatLabel")] = d.formatLabel();
    m[QStringLiteral("hasDiscussion")] = d.hasDiscussion;
    m[QStringLiteral("computerPhase")] = d.computerPhase().has_value();
    m[QStringLiteral("discussionPhase")] = d.discussionPhase().has_value();
    m[QStringLiteral("jobDetails")] = opt(d.jobDetails);
    QStringList links;
    for (const SyllabusLink &link : d.syllabusFiles) {
        links.append(link.label + QLatin1Char('|') + link.url.toString());
    }
    m[QStringLiteral("syllabus")] = links;
    QStringList services;
    for (ServiceKind kind : d.services()) {
        services.append(serviceKindName(kind));
    }
    m[QStringLiteral("services")] = services;
    m[QStringLiteral("plans[0].includes")] = d.plans.value(0).includes();
    m[QStringLiteral("plans[1].includes")] = d.plans.value(1).includes();
    m[QStringLiteral("topup(practical).minQty")] =
        d.topup(CreditKind::practical) ? QVariant(d.topup(CreditKind::practical)->minQty)
                                       : QVariant();
    m[QStringLiteral("topup(interview).minQty")] =
        d.topup(CreditKind::interview) ? QVariant(d.topup(CreditKind::interview)->minQty)
                                       : QVariant();
    m[QStringLiteral("topup(discussion)")] = d.topup(CreditKind::discussion).has_value();
    m[QStringLiteral("gateways")] = d.gateways;
    m[QStringLiteral("you.daysLeft")] = d.you ? opt(d.you->daysLeft) : QVariant();
    m[QStringLiteral("you.practicals")] = d.you ? QVariant(d.you->practicals) : QVariant();
    m[QStringLiteral("you")] = d.you.has_value();
    return m;
}

} // namespace

class TestShopModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void npr_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("NPR 0");
        QTest::newRow("three digits") << qint64(950) << QStringLiteral("NPR 950");
        QTest::newRow("four digits") << qint64(1500) << QStringLiteral("NPR 1,500");
        QTest::newRow("six digits") << qint64(100000) << QStringLiteral("NPR 100,000");
        QTest::newRow("seven digits") << qint64(1234567) << QStringLiteral("NPR 1,234,567");
        QTest::newRow("negative") << qint64(-2500) << QStringLiteral("NPR -2,500");
        QTest::newRow("negative thousand") << qint64(-1000) << QStringLiteral("NPR -1,000");
        QTest::newRow("smallest whole") << std::numeric_limits<qint64>::min()
                                        << QStringLiteral("NPR -9,223,372,036,854,775,808");
    }
    void npr()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(zp::npr(amount), text);
    }

    void olderVersion_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("older");
        QTest::newRow("next patch") << QStringLiteral("1.3.2") << true;
        QTest::newRow("shorter but newer") << QStringLiteral("1.4") << true;
        QTest::newRow("numeric not textual") << QStringLiteral("1.10.0") << true;
        QTest::newRow("two-digit patch") << QStringLiteral("1.3.10") << true;
        QTest::newRow("same") << QStringLiteral("1.3.1") << false;
        QTest::newRow("build suffix ignored") << QStringLiteral("1.3.1+7") << false;
        QTest::newRow("pre-release suffix ignored") << QStringLiteral("1.3.1-beta") << false;
        QTest::newRow("shorter equal") << QStringLiteral("1.3") << false;
        QTest::newRow("older") << QStringLiteral("1.2.9") << false;
        QTest::newRow("letter piece reads 0") << QStringLiteral("r2.0") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces trimmed") << QStringLiteral("  1.3.2  ") << true;
        QTest::newRow("cut at inner space") << QStringLiteral("1.3 .9") << false;
        QTest::newRow("empty piece reads 0") << QStringLiteral("1..9") << false;
        QTest::newRow("trailing zero equal") << QStringLiteral("1.3.1.0") << false;
        QTest::newRow("extra place newer") << QStringLiteral("1.3.1.1") << true;
    }
    void olderVersion()
    {
        QFETCH(QString, other);
        QFETCH(bool, older);
        QCOMPARE(isVersionOlder(QStringLiteral("1.3.1"), other), older);
        QCOMPARE(isOlderVersion(other), older); // this build is 1.3.1
    }

    void creditCounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("two practical")
            << int(CreditKind::practical) << qint64(2) << QStringLiteral("2 practical sets");
        QTest::newRow("one interview")
            << int(CreditKind::interview) << qint64(1) << QStringLiteral("1 mock interview");
        QTest::newRow("zero discussion")
            << int(CreditKind::discussion) << qint64(0) << QStringLiteral("0 group discussions");
    }
    void creditCounts()
    {
        QFETCH(int, kind);
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(credit_kind::count(CreditKind(kind), n), text);
    }

    void enumParsing()
    {
        QCOMPARE(pay_method::parse(QStringLiteral("esewa")), PayMethod::esewa);
        QCOMPARE(pay_method::parse(QStringLiteral("manual")), PayMethod::manual);
        QCOMPARE(pay_method::parse(QStringLiteral("Khalti")), std::nullopt);
        QCOMPARE(pay_method::parse(std::nullopt), std::nullopt);
        QCOMPARE(pay_method::label(PayMethod::manual), QStringLiteral("Bank or wallet transfer"));
        QCOMPARE(notice_level::parse(QStringLiteral("urgent")), NoticeLevel::urgent);
        QCOMPARE(notice_level::parse(QStringLiteral("URGENT")), NoticeLevel::info);
        QCOMPARE(notice_level::parse(QStringLiteral("critical")), NoticeLevel::info);
        QCOMPARE(notice_level::parse(std::nullopt), NoticeLevel::info);
        QCOMPARE(credit_kind::parse(QStringLiteral("typing")), CreditKind::practical);
        QCOMPARE(credit_kind::parse(QStringLiteral("discussion")), CreditKind::discussion);
    }

    void updateInfo()
    {
        const UpdateInfo empty = UpdateInfo::fromJson(Json::object());
        QVERIFY(!empty.updateAvailable);
        QVERIFY(!empty.mandatory);
        QVERIFY(!empty.version && !empty.url && !empty.sha256 && !empty.signature);
        QVERIFY(empty.notes.isEmpty());
        QCOMPARE(empty.size, 0);

        const UpdateInfo full = UpdateInfo::fromJson(parse(q(
            "{'update_available': true, 'mandatory': null, 'version': '1.4.0',"
            " 'notes': ['a', 'b'], 'url': 'u', 'sha256': 'ab', 'size': 10.7, 'signature': 's'}")));
        QVERIFY(full.updateAvailable);
        QVERIFY(!full.mandatory);
        QCOMPARE(full.notes, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(full.size, 10);
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)UpdateInfo::fromJson(parse(q("{'notes': ['a', 1]}"))));
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)UpdateInfo::fromJson(parse(q("{'mandatory': 'yes'}"))));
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
        QTest::newRow("fraction truncated")
            << q("{'/amount_npr': 1499.99}") << true << qint64(1499) << false << false;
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

        const PayStart start = PayStart::fromJson(Json{{"gateway", "esewa"}, {"order", json}});
        QCOMPARE(start.order.publicId, QStringLiteral("ord-1"));
        QVERIFY(!start.payUrl);
    }

    void payments()
    {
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
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)ManualPayInfo::fromJson(parse(q("{'qr': ['x']}"))));
        QVERIFY_THROWS_EXCEPTION(
            JsonParseError, (void)ManualPayInfo::fromJson(parse(q("{'qr': [{'label': 'B'}]}"))));
    }

    void noticesAndHelp()
    {
        const AppNotice notice =
            AppNotice::fromJson(parse(q("{'id': 4, 'message': 'Hi', 'level': 'URGENT'}")));
        QCOMPARE(notice.level, NoticeLevel::info);
        QVERIFY(!notice.linkUrl);
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)AppNotice::fromJson(parse(q("{'id': 4, 'level': 'info'}"))));

        const HelpVideos help = HelpVideos::fromJson(
            parse(q("{'typing': 'https://v/t', 'practical': '', 'discussion': 3, 'x': null,"
                    " 'y': {'a': 'b'}, 'z': ['c'], 'flag': true, 'interview': 'https://v/i'}")));
        const QList<std::pair<QString, QString>> expected{
            {QStringLiteral("typing"), QStringLiteral("https://v/t")},
            {QStringLiteral("interview"), QStringLiteral("https://v/i")}};
        QCOMPARE(help.videos, expected);
        QCOMPARE(help.find(QStringLiteral("practical")), std::nullopt);
    }

    void catalogPost_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("field"); // empty: the parse fails
        QTest::addColumn<QVariant>("expected");
        auto gives = [](const char *name, const char *patch, const char *field, QVariant v) {
            QTest::newRow(name) << q(patch) << QString::fromLatin1(field) << v;
        };
        auto fails = [](const char *name, const char *patch) {
            QTest::newRow(name) << q(patch) << QString() << QVariant();
        };
        gives("commission label", "", "commissionLabel", QStringLiteral("Lok Sewa PSC"));
        gives("no commission no label", "{'/commission': null}", "commissionLabel", QVariant());
        gives("full format", "", "formatLabel",
              QStringLiteral("Computer test, group discussion and interview"));
        gives("no discussion format", "{'/has_discussion': false}", "formatLabel",
              QStringLiteral("Computer test and interview"));
        gives("interview only", "{'/interview_only': true}", "formatLabel",
              QStringLiteral("Interview only"));
        gives("interview only defaults to no discussion", "{'/interview_only': true}",
              "hasDiscussion", false);
        gives("interview only with discussion",
              "{'/interview_only': true, '/has_discussion': true}", "formatLabel",
              QStringLiteral("Group discussion and interview only"));
        gives("interview only has no computer phase", "{'/interview_only': true}", "computerPhase",
              false);
        gives("discussion date without discussion", "{'/has_discussion': false}", "discussionPhase",
              false);
        gives("syllabus links skip unfit entries", "", "syllabus",
              QStringList{QStringLiteral("Syllabus|https://example.org/s.pdf"),
                          QStringLiteral("|http://example.org/upper.pdf")});
        fails("syllabus url of wrong kind fails", "{'/syllabus_files/0/url': 3}");
        fails("syllabus not a list fails", "{'/syllabus_files': 'x'}");
        gives("services in order", "", "services",
              QStringList{QStringLiteral("typing"), QStringLiteral("practical"),
                          QStringLiteral("interview")});
        gives("discussion needs its content line and the flag", "{'/contents/1/key': 'discussion'}",
              "services",
              QStringList{QStringLiteral("typing"), QStringLiteral("discussion"),
                          QStringLiteral("interview")});
        gives("discussion content without the flag",
              "{'/contents/1/key': 'discussion', '/has_discussion': false}", "services",
              QStringList{QStringLiteral("typing"), QStringLiteral("interview")});
        fails("content without label fails", "{'/contents/0/label': '<absent>'}");
        gives("plan includes skips zeros", "", "plans[0].includes",
              QStringLiteral("2 group discussions, 1 mock interview"));
        gives("empty plan includes nothing", "", "plans[1].includes", QString());
        gives("unknown topup kind is practical", "", "topup(practical).minQty", qint64(2));
        gives("min qty defaults to 1", "", "topup(interview).minQty", qint64(1));
        gives("no topup of a kind", "", "topup(discussion)", false);
        gives("you read", "", "you.daysLeft", qint64(40));
        gives("you defaults", "", "you.practicals", qint64(3));
        gives("you absent", "{'/you': null}", "you", false);
        fails("you without holding fails", "{'/you/holding': '<absent>'}");
        fails("bad plan fails the post", "{'/plans/0/price_npr': 'free'}");
        fails("post fields still checked", "{'/slug': '<absent>'}");
        fails("day as date-time fails", "{'/computer_test_date': '2026-02-01T00:00:00'}");
    }
    void catalogPost()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, field);
        const Json json = patched(loadFixture(QStringLiteral("catalog_post_detail")), patch);
        if (field.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)CatalogPostDetail::fromJson(json));
            return;
        }
        const QVariantMap got = fields(CatalogPostDetail::fromJson(json));
        QVERIFY2(got.contains(field), qPrintable(field));
        QTEST(got.value(field), "expected");
    }

    void catalogPostPhasesUseToday()
    {
        const QDate today = QDate::currentDate();
        Json json = loadFixture(QStringLiteral("catalog_post_detail"));
        json["computer_test_date"] = today.addDays(-1).toString(Qt::ISODate).toStdString();
        json["computer_test_end_date"] = today.addDays(1).toString(Qt::ISODate).toStdString();
        json["interview_date"] = today.addDays(5).toString(Qt::ISODate).toStdString();
        json["interview_end_date"] = nullptr;
        const CatalogPost post = CatalogPost::fromJson(json);
        QCOMPARE(post.computerPhase(), (ExamDateWindow{true, 0}));
        QCOMPARE(post.interviewPhase(), (ExamDateWindow{false, 5}));
    }
};

QTEST_GUILESS_MAIN(TestShopModels)
#include "test_shop_records.moc"
