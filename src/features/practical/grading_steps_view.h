#pragma once

#include "features/practical/grading_progress.h"

#include <QWidget>

class QVariantAnimation;

namespace zp {

// A small blue spinner for work under way.
class BusySpinner final : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size, QWidget *parent = nullptr);
    ~BusySpinner() override;
    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    QVariantAnimation *m_turn = nullptr;
};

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
