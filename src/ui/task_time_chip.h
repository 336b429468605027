#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace zp {

// The order is relied on: later means later than planned.
enum class TimeStatus { onTime, over, farOver };

// Computed in doubles on purpose: 110 s against 100 s is still on time.
[[nodiscard]] TimeStatus timeStatus(std::optional<qint64> seconds,
                                    std::optional<qint64> targetSeconds);
// "02:30 (target 01:00) · 01:30 over".
[[nodiscard]] QString taskTimeText(qint64 seconds, std::optional<qint64> targetSeconds);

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

} // namespace zp
