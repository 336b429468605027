#pragma once

#include "ui/grading_progress.h"

#include <QWidget>

namespace zp {

// Done: a green tick; active: a spinner; pending: an empty circle.
[[nodiscard]] QWidget *stateIcon(StepStatus status, int size, QWidget *parent);

// One grading step with its connector and its task rows.
class StepTile final : public QWidget {
    Q_OBJECT
public:
    StepTile(const GradingStep &step, bool last, QWidget *parent = nullptr);
    [[nodiscard]] StepStatus status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StepStatus m_status;
    bool m_last;
};

} // namespace zp
