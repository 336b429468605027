/*
 * Pins down, row by row, the exact text and numbers that the formatting helpers give for scores,
 * marks, money, times, dates and task categories. Most functions come in pairs: the one ending in
 * _data fills a table, and QTest runs its partner once for each row. Results do not depend on the
 * day of the run, because a helper that needs a today or a now is handed a fixed one. The default
 * locale is set to Nepali once at the start, so a helper that formatted through it would show up
 * as wrong text.
 */
#include "core/categories.h"
#include "core/format.h"
#include "core/text_bounds.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace zp;

using OptDate = std::optional<QDate>;
using OptWindow = std::optional<ExamDateWindow>;
// Lets the optionals travel through QTest's data tables, which store each cell by its meta-type.
Q_DECLARE_METATYPE(OptDate)
Q_DECLARE_METATYPE(OptWindow)
Q_DECLARE_METATYPE(std::optional<double>)

namespace QTest {
// QCOMPARE calls this to print both values when they differ. QTest frees the result with delete[],
// so it has to come from qstrdup().
template <> char *toString(const OptWindow &w)
{
    if (!w)
        return qstrdup("none");
    return qstrdup(QStringLiteral("{running %1, days %2}")
                       .arg(w->running)
                       .arg(w->daysUntil)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace {
// Local noon leaves hours to spare on both sides, so an hour gained or lost to daylight saving
// cannot move a result to another date.
const QDateTime kNow(QDate(2025, 1, 20), QTime(12, 0));
}

class TestFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A Nepali default locale must not change any English word or digit.
        QLocale::setDefault(QLocale(QLocale::Nepali, QLocale::Nepal));
    }
    // QTest drops the pattern after each test function, so it is set here and not once in
    // initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // A score is shown as a whole number only if it is whole before rounding; otherwise it gets
    // exactly one decimal. There is no exponent and no grouping, as 1e12 shows, and anything that
    // is not a finite number becomes an em dash.
    void score_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none is an em dash") << std::optional<double>() << QStringLiteral("\u2014");
        QTest::newRow("zero") << std::optional<double>(0.0) << QStringLiteral("0");
        QTest::newRow("whole") << std::optional<double>(85.0) << QStringLiteral("85");
        QTest::newRow("one decimal") << std::optional<double>(72.5) << QStringLiteral("72.5");
        QTest::newRow("rounded to a tenth")
            << std::optional<double>(66.666) << QStringLiteral("66.7");
        QTest::newRow("99.96 is not whole")
            << std::optional<double>(99.96) << QStringLiteral("100.0");
        // 72.25 is exact in binary and so a true tie; rounding half to even would give 72.2.
        QTest::newRow("tie rounds up") << std::optional<double>(72.25) << QStringLiteral("72.3");
        // The double nearest to 0.15 lies slightly below it, so this is no tie and goes down to
        // 0.1.
        QTest::newRow("binary just below a tie")
            << std::optional<double>(0.15) << QStringLiteral("0.1");
        QTest::newRow("negative whole") << std::optional<double>(-3.0) << QStringLiteral("-3");
        QTest::newRow("negative fraction")
            << std::optional<double>(-2.44) << QStringLiteral("-2.4");
        QTest::newRow("100 s in minutes")
            << std::optional<double>(100.0 / 60) << QStringLiteral("1.7");
        QTest::newRow("5400 s in minutes")
            << std::optional<double>(5400.0 / 60) << QStringLiteral("90");
        QTest::newRow("large whole")
            << std::optional<double>(1e12) << QStringLiteral("1000000000000");
        QTest::newRow("infinite is an em dash")
            << std::optional<double>(std::numeric_limits<double>::infinity())
            << QStringLiteral("\u2014");
        QTest::newRow("not a number is an em dash")
            << std::optional<double>(std::nan("")) << QStringLiteral("\u2014");
    }
    void score()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, expected);
        QCOMPARE(formatScore(value), expected);
    }

    // Marks get up to two decimals with trailing zeros dropped, and the drop comes after rounding:
    // 2.999 becomes 3.00 and then 3, where a score of 99.96 stays 100.0. Only zeros behind the
    // point may go, or 10 and 100 would both turn into 1.
    void marks_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half") << 2.5 << QStringLiteral("2.5");
        QTest::newRow("whole drops the point") << 3.0 << QStringLiteral("3");
        QTest::newRow("ten keeps its zero") << 10.0 << QStringLiteral("10");
        QTest::newRow("hundred keeps its zeros") << 100.0 << QStringLiteral("100");
        QTest::newRow("two decimals") << 1.25 << QStringLiteral("1.25");
        QTest::newRow("a tenth") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("rounded to hundredths") << 1.006 << QStringLiteral("1.01");
        QTest::newRow("rounds to whole") << 2.999 << QStringLiteral("3");
        QTest::newRow("negative") << -1.5 << QStringLiteral("-1.5");
        QTest::newRow("infinite is an em dash")
            << std::numeric_limits<double>::infinity() << QStringLiteral("\u2014");
    }
    void marks()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatMarks(value), expected);
    }

    // Rounding never leaves what a whole number holds: no "-9223372036854775808%".
    void roundedWhole_data()
    {
        // Halves go away from zero, so 2.5 gives 3 where half to even would give 2. Infinities and
        // not-a-number give 0.
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("half away from zero") << 2.5 << qint64(3);
        QTest::newRow("negative half away from zero") << -2.5 << qint64(-3);
        QTest::newRow("74.6") << 74.6 << qint64(75);
        QTest::newRow("infinite") << inf << qint64(0);
        QTest::newRow("-infinite") << -inf << qint64(0);
        QTest::newRow("not a number") << std::nan("") << qint64(0);
        // Huge finite values are held at 2 to the power 53 on either side, up to which a double
        // holds every whole number exactly.
        QTest::newRow("309 digits held") << 1e308 << qint64(9007199254740992);
        QTest::newRow("-309 digits held") << -1e308 << qint64(-9007199254740992);
    }
    void roundedWhole()
    {
        QFETCH(double, value);
        QTEST(roundWhole(value), "expected");
    }

    // What a label may lay out: the text itself when short, else its start and an ellipsis,
    // never cut inside a character the candidate sees as one.
    void shown_data()
    {
        // The limit counts UTF-16 units and includes the ellipsis, so a text that is too long
        // keeps at most limit - 1 units of its own. In the Devanagari row the limit is 3: two
        // units would end between the second consonant and its vowel sign, so the cut moves back
        // to one.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << QStringLiteral("Wrong code.") << 20
                               << QStringLiteral("Wrong code.");
        QTest::newRow("at the limit") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
        QTest::newRow("one word past it")
            << QStringLiteral("abcdef") << 5 << QStringLiteral(u"abcd…");
        QTest::newRow("space before the cut dropped")
            << QStringLiteral("abc defgh") << 5 << QStringLiteral(u"abc…");
        // Each emoji takes two units, so a cut after four would split the first pair; it moves
        // back to three.
        QTest::newRow("a surrogate pair kept whole")
            << QStringLiteral(u"abc😀😀") << 5 << QStringLiteral(u"abc…");
        // कि: a consonant and its vowel sign show as one; cut before it, not inside it.
        QTest::newRow("a Devanagari cluster kept whole")
            << QStringLiteral(u"ककिकि") << 3 << QStringLiteral(u"क…");
        // A text without any space to break at is still cut, here to 9999 letters plus the
        // ellipsis.
        QTest::newRow("a 1 MiB word")
            << QString(1 << 20, u'D') << 10000 << QString(9999, u'D') + QChar(0x2026);
    }
    void shown()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        const QString got = shownText(text, limit);
        QTEST(got, "expected");
        QVERIFY(got.size() <= limit);
    }

    void npr_data()
    {
        // Digits are grouped in threes from the right, so 100000 is 100,000 and not 1,00,000 as in
        // South Asian grouping. The sign stands after the currency and is not counted as a digit.
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("NPR 0");
        QTest::newRow("three digits") << qint64(950) << QStringLiteral("NPR 950");
        QTest::newRow("four digits") << qint64(1500) << QStringLiteral("NPR 1,500");
        QTest::newRow("six digits") << qint64(100000) << QStringLiteral("NPR 100,000");
        QTest::newRow("seven digits") << qint64(1234567) << QStringLiteral("NPR 1,234,567");
        QTest::newRow("negative") << qint64(-2500) << QStringLiteral("NPR -2,500");
        QTest::newRow("negative thousand") << qint64(-1000) << QStringLiteral("NPR -1,000");
        // Its magnitude, 9223372036854775808, does not fit in a qint64, so simply negating the
        // amount would overflow.
        QTest::newRow("smallest whole") << std::numeric_limits<qint64>::min()
                                        << QStringLiteral("NPR -9,223,372,036,854,775,808");
    }
    void npr()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(zp::npr(amount), text);
    }

    void mmSs_data()
    {
        // Both parts have at least two digits, and minutes are never turned into hours: 7384 s is
        // 123 * 60 + 4, shown as 123:04. Less than zero counts as zero.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00");
        QTest::newRow("negative is zero") << qint64(-3) << QStringLiteral("00:00");
        QTest::newRow("under a minute") << qint64(59) << QStringLiteral("00:59");
        QTest::newRow("minute and a quarter") << qint64(75) << QStringLiteral("01:15");
        QTest::newRow("an hour is not capped") << qint64(3600) << QStringLiteral("60:00");
        QTest::newRow("three-digit minutes") << qint64(7384) << QStringLiteral("123:04");
    }
    void mmSs()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(formatMmSs(seconds), expected);
    }

    void countdownText_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << qint64(-2) << QStringLiteral("Today");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("Today");
        QTest::newRow("one") << qint64(1) << QStringLiteral("Tomorrow");
        QTest::newRow("two") << qint64(2) << QStringLiteral("in 2 days");
        QTest::newRow("five") << qint64(5) << QStringLiteral("in 5 days");
    }
    void countdownText()
    {
        QFETCH(qint64, days);
        QFETCH(QString, expected);
        QCOMPARE(countdown(days), expected);
    }

    void day_data()
    {
        // The day of the month has no leading zero. The month column is what monthShort() gives
        // for the same date, and it matches the month inside the full text.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("month");
        QTest::newRow("monday") << QDate(2025, 1, 6) << QStringLiteral("Mon, 6 Jan 2025")
                                << QStringLiteral("Jan");
        QTest::newRow("sunday two-digit day")
            << QDate(2025, 2, 16) << QStringLiteral("Sun, 16 Feb 2025") << QStringLiteral("Feb");
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QStringLiteral("Thu, 29 Feb 2024")
                                  << QStringLiteral("Feb");
        QTest::newRow("may") << QDate(2025, 5, 3) << QStringLiteral("Sat, 3 May 2025")
                             << QStringLiteral("May");
        QTest::newRow("september")
            << QDate(2025, 9, 10) << QStringLiteral("Wed, 10 Sep 2025") << QStringLiteral("Sep");
        QTest::newRow("december") << QDate(2025, 12, 30) << QStringLiteral("Tue, 30 Dec 2025")
                                  << QStringLiteral("Dec");
    }
    void day()
    {
        QFETCH(QDate, day);
        QFETCH(QString, expected);
        QFETCH(QString, month);
        QCOMPARE(formatDay(day), expected);
        QCOMPARE(monthShort(day), month);
    }

    void dayRange_data()
    {
        // What both ends share is written once, at the end: the year if it is the same, the month
        // only if the year is the same too. A single day shows its weekday, a range does not. No
        // end, or an end on or before the start, gives the single day.
        QTest::addColumn<QDate>("start");
        QTest::addColumn<OptDate>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no end") << QDate(2025, 1, 6) << OptDate()
                                << QStringLiteral("Mon, 6 Jan 2025");
        QTest::newRow("same day") << QDate(2025, 1, 6) << OptDate(QDate(2025, 1, 6))
                                  << QStringLiteral("Mon, 6 Jan 2025");
        QTest::newRow("end before start")
            << QDate(2025, 1, 6) << OptDate(QDate(2025, 1, 2)) << QStringLiteral("Mon, 6 Jan 2025");
        QTest::newRow("same month") << QDate(2025, 1, 5) << OptDate(QDate(2025, 1, 7))
                                    << QStringLiteral("5 \u2013 7 Jan 2025");
        QTest::newRow("same year") << QDate(2025, 1, 28) << OptDate(QDate(2025, 2, 2))
                                   << QStringLiteral("28 Jan \u2013 2 Feb 2025");
        QTest::newRow("same month other year") << QDate(2025, 1, 5) << OptDate(QDate(2026, 1, 7))
                                               << QStringLiteral("5 Jan 2025 \u2013 7 Jan 2026");
        QTest::newRow("across new year") << QDate(2025, 12, 30) << OptDate(QDate(2026, 1, 2))
                                         << QStringLiteral("30 Dec 2025 \u2013 2 Jan 2026");
    }
    void dayRange()
    {
        QFETCH(QDate, start);
        QFETCH(OptDate, end);
        QFETCH(QString, expected);
        QCOMPARE(formatDayRange(start, end), expected);
    }

    void dateTime_data()
    {
        // The 12-hour clock shows both hour 0 and hour 12 as 12, told apart by AM and PM.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afternoon") << QTime(15, 7) << QStringLiteral("6 Jan 2025, 3:07 PM");
        QTest::newRow("just after midnight")
            << QTime(0, 5) << QStringLiteral("6 Jan 2025, 12:05 AM");
        QTest::newRow("noon") << QTime(12, 0) << QStringLiteral("6 Jan 2025, 12:00 PM");
        QTest::newRow("one pm") << QTime(13, 30) << QStringLiteral("6 Jan 2025, 1:30 PM");
        // Seconds are cut off, not rounded: 11:59:59 stays 11:59 AM and does not become 12:00 PM.
        QTest::newRow("last morning minute")
            << QTime(11, 59, 59) << QStringLiteral("6 Jan 2025, 11:59 AM");
        QTest::newRow("late evening") << QTime(23, 45) << QStringLiteral("6 Jan 2025, 11:45 PM");
    }
    void dateTime()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(formatDateTime(QDateTime(QDate(2025, 1, 6), time)), expected);
    }

    // The machine's time zone can be any, so the expected text is built from the same moment
    // already converted. At UTC+5:45, for example, both sides read 8:52 PM.
    void dateTimeShowsLocalTime()
    {
        const QDateTime utc(QDate(2025, 1, 6), QTime(15, 7), Qt::UTC);
        QCOMPARE(formatDateTime(utc), formatDateTime(utc.toLocalTime()));
    }

    void ago_data()
    {
        // Units are rounded down: 5 * 60 + 59 s is still 5 min. The unit changes at 60 s, 3600 s
        // and 86400 s, and from 8 * 86400 s on the plain date is shown. A time in the future
        // counts as now.
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in the future") << qint64(-3600) << QStringLiteral("just now");
        QTest::newRow("now") << qint64(0) << QStringLiteral("just now");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("just now");
        QTest::newRow("one minute") << qint64(60) << QStringLiteral("1 min ago");
        QTest::newRow("five minutes") << qint64(5 * 60 + 59) << QStringLiteral("5 min ago");
        QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << QStringLiteral("59 min ago");
        QTest::newRow("exactly an hour") << qint64(3600) << QStringLiteral("1 h ago");
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << QStringLiteral("23 h ago");
        QTest::newRow("one day") << qint64(86400) << QStringLiteral("1 d ago");
        QTest::newRow("just under 8 days") << qint64(8 * 86400 - 1) << QStringLiteral("7 d ago");
        QTest::newRow("8 days gives the date")
            << qint64(8 * 86400) << QStringLiteral("12 Jan 2025");
        // 400 days back from 20 January 2025: 366 lead to 20 January 2024, as 2024 has a leap day,
        // and 34 more to 17 December 2023.
        QTest::newRow("long ago") << qint64(400LL * 86400) << QStringLiteral("17 Dec 2023");
    }
    void ago()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        QCOMPARE(timeAgo(kNow.addSecs(-secondsAgo), kNow), expected);
    }

    void window_data()
    {
        // An exam without an end lasts one day, and an end before the start is taken as the start.
        // The last day still counts as running; the day after gives no window at all. While the
        // exam runs, the days are 0.
        QTest::addColumn<OptDate>("start");
        QTest::addColumn<OptDate>("end");
        QTest::addColumn<OptWindow>("expected");
        // Has to be the same date that window() passes to examWindow(), as the rows are laid out
        // around it.
        const QDate today(2025, 3, 10);
        QTest::newRow("no start") << OptDate() << OptDate(today) << OptWindow();
        QTest::newRow("starts tomorrow")
            << OptDate(today.addDays(1)) << OptDate() << OptWindow(ExamDateWindow{false, 1});
        QTest::newRow("starts in 12 days")
            << OptDate(today.addDays(12)) << OptDate(today.addDays(14))
            << OptWindow(ExamDateWindow{false, 12});
        QTest::newRow("single day today")
            << OptDate(today) << OptDate() << OptWindow(ExamDateWindow{true, 0});
        QTest::newRow("last day of the period")
            << OptDate(today.addDays(-3)) << OptDate(today) << OptWindow(ExamDateWindow{true, 0});
        QTest::newRow("inside the period")
            << OptDate(today.addDays(-1)) << OptDate(today.addDays(1))
            << OptWindow(ExamDateWindow{true, 0});
        QTest::newRow("day after the end")
            << OptDate(today.addDays(-3)) << OptDate(today.addDays(-1)) << OptWindow();
        QTest::newRow("single day yesterday")
            << OptDate(today.addDays(-1)) << OptDate() << OptWindow();
        QTest::newRow("end before start is the start, today")
            << OptDate(today) << OptDate(today.addDays(-5)) << OptWindow(ExamDateWindow{true, 0});
        QTest::newRow("end before start is the start, tomorrow gone")
            << OptDate(today.addDays(-1)) << OptDate(today.addDays(-5)) << OptWindow();
    }
    void window()
    {
        QFETCH(OptDate, start);
        QFETCH(OptDate, end);
        QFETCH(OptWindow, expected);
        QCOMPARE(examWindow(start, end, QDate(2025, 3, 10)), expected);
    }

    // In a zone that puts its clocks forward in March, 1 March to 1 April is 31 dates but only 743
    // hours, which divided by 24 would come to 30 whole days. The count has to come from the
    // dates.
    void windowCountsCalendarDaysAcrossDaylightSaving()
    {
        // 23- and 25-hour days must not change the count of whole days.
        QCOMPARE(examWindow(QDate(2025, 4, 1), std::nullopt, QDate(2025, 3, 1)),
                 OptWindow(ExamDateWindow{false, 31}));
        // An autumn change adds an hour instead; 6 days to 31 October and 3 more make 9.
        QCOMPARE(examWindow(QDate(2025, 11, 3), std::nullopt, QDate(2025, 10, 25)),
                 OptWindow(ExamDateWindow{false, 9}));
    }

    void says_data()
    {
        // Running and starting today both have 0 days, so the flag alone decides between them.
        QTest::addColumn<bool>("running");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("running") << true << qint64(0) << QStringLiteral("Computer test is running");
        QTest::newRow("today") << false << qint64(0)
                               << QStringLiteral("Computer test starts today");
        QTest::newRow("tomorrow") << false << qint64(1)
                                  << QStringLiteral("Computer test starts tomorrow");
        QTest::newRow("in 12 days")
            << false << qint64(12) << QStringLiteral("Computer test starts in 12 days");
    }
    void says()
    {
        QFETCH(bool, running);
        QFETCH(qint64, days);
        QFETCH(QString, expected);
        QCOMPARE(examSays(QStringLiteral("Computer test"), ExamDateWindow{running, days}),
                 expected);
    }

    void category_data()
    {
        // Keys match by exact case, and a key without a short name comes back unchanged, be it
        // unknown, in another case or empty. Interview is such a key here, though categoryOf() has
        // a label for it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("word") << QStringLiteral("word") << QStringLiteral("Word");
        QTest::newRow("excel") << QStringLiteral("excel") << QStringLiteral("Excel");
        QTest::newRow("powerpoint") << QStringLiteral("powerpoint") << QStringLiteral("PowerPoint");
        QTest::newRow("windows") << QStringLiteral("windows") << QStringLiteral("Windows");
        QTest::newRow("other case stays") << QStringLiteral("Word") << QStringLiteral("Word");
        QTest::newRow("upper case stays") << QStringLiteral("EXCEL") << QStringLiteral("EXCEL");
        QTest::newRow("unknown stays") << QStringLiteral("access") << QStringLiteral("access");
        QTest::newRow("interview stays")
            << QStringLiteral("interview") << QStringLiteral("interview");
        QTest::newRow("empty") << QString() << QString();
    }
    void category()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(categoryShort(key), expected);
    }

    void categoryIcons_data()
    {
        // A key without an icon of its own gets the settings icon, and an unknown key serves as
        // its own label. So the icon alone does not tell whether a key is known: interview has the
        // fallback icon but a real label.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("label");
        QTest::newRow("word") << QStringLiteral("word") << QStringLiteral("description")
                              << QStringLiteral("MS Word");
        QTest::newRow("excel") << QStringLiteral("excel") << QStringLiteral("table_chart")
                               << QStringLiteral("MS Excel");
        QTest::newRow("powerpoint") << QStringLiteral("powerpoint") << QStringLiteral("slideshow")
                                    << QStringLiteral("MS PowerPoint");
        QTest::newRow("windows") << QStringLiteral("windows") << QStringLiteral("desktop_windows")
                                 << QStringLiteral("Windows & Browser");
        QTest::newRow("interview: a label, no icon of its own")
            << QStringLiteral("interview") << QStringLiteral("settings")
            << QStringLiteral("Interview Skills");
        QTest::newRow("other case is unknown")
            << QStringLiteral("Word") << QStringLiteral("settings") << QStringLiteral("Word");
        QTest::newRow("unknown shows its key")
            << QStringLiteral("access") << QStringLiteral("settings") << QStringLiteral("access");
    }
    void categoryIcons()
    {
        QFETCH(QString, key);
        QFETCH(QString, icon);
        QFETCH(QString, label);
        const TaskCategory category = categoryOf(key);
        QCOMPARE(category.key, key);
        QCOMPARE(category.icon, icon);
        QCOMPARE(category.label, label);
    }
};

// No widgets or other GUI classes are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
