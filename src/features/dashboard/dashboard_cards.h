#pragma once

// The cards of the dashboard's hero row: the next step with its exam countdown, and the
// readiness ring with its area pills.

#include "core/widgets/app_card.h"
#include "data/practical_records.h"
#include "features/dashboard/readiness.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QVariantAnimation;

namespace zp {

class AppButton;
class IconGlyph;
class PlainLabel;
class TagBadge;
class UpcomingTicker;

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

// The recommended step: its badge, the headline of the first exam, the message and the button,
// with the countdown of that exam and a ticker of the others. Roomy: text and button on the
// left, the countdown on the right; otherwise one column with the button last.
class NextActionCard final : public AppCard {
    Q_OBJECT
public:
    static constexpr int kSideMaxWidth = 300;

    NextActionCard(NextAction action, QList<UpcomingExam> upcoming, std::function<void()> onRun,
                   QWidget *parent = nullptr);

    void setRoomy(bool roomy);
    [[nodiscard]] bool isRoomy() const { return m_roomy; }
    [[nodiscard]] const NextAction &action() const { return m_action; }
    [[nodiscard]] const QList<UpcomingExam> &upcoming() const { return m_upcoming; }

private:
    void arrange();

    NextAction m_action;
    QList<UpcomingExam> m_upcoming;
    QGridLayout *m_grid = nullptr;
    QWidget *m_text = nullptr;
    AppButton *m_button = nullptr;
    QWidget *m_side = nullptr;
    UpcomingTicker *m_ticker = nullptr;
    bool m_roomy = false;
    bool m_arranged = false;
};

// A 64-unit progress ring in a band colour; a new value moves there over 150 ms, easing out,
// and the percentage in its centre follows the value on the way.
class ReadinessRing final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value)
    Q_PROPERTY(double shownValue READ shownValue)
    Q_PROPERTY(QColor colour READ colour)
public:
    static constexpr int kSize = 64;
    static constexpr int kStroke = 6;
    static constexpr int kAnimationMs = 150;

    explicit ReadinessRing(QWidget *parent = nullptr);
    ~ReadinessRing() override;

    // A share of the ring, clamped to 0..1. The first value is shown at once.
    void setValue(double value);
    void setColour(const QColor &colour);
    [[nodiscard]] double value() const { return m_value; }
    [[nodiscard]] double shownValue() const { return m_shown; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void display(double value);

    double m_value = 0;
    double m_shown = 0;
    bool m_hasValue = false;
    QColor m_colour;
    PlainLabel *m_percent;
    QVariantAnimation *m_animation = nullptr;
};

// One area of the readiness card: its icon and label over its percentage, or "—" before any
// attempt.
class AreaPill final : public QWidget {
    Q_OBJECT
public:
    AreaPill(const QString &key, const QString &label, const QString &icon,
             QWidget *parent = nullptr);

    void setValue(double percent, bool started);
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QColor valueColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlainLabel *m_value;
};

// The areas the readiness card shows, each only when its source exists.
struct AreaFigure {
    QString key;
    double percent = 0;
    bool started = false;

    friend bool operator==(const AreaFigure &, const AreaFigure &) = default;
};
[[nodiscard]] QList<AreaFigure> areaFigures(const QList<MasteryItem> &items,
                                            const QList<TypingProgress> &typing);

// The overall readiness ring with its band, the weakest skill, and the area pills when there are
// two or more. Updated in place, so that the ring moves from the old value to the new.
class ReadinessCard final : public AppCard {
    Q_OBJECT
public:
    explicit ReadinessCard(QWidget *parent = nullptr);

    void setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing);
    [[nodiscard]] ReadinessRing *ring() const { return m_ring; }

private:
    ReadinessRing *m_ring;
    TagBadge *m_status;
    PlainLabel *m_weakest;
    QWidget *m_pillRow;
    QList<AreaPill *> m_pills; // computer, discussion, interview, typing
};

} // namespace zp
