/*
 * Turns numbers, dates and times into the short texts the program shows. The functions build on
 * each other: dayMonthYear is the common core of single days, ranges, date-times and old relative
 * times, while examWindow places a day against an exam period and examSays words the result
 * through countdown. Nothing is kept between calls; the overloads without a current time take it
 * from the system clock.
 */
#include "core/format.h"

#include "core/clock.h"
#include "core/text_bounds.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>

namespace zp {

namespace {

constexpr std::array<const char16_t *, 12> kMonths{u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<const char16_t *, 7> kWeekdays{u"Mon", u"Tue", u"Wed", u"Thu",
                                                    u"Fri", u"Sat", u"Sun"};

constexpr qint64 kMsPerMinute = 60 * 1000;
constexpr qint64 kMsPerHour = 60 * kMsPerMinute;
constexpr qint64 kMsPerDay = 24 * kMsPerHour;

QString twoDigits(qint64 value)
{
    // Two is a minimum width, not a limit: 5 gives "05" and 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Day, month and year without weekday: "6 Jan 2025".
QString dayMonthYear(const QDate &day)
{
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(monthShort(day)).arg(day.year());
}

} // namespace

// Units of the longest cluster a label keeps whole.
constexpr qsizetype kLongestCluster = 16;

// The limit counts UTF-16 units, not visible characters.
QString shownText(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // One unit is kept for the ellipsis: with a limit of 10, at most 9 units of the text remain. A
    // limit of 0 still yields the ellipsis alone.
    qsizetype cut = std::max<qsizetype>(0, limit - 1);
    // Clusters are a few units long: a window a little past the cut decides them.
    const qsizetype window = std::min(text.size(), cut + 32);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.constData(), window);
    clusters.setPosition(cut);
    if (!clusters.isAtBoundary()) {
        // Moves back to the start of the cluster that the cut falls into: if it spans units 7 to
        // 11 and the cut is 9, the start is 7.
        const qsizetype start = clusters.toPreviousBoundary();
        // Conjuncts run on for as long as a text joins them: past a few units, cut between two
        // characters instead, though never inside a surrogate pair.
        if (start >= 0 && cut - start <= kLongestCluster)
            cut = start;
        else if (text.at(cut).isLowSurrogate())
            --cut;
    }
    // Keeps a space from standing before the ellipsis: "Hello world" with a limit of 7 is cut at
    // 6, then at 5, and gives "Hello…".
    while (cut > 0 && text.at(cut - 1).isSpace())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

qint64 roundWhole(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Up to this size a double holds every whole number exactly. The clamp also keeps llround
    // within the range of qint64. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    constexpr double kExact = 9007199254740992.0; // 2^53
    return qint64(std::llround(std::clamp(value, -kExact, kExact)));
}

QString formatScore(std::optional<double> value)
{
    if (!value || !std::isfinite(*value))
        return QStringLiteral("\u2014");
    const double x = *value;
    // The whole-number test looks at the value itself: 99.96 is not whole and prints "100.0".
    if (std::round(x) == x)
        return QString::number(x, 'f', 0);
    return QString::number(x, 'f', 1);
}

QString formatMarks(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("\u2014");
    QString text = QString::number(value, 'f', 2);
    // Without a point the loop below would eat zeros that count, turning "100" into "1".
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // "3.00" has become "3." by now, so the point goes as well.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString npr(qint64 amount)
{
    // Through unsigned so that the smallest qint64 has a magnitude too.
    const quint64 magnitude = amount < 0 ? 0 - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: in 2500 that is at
        // i = 1, with three left, giving "2,500". The test for i > 0 keeps "100" from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += QLatin1Char(',');
        }
        grouped += digits.at(i);
    }
    return QStringLiteral("NPR ") + (amount < 0 ? QStringLiteral("-") : QString()) + grouped;
}

QString formatMmSs(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    // Minutes take all the whole sixties, so 7384 seconds gives "123:04".
    return twoDigits(s / 60) + QLatin1Char(':') + twoDigits(s % 60);
}

QString countdown(qint64 days)
{
    if (days < 1)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Tomorrow");
    return QStringLiteral("in %1 days").arg(days);
}

QString monthShort(const QDate &day)
{
    // An invalid date has month 0, which would index before the table.
    if (!day.isValid())
        return {};
    return QString::fromUtf16(kMonths[static_cast<std::size_t>(day.month() - 1)]);
}

QString weekdayShort(const QDate &day)
{
    if (!day.isValid())
        return {};
    // Qt numbers weekdays from Monday as 1 to Sunday as 7, hence the shift by one.
    return QString::fromUtf16(kWeekdays[static_cast<std::size_t>(day.dayOfWeek() - 1)]);
}

QString formatDay(const QDate &day)
{
    return weekdayShort(day) + QStringLiteral(", ") + dayMonthYear(day);
}

QString formatDayRange(const QDate &start, const std::optional<QDate> &end)
{
    // Past this check the end is valid and later than the start, which the shorter forms below
    // rely on.
    if (!end || !end->isValid() || *end <= start)
        return formatDay(start);
    const QString dash = QStringLiteral(" \u2013 ");
    // The year must match as well as the month: 5 Jan 2025 to 7 Jan 2026 falls through to the last
    // form, which writes both years.
    if (start.year() == end->year() && start.month() == end->month())
        return QString::number(start.day()) + dash + dayMonthYear(*end);
    if (start.year() == end->year())
        return QStringLiteral("%1 %2").arg(start.day()).arg(monthShort(start)) + dash +
               dayMonthYear(*end);
    return dayMonthYear(start) + dash + dayMonthYear(*end);
}

QString formatDateTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const int hour = local.time().hour();
    // Hours 0 and 12 both show as 12: 0 gives 12 AM, 12 gives 12 PM and 15 gives 3 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return dayMonthYear(local.date()) +
           QStringLiteral(", %1:%2 %3")
               .arg(QString::number(hour12), twoDigits(local.time().minute()),
                    hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString timeAgo(const QDateTime &time, const QDateTime &now)
{
    // Whole units, truncated toward zero; a time in the future counts as now.
    const qint64 ms = time.msecsTo(now);
    // Negative differences land here too, as does an invalid time, for which msecsTo gives 0.
    if (ms < kMsPerMinute)
        return QStringLiteral("just now");
    if (ms < kMsPerHour)
        return QStringLiteral("%1 min ago").arg(ms / kMsPerMinute);
    if (ms < kMsPerDay)
        return QStringLiteral("%1 h ago").arg(ms / kMsPerHour);
    // 7 days and 23 hours is still "7 d ago"; from exactly 8 days on the date is shown.
    if (ms < 8 * kMsPerDay)
        return QStringLiteral("%1 d ago").arg(ms / kMsPerDay);
    return dayMonthYear(time.toLocalTime().date());
}

QString timeAgo(const QDateTime &time)
{
    return timeAgo(time, Clock::system().now());
}

std::optional<ExamDateWindow> examWindow(const std::optional<QDate> &start,
                                         const std::optional<QDate> &end, const QDate &today)
{
    if (!start || !start->isValid())
        return std::nullopt;
    const QDate last = (end && end->isValid() && *end >= *start) ? *end : *start;
    // The last day still belongs to the period, so only a later day ends it.
    if (today > last)
        return std::nullopt;
    // The first day already counts as running, so the day count returned below is at least 1.
    if (today >= *start)
        return ExamDateWindow{true, 0};
    // Calendar days, not seconds / 86400, so a daylight-saving change cannot shift the count.
    return ExamDateWindow{false, today.daysTo(*start)};
}

std::optional<ExamDateWindow> examWindow(const std::optional<QDate> &start,
                                         const std::optional<QDate> &end)
{
    return examWindow(start, end, Clock::system().now().toLocalTime().date());
}

QString examSays(const QString &name, const ExamDateWindow &window)
{
    if (window.running)
        return name + QStringLiteral(" is running");
    // Lower case because the phrase now stands inside a sentence: "Tomorrow" becomes "starts
    // tomorrow".
    return name + QStringLiteral(" starts ") + countdown(window.daysUntil).toLower();
}

} // namespace zp
