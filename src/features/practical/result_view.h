#pragma once

#include "data/models.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace zp {

// The order is relied on: later means later than planned.
enum class TimeStatus { onTime, over, farOver };

// By percentage: at least 75 green, at least 40 amber, below (or not a number) red.
[[nodiscard]] QColor scoreColor(double fraction);
// Computed in doubles on purpose: 110 s against 100 s is still on time.
[[nodiscard]] TimeStatus timeStatus(std::optional<qint64> seconds,
                                    std::optional<qint64> targetSeconds);
// "MAJOR" and "major" both give "Major".
[[nodiscard]] QString titleCaseWord(const QString &word);
// "02:30 (target 01:00) · 01:30 over".
[[nodiscard]] QString taskTimeText(qint64 seconds, std::optional<qint64> targetSeconds);

// A ring filled to a share, with a centre text and an optional line under it.
class ScoreRing final : public QWidget {
    Q_OBJECT
public:
    ScoreRing(int diameter, QWidget *parent = nullptr);
    void setValue(double share);
    void setColour(const QColor &colour);
    void setTexts(const QString &centre, const QString &under = {});
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] QString centreText() const { return m_centre; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    double m_value = 0.0;
    QColor m_colour;
    QString m_centre;
    QString m_under;
};

// A task's time against its expected time; tinted when late.
class TaskTimeChip final : public QWidget {
    Q_OBJECT
public:
    TaskTimeChip(qint64 seconds, std::optional<qint64> targetSeconds, QWidget *parent = nullptr);
    [[nodiscard]] TimeStatus status() const { return m_status; }
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TimeStatus m_status;
};

// The outcome of a marked attempt: score, time, late tasks, feedback, subtasks, errors.
class PracticalResultView final : public QWidget {
    Q_OBJECT
public:
    PracticalResultView(const PracticalAttempt &attempt, const QString &title,
                        std::optional<qint64> timeLimitSeconds, QWidget *parent = nullptr);
};

} // namespace zp
