/*
 * Checks how catalog JSON becomes typed records: enum words and count texts, notices, help videos,
 * and the large post detail record. The post tests are table driven. A row names a JSON patch, one
 * output field and its expected value; the patch is applied to a freshly loaded fixture, the
 * result is parsed and flattened into a map, and the named entry is compared. A row with an empty
 * field name expects parsing to throw instead. The date test sits apart because its input has to
 * be built from the current day.
 */
#include "data/catalog_records.h"
#include "record_fixture.h"

#include <QTest>

using namespace zp;

using zp::test::loadFixture;
using zp::test::opt;
using zp::test::parse;
using zp::test::patched;
using zp::test::q;

namespace {

// Flattens the record into named variants so one test body can check any property. Every entry is
// computed for every successful row, so each expression here must cope with data that another row
// has removed. A new row may only use a key that is set here.
QVariantMap fields(const CatalogPostDetail &d)
{
    QVariantMap m;
    m[QStringLiteral("name")] = d.name;
    // An absent label has to arrive as an invalid QVariant, which is what the row without a
    // commission compares against.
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
    // value() returns a default-constructed plan when the index is past the end, where indexing
    // would be out of bounds.
    m[QStringLiteral("plans[0].includes")] = d.plans.value(0).includes();
    m[QStringLiteral("plans[1].includes")] = d.plans.value(1).includes();
    // The lookup is tested before it is dereferenced; a kind with no top-up gives an invalid
    // QVariant, which stays distinct from a quantity of 0.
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

class TestCatalogRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row. The warning filter lasts
    // for a single run, so it has to be set again here; the pattern matches any text, so any
    // warning fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void creditCounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("two practical")
            << int(CreditKind::practical) << qint64(2) << QStringLiteral("2 practical sets");
        QTest::newRow("one interview")
            << int(CreditKind::interview) << qint64(1) << QStringLiteral("1 mock interview");
        // Zero takes the plural form; of the three rows, just the count of 1 is singular.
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
        // Matching is case sensitive, and an unmatched or missing level falls back to info rather
        // than throwing.
        QCOMPARE(notice_level::parse(QStringLiteral("urgent")), NoticeLevel::urgent);
        QCOMPARE(notice_level::parse(QStringLiteral("URGENT")), NoticeLevel::info);
        QCOMPARE(notice_level::parse(QStringLiteral("critical")), NoticeLevel::info);
        QCOMPARE(notice_level::parse(std::nullopt), NoticeLevel::info);
        QCOMPARE(credit_kind::parse(QStringLiteral("typing")), CreditKind::practical);
        QCOMPARE(credit_kind::parse(QStringLiteral("discussion")), CreditKind::discussion);
    }

    void noticesAndHelp()
    {
        const AppNotice notice =
            AppNotice::fromJson(parse(q("{'id': 4, 'message': 'Hi', 'level': 'URGENT'}")));
        QCOMPARE(notice.level, NoticeLevel::info);
        QVERIFY(!notice.linkUrl);
        // Unlike the level, the message has no fallback: leaving it out rejects the whole notice.
        QVERIFY_THROWS_EXCEPTION(JsonParseError,
                                 (void)AppNotice::fromJson(parse(q("{'id': 4, 'level': 'info'}"))));

        // Entries whose value is an empty string, number, null, object, array or boolean are
        // dropped without an error, so two of the eight remain.
        const HelpVideos help = HelpVideos::fromJson(
            parse(q("{'typing': 'https://v/t', 'practical': '', 'discussion': 3, 'x': null,"
                    " 'y': {'a': 'b'}, 'z': ['c'], 'flag': true, 'interview': 'https://v/i'}")));
        // The order is part of the check: typing precedes interview as in the input, so a
        // container sorted by key would fail.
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
        // The patch maps JSON pointer paths to new values, and an empty patch leaves the fixture
        // as loaded.
        auto gives = [](const char *name, const char *patch, const char *field, QVariant v) {
            QTest::newRow(name) << q(patch) << QString::fromLatin1(field) << v;
        };
        // The empty field name is what makes the test body expect an exception.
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
        // The flag is not patched here, yet the same fixture includes a discussion when
        // interview_only is left alone. The next row shows that an explicit true still wins.
        gives("interview only defaults to no discussion", "{'/interview_only': true}",
              "hasDiscussion", false);
        gives("interview only with discussion",
              "{'/interview_only': true, '/has_discussion': true}", "formatLabel",
              QStringLiteral("Group discussion and interview only"));
        gives("interview only has no computer phase", "{'/interview_only': true}", "computerPhase",
              false);
        // The flag outranks the date: with it off there is no phase, although the patch leaves the
        // dates alone.
        gives("discussion date without discussion", "{'/has_discussion': false}", "discussionPhase",
              false);
        gives("syllabus links skip unfit entries", "", "syllabus",
              QStringList{QStringLiteral("Syllabus|https://example.org/s.pdf"),
                          QStringLiteral("|http://example.org/upper.pdf")});
        // An unfit link is skipped, but a value of the wrong JSON type rejects the post.
        fails("syllabus url of wrong kind fails", "{'/syllabus_files/0/url': 3}");
        fails("syllabus not a list fails", "{'/syllabus_files': 'x'}");
        gives("services in order", "", "services",
              QStringList{QStringLiteral("typing"), QStringLiteral("practical"),
                          QStringLiteral("interview")});
        // The patch overwrites the key of the second content line, so practical disappears and
        // discussion takes its position. With the flag off as well, the next row loses that entry
        // too and two services remain.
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
        // A null here means no such section, whereas a section that is present but lacks its
        // holding is an error.
        gives("you absent", "{'/you': null}", "you", false);
        fails("you without holding fails", "{'/you/holding': '<absent>'}");
        // A failure inside a nested record is not contained there; it rejects the whole post.
        fails("bad plan fails the post", "{'/plans/0/price_npr': 'free'}");
        fails("post fields still checked", "{'/slug': '<absent>'}");
        fails("day as date-time fails", "{'/computer_test_date': '2026-02-01T00:00:00'}");
    }
    void catalogPost()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, field);
        const Json json = patched(loadFixture(QStringLiteral("catalog_post_detail")), patch);
        // Just JsonParseError counts as a pass. The early return matters because there is no
        // record to flatten.
        if (field.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, (void)CatalogPostDetail::fromJson(json));
            return;
        }
        const QVariantMap got = fields(CatalogPostDetail::fromJson(json));
        // value() gives an invalid QVariant for an unknown key, which would equal the expected
        // value of the row with no commission. This check stops a mistyped field name from passing
        // that way.
        QVERIFY2(got.contains(field), qPrintable(field));
        QTEST(got.value(field), "expected");
    }

    void catalogPostPhasesUseToday()
    {
        const QDate today = QDate::currentDate();
        Json json = loadFixture(QStringLiteral("catalog_post_detail"));
        // Offsets from today keep the result constant whenever the test runs. Yesterday to
        // tomorrow encloses today, giving {true, 0}; a start five days ahead gives {false, 5},
        // even with a null end date.
        json["computer_test_date"] = today.addDays(-1).toString(Qt::ISODate).toStdString();
        json["computer_test_end_date"] = today.addDays(1).toString(Qt::ISODate).toStdString();
        json["interview_date"] = today.addDays(5).toString(Qt::ISODate).toStdString();
        json["interview_end_date"] = nullptr;
        const CatalogPost post = CatalogPost::fromJson(json);
        QCOMPARE(post.computerPhase(), (ExamDateWindow{true, 0}));
        QCOMPARE(post.interviewPhase(), (ExamDateWindow{false, 5}));
    }
};

// Runs the tests with a core application object, so no display is needed.
QTEST_GUILESS_MAIN(TestCatalogRecords)
#include "test_catalog_records.moc"
