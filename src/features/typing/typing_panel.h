#pragma once

#include "features/typing/typing_controller.h"
#include "features/typing/typing_passage_view.h"
#include "kit/widgets/plain_label.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QScrollArea;
class QPropertyAnimation;

namespace zp {

class FitText;
class TypingClock;
class TypingProgressBar;

// "00:42" in a colour: text above 60 s, amber down to 31 s, red at 30 s and below.
[[nodiscard]] QColor typingTimerColour(qint64 remainingSeconds);
// The live speed rounded to one decimal first, then by formatScore: 27.46 shows "27.5".
[[nodiscard]] QString typingSpeedText(double cwpm);

// What the docked app window shows while the candidate types in Word: the time left, the live
// reading over the passage, the notices and Finish. It only reads the controller.
class TypingPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFollowMs = 150;
    static constexpr double kFollowAt = 0.35;

    TypingPanel(TypingController &controller, std::function<void()> onFinish,
                QWidget *parent = nullptr);

    // Shows the controller's latest values; follows the current word when it moved.
    void refresh();

    [[nodiscard]] TypingPassageView *passage() const { return m_passage; }
    // How many times the passage was scrolled to a new current word.
    [[nodiscard]] int follows() const { return m_follows; }

private:
    [[nodiscard]] QWidget *buildHeader();
    [[nodiscard]] QWidget *buildStats();
    [[nodiscard]] QWidget *buildPassage();
    // The hint and Finish.
    [[nodiscard]] QBoxLayout *buildFooter();
    void followCurrent();

    TypingController &m_controller;
    std::function<void()> m_onFinish;
    TypingClock *m_timer = nullptr;
    TypingProgressBar *m_bar = nullptr;
    FitText *m_typed = nullptr;
    FitText *m_correct = nullptr;
    FitText *m_wrong = nullptr;
    FitText *m_cwpm = nullptr;
    FitText *m_marks = nullptr;
    QWidget *m_drawnApart = nullptr;
    QWidget *m_notice = nullptr;
    PlainLabel *m_noticeText = nullptr;
    QScrollArea *m_scroll = nullptr;
    TypingPassageView *m_passage = nullptr;
    QPropertyAnimation *m_follow = nullptr;
    int m_followed = -1;
    int m_follows = 0;
};

} // namespace zp
