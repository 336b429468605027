#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace zp {

class ExamController;
class PlainLabel;

// Colour of the remaining time: normal above 120 s, amber from 31 s, red at 30 s and below.
[[nodiscard]] QColor remainingTimeColour(int remainingSeconds);
// Share of the time used, 0..1; a limit of 0 or less counts as all used.
[[nodiscard]] double timeUsedShare(int remainingSeconds, qint64 limitSeconds);

// The pulsing red dot of a running recording.
class RecDot final : public QWidget {
    Q_OBJECT
public:
    explicit RecDot(QWidget *parent = nullptr);
    [[nodiscard]] double opacity() const { return m_opacity; }
    [[nodiscard]] QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_pulse;
    double m_opacity = 1.0;
};

// The docked panel shown for the whole exam: clock, tasks with their buttons, "Finish early".
class TimerPanel final : public QWidget {
    Q_OBJECT
public:
    TimerPanel(ExamController &controller, std::function<void()> onFinish,
               QWidget *parent = nullptr);
    // Shows the controller's clock and folder.
    void refresh();
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QColor timeColour() const;
    [[nodiscard]] QColor barColour() const;
    [[nodiscard]] double barShare() const;

private:
    ExamController &m_controller;
    class DigitClock *m_time = nullptr;
    class TimeBar *m_bar = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_folder = nullptr;
    PlainLabel *m_folderText = nullptr;
};

} // namespace zp
