#pragma once

#include "data/practical_records.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

// What the countdown box shows for one exam.
struct CountdownLook {
    QString big;
    QString small; // empty: no small line
    QColor colour;

    friend bool operator==(const CountdownLook &, const CountdownLook &) = default;
};
// Running: "Now"/"Running" in green. Otherwise the days with two digits and "Day"/"Days", white
// beyond a week and amber within it; on the day itself "Today" alone, in amber.
[[nodiscard]] CountdownLook countdownLook(const UpcomingExam &exam);

// The days to one exam in a bordered box, beside the exam's kind and first day.
class Countdown final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinBoxWidth = 72;

    explicit Countdown(const UpcomingExam &exam, QWidget *parent = nullptr);
    [[nodiscard]] const CountdownLook &look() const { return m_look; }

private:
    CountdownLook m_look;
};

} // namespace zp
