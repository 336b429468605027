#pragma once

#include "core/widgets/plain_label.h"
#include "features/typing/typing_controller.h"
#include "features/typing/typing_passage_view.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QScrollArea;
class QPropertyAnimation;

namespace zp {

// "00:42" in a colour: text above 60 s, amber down to 31 s, red at 30 s and below.
[[nodiscard]] QColor typingTimerColour(qint64 remainingSeconds);
// The live speed rounded to one decimal first, then by formatScore: 27.46 shows "27.5".
[[nodiscard]] QString typingSpeedText(double cwpm);

// One line of text that scales its font down to fit its width instead of wrapping or cutting.
class FitText final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    FitText(const TextStyle &style, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setColour(const QColor &colour);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextStyle m_style;
    QString m_text;
    QColor m_colour;
};

// The share of time used, 3 px high.
class TypingProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit TypingProgressBar(QWidget *parent = nullptr);
    void setValue(double share, const QColor &colour);
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
    QColor m_colour;
};

// The time left, with every digit in a cell as wide as the widest digit (tabular figures, which
// the font gives only through a feature Qt 6.4 cannot ask for), so the clock keeps its width and
// its digits their places as the seconds pass.
class TypingClock final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit TypingClock(QWidget *parent = nullptr);
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setColor(const QColor &colour);
    [[nodiscard]] QColor color() const { return m_colour; }
    // Where character i starts, from the left edge.
    [[nodiscard]] qreal charLeft(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal cellOf(QChar c) const;

    QString m_text;
    QColor m_colour;
};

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
