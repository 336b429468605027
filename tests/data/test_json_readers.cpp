/*
 * Checks the JSON reading layer: readers for single values, field access on an object with error
 * paths, numeric ranges, and a parser that enforces limits. Tests come in pairs, where a `_data`
 * slot fills a table and the slot of the same name runs once per row, picking the function under
 * test from a name in that row. Expected results are either spelled out in the row or taken from a
 * reference, namely Qt's ISO date parser and the JSON library's own parser. The time zone lives in
 * the process environment and is shared by the tests, so those that change it rely on `cleanup` to
 * put the default back.
 */
#include "data/json_ranges.h"
#include "data/json_readers.h"

#include <QTest>
#include <QTimeZone>

#include <functional>
#include <limits>

using namespace zp;

namespace {

using ReaderFn = std::function<QVariant(const Json &)>;

// An empty optional becomes an invalid QVariant, which is also what a row holds when it gives no
// expected value. A null that reads as none can therefore go through the same QCOMPARE as a real
// value.
template <class T> QVariant toVariant(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Table rows can hold a string but not conveniently a function, so the row names its reader and
// this turns the name into a call. A name that matches none of the tests falls through to the day
// reader, so a new reader needs its own branch here.
ReaderFn readerNamed(const QString &name)
{
    if (name == u"whole") {
        return [](const Json &v) { return toVariant(jsonread::whole(v)); };
    }
    if (name == u"real") {
        return [](const Json &v) { return toVariant(jsonread::real(v)); };
    }
    if (name == u"text") {
        return [](const Json &v) { return toVariant(jsonread::text(v)); };
    }
    if (name == u"flag") {
        return [](const Json &v) { return toVariant(jsonread::flag(v)); };
    }
    if (name == u"time") {
        return [](const Json &v) { return toVariant(jsonread::time(v)); };
    }
    return [](const Json &v) { return toVariant(jsonread::day(v)); };
}

// JSON written with single quotes, so fixtures stay readable inside C++ strings.
QByteArray q(const char *json)
{
    // Each single quote is replaced, including one inside a text, so a fixture that needs an
    // apostrophe or an escaped double quote has to be written as a plain QByteArray instead.
    return QByteArray(json).replace('\'', '"');
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

// QTest runs the private slots as tests, apart from its reserved names and the `_data` slots. The
// fixture builders at the end sit in an ordinary private section so that they aren't run as tests.
class TestJsonReaders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A zone with an odd offset makes a wrong conversion show.
        qputenv("TZ", "Asia/Kathmandu");
    }
    // Runs before each row. The pattern matches any message, so a warning logged by Qt or by a
    // reader fails the row even when the value it returns is right.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    // Runs after each row, also after a failed one, so a row that switched to another zone can't
    // affect the local times expected by the next test.
    void cleanup() { qputenv("TZ", "Asia/Kathmandu"); }

    void valueReaders_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("expected");

        // Leaving out `expected` gives an invalid QVariant. With ok true that means the reader
        // must return none; with ok false the value isn't looked at, because the reader must
        // throw.
        const auto row = [](const char *name, const char *reader, const char *json, bool ok,
                            QVariant expected = {}) {
            QTest::newRow(name) << QString::fromLatin1(reader) << QByteArray(json) << ok
                                << expected;
        };
        row("whole integer", "whole", "7", true, qint64(7));
        // Truncation goes toward zero, not down: 3.9 gives 3 and -3.9 gives -3, where rounding
        // down would give -4.
        row("whole truncates positive", "whole", "3.9", true, qint64(3));
        row("whole truncates negative", "whole", "-3.9", true, qint64(-3));
        row("whole null is none", "whole", "null", true);
        row("whole int64 max", "whole", "9223372036854775807", true, qint64(9223372036854775807LL));
        // This is 2^64 - 1, which the library can hold as an unsigned number but qint64 can't. It
        // must fail rather than wrap round to -1.
        row("whole beyond int64", "whole", "18446744073709551615", false);
        row("whole huge double", "whole", "1e300", false);
        row("whole from string", "whole", "\"7\"", false);
        row("whole from flag", "whole", "true", false);
        row("real from integer", "real", "5", true, 5.0);
        row("real fraction", "real", "2.25", true, 2.25);
        row("real from string", "real", "\"2.5\"", false);
        row("text", "text", "\"नेपाली\"", true, QStringLiteral(u"नेपाली"));
        row("text never from number", "text", "12", false);
        row("text from flag", "text", "false", false);
        row("text null is none", "text", "null", true);
        row("flag true", "flag", "true", true, true);
        row("flag from number", "flag", "1", false);
        row("flag from string", "flag", "\"true\"", false);
        // 10:30 UTC is 16:15 in Kathmandu. The expected value is converted to local time because
        // the reader is to return local date-times, whatever zone the text carries.
        row("time utc", "time", "\"2025-01-05T10:30:00Z\"", true,
            utc(2025, 1, 5, 10, 30).toLocalTime());
        row("time offset", "time", "\"2025-01-05T16:15:00+05:45\"", true,
            utc(2025, 1, 5, 10, 30).toLocalTime());
        row("time fraction", "time", "\"2025-01-05T10:30:00.250Z\"", true,
            utc(2025, 1, 5, 10, 30, 0, 250).toLocalTime());
        // With no zone in the text the digits are taken as local wall-clock time, so this stays
        // 10:30 in Kathmandu and is a different instant from the row with Z.
        row("time without zone is local", "time", "\"2025-01-05T10:30:00\"", true,
            QDateTime(QDate(2025, 1, 5), QTime(10, 30)));
        row("time date alone is local midnight", "time", "\"2025-01-05\"", true,
            QDateTime(QDate(2025, 1, 5), QTime(0, 0)));
        row("time not a date", "time", "\"yesterday\"", false);
        row("time from number", "time", "1736073000", false);
        row("day plain", "day", "\"2025-01-05\"", true, QDate(2025, 1, 5));
        row("day unpadded", "day", "\"2025-3-4\"", true, QDate(2025, 3, 4));
        // Out-of-range months and days carry over instead of failing: month 13 of 2025 is January
        // 2026.
        row("day month rolls over", "day", "\"2025-13-01\"", true, QDate(2026, 1, 1));
        // February 2025 has 28 days, so day 30 lands two days past its end, on 2 March.
        row("day rolls over", "day", "\"2025-02-30\"", true, QDate(2025, 3, 2));
        // Zero counts backwards: month 0 of 2025 is December 2024, and day 0 of that month is the
        // last day of the month before, 30 November 2024.
        row("day zero month and day", "day", "\"2025-00-00\"", true, QDate(2024, 11, 30));
        row("day extra pieces ignored", "day", "\"2025-01-05-junk\"", true, QDate(2025, 1, 5));
        // Splitting at the dashes leaves "05T00:00:00" as the third piece, which isn't a plain
        // number. Pieces after the third are ignored, but the first three must be digits only,
        // which also rules out the empty and signed pieces below.
        row("day date-time fails", "day", "\"2025-01-05T00:00:00\"", false);
        row("day two pieces", "day", "\"2025-01\"", false);
        row("day empty piece", "day", "\"2025--01-05\"", false);
        row("day signed piece", "day", "\"2025-+1-05\"", false);
        row("day empty", "day", "\"\"", false);
        row("day from number", "day", "20250105", false);
    }
    void valueReaders()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QVariant, expected);
        // The fixture goes through the library's parser, not `jsonread::parse`, so a failure here
        // points at the value reader alone.
        const Json value = Json::parse(json.toStdString());
        const ReaderFn read = readerNamed(reader);
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(JsonParseError, read(value));
            return;
        }
        const QVariant got = read(value);
        QCOMPARE(got, expected);
        // QDateTime equality compares instants, so the comparison above would also accept a UTC
        // value for the same moment. Comparing the date and time fields with their local form
        // catches that: 10:30 in UTC against 16:15 in Kathmandu.
        if (got.typeId() == QMetaType::QDateTime) {
            // read as the local wall clock shows it
            const QDateTime time = got.toDateTime();
            QCOMPARE(time.date(), time.toLocalTime().date());
            QCOMPARE(time.time(), time.toLocalTime().time());
        }
    }

    // The date-time reader gives what Qt's own ISO reader, turned to local time, gives: the same
    // instant, the same local fields, none where Qt finds none. Each form is read in a zone with
    // an odd offset, one with summer time and UTC, one after another, as a dashboard's are.
    void timesReadLikeQt_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("iso");

        // No outcome is listed, since Qt decides for each form whether it is valid and what it
        // means. The order matters: rows run as written, and the summer-time rows step from 01:30
        // UTC back to 00:59:59.999, just before Berlin's change at 01:00 UTC. An offset remembered
        // from the later instant would then give 02:59:59.999 instead of 01:59:59.999. Keep those
        // rows together when adding forms.
        const std::pair<const char *, const char *> forms[] = {
            {"utc", "2025-01-05T10:30:00Z"},
            {"positive offset", "2025-01-05T16:15:00+05:45"},
            {"negative offset", "2025-01-05T05:30:00-05:00"},
            {"zero offset", "2025-01-05T10:30:00+00:00"},
            {"negative zero offset", "2025-01-05T10:30:00-00:00"},
            {"one fraction digit", "2025-01-05T10:30:00.2Z"},
            {"two fraction digits", "2025-01-05T10:30:00.25Z"},
            {"milliseconds", "2025-01-05T10:30:00.250Z"},
            {"milliseconds with offset", "2025-01-05T16:15:00.999+05:45"},
            {"microseconds", "2025-01-05T10:30:00.123456Z"},
            {"comma fraction", "2025-01-05T10:30:00,250Z"},
            {"offset rolls to next day", "2025-01-05T23:30:00-05:00"},
            {"offset rolls to previous day", "2025-01-06T02:00:00+05:45"},
            {"offset rolls over the year", "2025-12-31T22:00:00-03:00"},
            {"leap day", "2024-02-29T12:00:00Z"},
            {"not a leap day", "2025-02-29T12:00:00Z"},
            {"hour 24", "2025-01-05T24:00:00Z"},
            {"hour 25", "2025-01-05T25:00:00Z"},
            {"minute 60", "2025-01-05T10:60:00Z"},
            {"leap second", "2025-06-30T23:59:60Z"},
            {"month 13", "2025-13-05T10:30:00Z"},
            {"day 32", "2025-01-32T10:30:00Z"},
            {"into summer time", "2025-03-30T01:30:00Z"},
            // after a later instant, so the reader's remembered stretch must not cover these
            {"a millisecond before summer time", "2025-03-30T00:59:59.999Z"},
            {"the first instant of summer time", "2025-03-30T01:00:00Z"},
            {"out of summer time", "2025-10-26T00:30:00Z"},
            {"compact offset", "2025-01-05T16:15:00+0545"},
            {"hour offset", "2025-01-05T15:30:00+05"},
            {"offset 14 hours", "2025-01-05T23:30:00+14:00"},
            {"offset past 14 hours", "2025-01-05T23:30:00+15:00"},
            {"offset minute 60", "2025-01-05T10:30:00+05:60"},
            {"no seconds", "2025-01-05T10:30Z"},
            {"no zone is local", "2025-01-05T10:30:00"},
            {"no zone in a summer-time gap", "2025-03-30T02:30:00"},
            {"date alone", "2025-01-05"},
            {"space separator", "2025-01-05 10:30:00Z"},
            {"lower-case zone", "2025-01-05T10:30:00z"},
            {"trailing text", "2025-01-05T10:30:00Zjunk"},
            {"letters in the hour", "2025-01-05Tab:30:00Z"},
            {"year zero", "0000-01-05T10:30:00Z"},
            {"year 9999", "9999-12-31T23:59:59.999Z"},
            {"empty", ""},
        };
        // With the zone as the outer loop, the forms run through one zone and then start again in
        // the next within the same process. A reader that remembers an offset must therefore
        // notice that the zone has changed.
        for (const char *zone : {"Asia/Kathmandu", "Europe/Berlin", "UTC"}) {
            for (const auto &[name, iso] : forms) {
                QTest::addRow("%s in %s", name, zone)
                    << QByteArray(zone) << QString::fromLatin1(iso);
            }
        }
    }
    void timesReadLikeQt()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, iso);
        // Set in each row, before either parser runs, so that both see the same zone and a single
        // row can be run by itself.
        qputenv("TZ", zone);
        const QDateTime qt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        const std::optional<QDateTime> ours = jsonread::parseTime(iso.toStdString());
        // Where Qt finds no date-time the reader must return an empty optional, not throw and not
        // offer a corrected value. The message shows what it returned instead.
        if (!qt.isValid()) {
            QVERIFY2(!ours, qPrintable(ours ? ours->toString(Qt::ISODateWithMs) : QString()));
            return;
        }
        QVERIFY(ours);
        const QDateTime local = qt.toLocalTime();
        // Equal instants don't prove equal local fields or offsets, so each is compared
        // separately. A value fixed to UTC would pass this line and fail on the ones below in
        // Kathmandu.
        QCOMPARE(ours->toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
        QCOMPARE(ours->date(), local.date());
        QCOMPARE(ours->time(), local.time());
        QCOMPARE(ours->offsetFromUtc(), local.offsetFromUtc());
        // A local date-time, however the server wrote the zone.
        QCOMPARE(ours->timeSpec(), Qt::LocalTime);
    }

    // Days added to a time keep its wall-clock hour across a change to or from summer time,
    // whether the server wrote the time with a zone or without.
    void daysAcrossSummerTime_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QDateTime>("dayAfter"); // in UTC
        // London: 29 March 2025 is winter time (UTC), the 30th summer time (UTC+1).
        QTest::newRow("into summer time, zone Z")
            << QStringLiteral("2025-03-29T10:30:00Z")
            << QDateTime(QDate(2025, 3, 30), QTime(9, 30), Qt::UTC);
        // 16:15 at +05:45 is 10:30 UTC, which is also 10:30 in London on the 29th. A day later
        // 10:30 London time is UTC+1, hence 09:30 UTC.
        QTest::newRow("into summer time, an offset")
            << QStringLiteral("2025-03-29T16:15:00+05:45")
            << QDateTime(QDate(2025, 3, 30), QTime(9, 30), Qt::UTC);
        QTest::newRow("into summer time, no zone")
            << QStringLiteral("2025-03-29T10:30:00")
            << QDateTime(QDate(2025, 3, 30), QTime(9, 30), Qt::UTC);
        // The other direction: 09:30 UTC on 25 October is 10:30 in London's summer time. By 10:30
        // the next day the clocks have gone back, so the same wall-clock hour is 10:30 UTC.
        QTest::newRow("out of summer time, zone Z")
            << QStringLiteral("2025-10-25T09:30:00Z")
            << QDateTime(QDate(2025, 10, 26), QTime(10, 30), Qt::UTC);
    }
    void daysAcrossSummerTime()
    {
        QFETCH(QString, iso);
        QFETCH(QDateTime, dayAfter);
        qputenv("TZ", "Europe/London");
        const std::optional<QDateTime> read = jsonread::parseTime(iso.toStdString());
        QVERIFY(read);
        const QDateTime next = read->addDays(1);
        QCOMPARE(next.time(), read->time());
        // This comparison is the one that tells a local time from a fixed one. A value held in UTC
        // would also keep its hour over addDays and pass the check above, but it would land on
        // 10:30 UTC where 09:30 is expected.
        QCOMPARE(next.toUTC(), dayAfter);
    }

    // Presence rules on one object: null is absent, defaults replace it, required fails on it.
    void presence_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("error"); // empty: reads fine
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("required present") << q("{'n': 4}") << "whole"
                                          << "" << QVariant(qint64(4));
        QTest::newRow("required absent") << QByteArray("{}") << "whole"
                                         << "Rec.n: missing" << QVariant();
        QTest::newRow("required null") << q("{'n': null}") << "whole"
                                       << "Rec.n: missing" << QVariant();
        QTest::newRow("required wrong kind")
            << q("{'n': '4'}") << "whole"
            << "Rec.n: expected a number, found a string" << QVariant();
        QTest::newRow("default absent") << QByteArray("{}") << "wholeOr"
                                        << "" << QVariant(qint64(9));
        QTest::newRow("default null") << q("{'n': null}") << "wholeOr"
                                      << "" << QVariant(qint64(9));
        // A default stands in for an absent or null key only. A value of the wrong kind still
        // throws, so the 9 can't hide malformed data.
        QTest::newRow("default wrong kind still fails")
            << q("{'n': []}") << "wholeOr"
            << "Rec.n: expected a number, found a list" << QVariant();
        QTest::newRow("optional null") << q("{'n': null}") << "optWhole"
                                       << "" << QVariant();
        QTest::newRow("text list")
            << q("{'n': ['a', 'b']}") << "textList"
            << "" << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")});
        QTest::newRow("text list bad entry")
            << q("{'n': ['a', 2]}") << "textList"
            << "Rec.n[1]: expected a string, found a number" << QVariant();
        QTest::newRow("text list default null") << q("{'n': null}") << "textListOr"
                                                << "" << QVariant(QStringList{});
        QTest::newRow("required list absent") << QByteArray("{}") << "textList"
                                              << "Rec.n: missing" << QVariant();
        QTest::newRow("list not an array")
            << q("{'n': {}}") << "textListOr"
            << "Rec.n: expected a list, found an object" << QVariant();
        QTest::newRow("nested list entry not an object")
            << q("{'n': [{'v': 1}, 5]}") << "records"
            << "Rec.n[1]: expected an object, found a number" << QVariant();
        // The path is built from the record name, the key, the index counted from zero and the
        // inner key, so the second entry's `v` is reported as Rec.n[1].v.
        QTest::newRow("failure inside a list entry names the path")
            << q("{'n': [{'v': 1}, {'v': 'x'}]}") << "records"
            << "Rec.n[1].v: expected a number, found a string" << QVariant();
        // Entries keep their list order, and 2.7 becomes 2 because the entry reader uses `whole`,
        // which truncates.
        QTest::newRow("records in order") << q("{'n': [{'v': 1}, {'v': 2.7}]}") << "records"
                                          << "" << QVariant::fromValue(QList<qint64>{1, 2});
        QTest::newRow("nested record failure names the path") << q("{'n': {'v': null}}") << "nested"
                                                              << "Rec.n.v: missing" << QVariant();
        QTest::newRow("nested record not an object")
            << q("{'n': [1]}") << "nested"
            << "Rec.n: expected an object, found a list" << QVariant();
        // The keys are deliberately not in alphabetical order: b must still come before a in the
        // dumped text, so a container that sorts its keys would fail this row.
        QTest::newRow("kept object") << q("{'n': {'b': 1, 'a': 2}}") << "object"
                                     << "" << QVariant(QString::fromLatin1(q("{'b':1,'a':2}")));
    }
    void presence()
    {
        QFETCH(QByteArray, object);
        QFETCH(QString, read);
        QFETCH(QString, error);
        QFETCH(QVariant, expected);
        const Json json = Json::parse(object.toStdString());
        // Reads one list entry or nested object. It names its record "Entry", yet the expected
        // errors say Rec.n[1].v or Rec.n.v, so `list` and `nested` must put the outer path in
        // place of the inner name.
        const auto entry = [](const Json &j) { return JsonFields(j, "Entry").whole("v"); };
        // Wrapping the read in a lambda lets the success and failure branches below share it, and
        // the field object is built inside it. A read name without a branch ends up at `object`.
        const auto run = [&]() -> QVariant {
            const JsonFields f(json, "Rec");
            if (read == u"whole") {
                return f.whole("n");
            }
            if (read == u"wholeOr") {
                return f.wholeOr("n", 9);
            }
            if (read == u"optWhole") {
                return toVariant(f.optWhole("n"));
            }
            if (read == u"textList") {
                return f.textList("n");
            }
            if (read == u"textListOr") {
                return f.textListOr("n");
            }
            if (read == u"records") {
                return QVariant::fromValue(f.list("n", entry));
            }
            if (read == u"nested") {
                return f.nested("n", entry);
            }
            return QString::fromStdString(f.object("n").dump());
        };
        if (error.isEmpty()) {
            QCOMPARE(run(), expected);
            return;
        }
        try {
            (void)run();
            QFAIL("expected a parse error");
        } catch (const JsonParseError &e) {
            // The whole message is compared, so rewording an error or changing how its path is
            // written means updating the rows above.
            QCOMPARE(QString::fromStdString(e.what()), error);
        }
    }

    // Numbers within a meaning: outside it a key reads as absent, as a null does, and a
    // required one fails naming the key. Values no JSON text can hold (infinities) come from
    // answers built in memory.
    void ranges_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("held");

        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const auto row = [](const char *name, double value, const char *range, bool held) {
            QTest::newRow(name) << value << QString::fromLatin1(range) << held;
        };
        row("count 0", 0, "count", true);
        row("count -1", -1, "count", false);
        // The number is truncated before the range is checked: -0.5 becomes 0, which is a valid
        // count, while -1 stays -1 and is rejected.
        row("count truncated from -0.5 is 0", -0.5, "count", true);
        row("seconds of a day", 86400, "seconds", true);
        row("seconds -1", -1, "seconds", false);
        // 1.5e14 fits easily in a qint64, so it is the upper bound of the range that rejects it,
        // not the conversion to a whole number.
        row("seconds of 4.7 million years", 1.5e14, "seconds", false);
        row("score 1e6", 1e6, "score", true);
        row("score 1e308", 1e308, "score", false);
        row("score infinite", inf, "score", false);
        row("score -infinite", -inf, "score", false);
        row("score not a number", nan, "score", false);
        row("score -0.1", -0.1, "score", false);
        row("hundred 100", 100, "hundred", true);
        row("hundred 100.01", 100.01, "hundred", false);
        row("share 1", 1, "share", true);
        row("share 1.5", 1.5, "share", false);
        row("up to 50, 51", 51, "upTo50", false);
    }
    void ranges()
    {
        QFETCH(double, value);
        QFETCH(QString, range);
        QFETCH(bool, held);
        // Each row names its range because the table holds only plain values; the last branch,
        // upTo(50), takes whatever name is left.
        const Range r = range == u"count"     ? range::count
                        : range == u"seconds" ? range::seconds
                        : range == u"score"   ? range::score
                        : range == u"hundred" ? range::hundred
                        : range == u"share"   ? range::share
                                              : range::upTo(50);
        // Built directly rather than parsed, which is how infinity and NaN can get in. The value
        // is stored as a double even for the count and seconds rows, so the whole-number readers
        // truncate it first.
        const Json json{{"n", value}};
        const JsonFields f(json, "Rec");
        const bool whole = range == u"count" || range == u"seconds";
        if (whole) {
            QCOMPARE(ranged::optWhole(f, "n", r).has_value(), held);
            // The fallback 7 differs from each value that is held in the rows, so a returned
            // default can't be mistaken for the value read. For -0.5 the expected result is the
            // truncated 0, which is why `f.whole` is asked instead of using `value`.
            QCOMPARE(ranged::wholeOr(f, "n", 7, r), held ? f.whole("n") : 7);
        } else {
            QCOMPARE(ranged::optReal(f, "n", r).has_value(), held);
            const double fallback = 7;
            // The fallback is returned as it is, without being held to the range: a share of 1.5
            // is rejected, yet the default of 7 comes back.
            QCOMPARE(ranged::realOr(f, "n", fallback, r), held ? value : fallback);
        }
        if (held)
            return;
        // Only rejected values get here. The optional and default readers treated them as absent,
        // but the required ones must throw, and with "out of range" rather than "missing".
        try {
            if (whole)
                (void)ranged::whole(f, "n", r);
            else
                (void)ranged::real(f, "n", r);
            QFAIL("expected a parse error");
        } catch (const JsonParseError &e) {
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Rec.n: out of range"));
        }
    }

    void notAnObjectFails()
    {
        const Json list = Json::array();
        // The constructor itself throws, before any key is asked for, so code holding a JsonFields
        // can count on having an object.
        QVERIFY_THROWS_EXCEPTION(JsonParseError, JsonFields(list, "Rec"));
    }

    // Every limit is checked while parsing and named in the error; each holds exactly at its
    // value and breaks one past it.
    void parseBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("problem"); // "": parses

        const auto maxDepth = qsizetype(jsonread::kMaxDepth);
        const auto maxKeys = qsizetype(jsonread::kMaxKeys);
        const auto maxElements = qsizetype(jsonread::kMaxElements);
        const auto maxText = qsizetype(jsonread::kMaxTextBytes);
        QTest::newRow("object") << q("{'a': [1, {'b': ']]]'}]}") << "";
        QTest::newRow("empty body") << QByteArray() << "not JSON";
        // The syntax is valid, but 1e400 is beyond the largest double, about 1.8e308. It is
        // reported as bad JSON instead of turning into infinity.
        QTest::newRow("number beyond a double") << QByteArray("[1e400]") << "not JSON";
        QTest::newRow("truncated") << QByteArray("{\"a\": [1") << "not JSON";
        QTest::newRow("text after the value") << QByteArray("{} {}") << "not JSON";
        QTest::newRow("nesting at the limit")
            << QByteArray(maxDepth, '[') + QByteArray(maxDepth, ']') << "";
        QTest::newRow("nested too deeply")
            << QByteArray(100000, '[') + QByteArray(100000, ']') << "nested too deeply";
        // Objects count toward the same depth limit as lists. The text is complete and balanced,
        // so depth is the only thing wrong with it.
        QTest::newRow("objects nested one too deep")
            << QByteArray(repeated("{\"a\":", maxDepth + 1) + "1" + QByteArray(maxDepth + 1, '}'))
            << "nested too deeply";
        // The text holds 1000 opening brackets and then an escaped quote. Anything that counted
        // brackets without following strings and their escapes would misjudge where the text ends
        // or how deep the nesting goes.
        QTest::newRow("brackets inside strings do not count")
            << QByteArray("[\"" + QByteArray(1000, '[') + "\\\"\"]") << "";
        QTest::newRow("keys at the limit") << wideObject(maxKeys) << "";
        // k0 is already among the maxKeys keys, so the object still has maxKeys distinct ones. The
        // limit counts distinct keys, not the pairs written.
        QTest::newRow("a repeated key is not one more")
            << wideObject(maxKeys, QByteArray(",\"k0\":1")) << "";
        QTest::newRow("one key too many") << wideObject(maxKeys + 1) << "keys in one object";
        QTest::newRow("entries at the limit") << longList(maxElements) << "";
        QTest::newRow("one entry too many") << longList(maxElements + 1) << "entries in one list";
        // The two inner lists hold twice maxElements between them, but the limit applies to each
        // list alone, and the outer one has just two entries.
        QTest::newRow("a nested list counts alone")
            << QByteArray("[" + longList(maxElements) + "," + longList(maxElements) + "]") << "";
        QTest::newRow("text at the limit")
            << QByteArray("[\"" + QByteArray(maxText, 'a') + "\"]") << "";
        QTest::newRow("text too long")
            << QByteArray("[\"" + QByteArray(maxText + 1, 'a') + "\"]") << "a text longer than";
        QTest::newRow("key too long")
            << QByteArray("{\"" + QByteArray(maxText + 1, 'a') + "\": 1}") << "a text longer than";
        // One digit plus kMaxInputBytes spaces is one byte over the limit. The padding is plain
        // whitespace around a valid value, so no other limit can be what fails.
        QTest::newRow("input too large")
            << QByteArray("0" + QByteArray(qsizetype(jsonread::kMaxInputBytes), ' '))
            << "larger than";
    }
    void parseBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, problem);
        // The view borrows the bytes of `body`, which stays alive and unchanged until the function
        // returns.
        const std::string_view bytes(body.constData(), std::size_t(body.size()));
        if (problem.isEmpty()) {
            QVERIFY(!jsonread::parse(bytes).is_null());
            return;
        }
        try {
            (void)jsonread::parse(bytes, "Keys");
            QFAIL("parsed");
        } catch (const JsonParseError &e) {
            // The second argument of `parse` comes back as the error's record, kept apart from the
            // problem text. The problem is matched by a part of it, so the limit's value can
            // change without touching the rows.
            QCOMPARE(e.record(), std::string("Keys"));
            QVERIFY2(QString::fromStdString(e.problem()).contains(problem), e.what());
        }
    }

    // The same document as the library's own parser gives: kinds, key order, and a repeated
    // key keeping its first place with its last value, in narrow and wide objects.
    void parsesLikeTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("kinds") << q("{'z': 1, 'a': -2, 'm': 1.5, 'u': 18446744073709551615, "
                                    "'t': true, 'n': null, 's': 'x\\u00e9\\n', 'l': [], 'o': {}}");
        QTest::newRow("repeated key, narrow") << q("{'b': 1, 'a': 2, 'b': {'c': 3}}");
        // Starts with keys k0 to k39 and then repeats k3 twice and k39 once. The result must still
        // have 40 keys, with k3 in fourth place holding "last" and k39 holding [1].
        QTest::newRow("repeated key, wide")
            << wideObject(40, q(",'k3':'again','k39':[1],'k3':'last'"));
        // The second object uses `a` again, which isn't a repeat there: what the parser remembers
        // about seen keys must start afresh with each object.
        QTest::newRow("repeated key inside a list") << q("[{'a': 1, 'a': 2}, {'a': 3}]");
        QTest::newRow("bare value") << QByteArray(" \"text\" ");
    }
    void parsesLikeTheLibrary()
    {
        QFETCH(QByteArray, body);
        const Json ours = jsonread::parse(std::string_view(body.constData(), body.size()));
        const Json library = Json::parse(body.toStdString());
        // Comparing the dumped text checks key order and number form, such as 1 against 1.0, and
        // shows both documents when they differ.
        QCOMPARE(ours.dump(), library.dump());
        QVERIFY(ours == library);
    }

private:
    static QByteArray repeated(const QByteArray &piece, qsizetype times)
    {
        QByteArray out;
        // Reserving the final size up front avoids repeated reallocation, as the fixtures at the
        // limits can be large.
        out.reserve(piece.size() * times);
        for (qsizetype i = 0; i < times; ++i) {
            out += piece;
        }
        return out;
    }

    // {"k0":0,"k1":0,...} with `keys` keys, then `tail` before the closing brace.
    static QByteArray wideObject(qsizetype keys, const QByteArray &tail = {})
    {
        QByteArray out = "{";
        for (qsizetype i = 0; i < keys; ++i) {
            out += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
        }
        // The tail is inserted as it stands, so it has to bring its own leading comma, as in
        // `,"k0":1`, and needs at least one key before it.
        return out + tail + "}";
    }

    // Builds a list of zeros. For 3 entries the text grows to `[0,0,0,`, loses its last comma and
    // is closed. It needs at least one entry, since with none the chop would remove the opening
    // bracket.
    static QByteArray longList(qsizetype entries)
    {
        QByteArray out = "[";
        out += repeated("0,", entries);
        out.chop(1);
        return out + "]";
    }
};

// The guiless main is enough because nothing here needs a window system. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestJsonReaders)
#include "test_json_readers.moc"
