#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zp {

// How scores, marks, amounts, clock times, dates and relative times are written everywhere.
// English names come from fixed tables, never from the system locale; times are shown in local
// time.

// Whether an exam period includes today, and the whole days until its first day (0 while running).
struct ExamDateWindow {
    bool running = false;
    qint64 daysUntil = 0;

    friend bool operator==(const ExamDateWindow &, const ExamDateWindow &) = default;
};

// "—" for none; a whole value without decimals ("85"), otherwise one decimal ("66.7").
[[nodiscard]] QString formatScore(std::optional<double> value);
// Two decimals without trailing zeros or a trailing point: "2.5", "3", "1.25".
[[nodiscard]] QString formatMarks(double value);
// "NPR 1,234,567", "NPR -2,500".
[[nodiscard]] QString npr(qint64 amount);
// "01:15"; a negative count is 0 and the minutes are not capped ("123:04").
[[nodiscard]] QString formatMmSs(qint64 seconds);
// "Today" (below 1), "Tomorrow", "in 5 days".
[[nodiscard]] QString countdown(qint64 days);
// "Mon, 6 Jan 2025".
[[nodiscard]] QString formatDay(const QDate &day);
// "5 – 7 Jan 2025", "28 Jan – 2 Feb 2025", "30 Dec 2025 – 2 Jan 2026", or the single day.
[[nodiscard]] QString formatDayRange(const QDate &start, const std::optional<QDate> &end);
// "6 Jan 2025, 3:07 PM", in local time.
[[nodiscard]] QString formatDateTime(const QDateTime &time);
// "just now", "5 min ago", "3 h ago", "7 d ago", then the date "6 Jan 2025".
[[nodiscard]] QString timeAgo(const QDateTime &time, const QDateTime &now);
[[nodiscard]] QString timeAgo(const QDateTime &time);
// "Jan" to "Dec".
[[nodiscard]] QString monthShort(const QDate &day);
// "Mon" to "Sun".
[[nodiscard]] QString weekdayShort(const QDate &day);

// The exam period from start to end (the end defaults to the start, and an end before the start
// counts as the start) as seen on `today`; none without a start or once the period is over.
[[nodiscard]] std::optional<ExamDateWindow>
examWindow(const std::optional<QDate> &start, const std::optional<QDate> &end, const QDate &today);
[[nodiscard]] std::optional<ExamDateWindow> examWindow(const std::optional<QDate> &start,
                                                       const std::optional<QDate> &end);
// "Computer test is running", "Computer test starts today", "… starts in 12 days".
[[nodiscard]] QString examSays(const QString &name, const ExamDateWindow &window);

} // namespace zp
