#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QFrame;

namespace zp {

class Clock;
class Timer;

enum class SnackClosedReason { timeout, action, dismissed, hidden };

// The snack-bar host of the main window: one floating bar at a time at the bottom (15 px from
// the sides, 10 px from the bottom); later ones wait their turn. A bar closes after its
// duration, unless it persists; it also closes by its action (which runs), by its close button
// (persistent bars only) and by hideCurrent().
class SnackHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    // `clock` must outlive the host.
    explicit SnackHost(QWidget *parent, Clock &clock);
    ~SnackHost() override;

    // Returns the bar's id (see closed()).
    quint64 show(const QString &text, const QString &actionLabel = {},
                 std::function<void()> action = {},
                 std::chrono::milliseconds duration = kDefaultDuration, bool persist = false);
    // Closes the bar on screen; the next waiting one, if any, shows.
    void hideCurrent();
    // Closes the bar on screen and drops the waiting ones.
    void clear();

    [[nodiscard]] bool isShowing() const;
    [[nodiscard]] QString currentText() const;
    [[nodiscard]] int waiting() const { return int(m_queue.size()); }

    // The host of `widget`'s window, else the main window's (scaffoldMessengerKey()); may be null.
    static SnackHost *of(const QWidget *widget);

Q_SIGNALS:
    void shown(quint64 id);
    void closed(quint64 id, SnackClosedReason reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Snack {
        quint64 id;
        QString text;
        QString actionLabel;
        std::function<void()> action;
        std::chrono::milliseconds duration;
        bool persist;
    };
    void showNext();
    void close(SnackClosedReason reason);
    void place();

    Clock &m_clock;
    std::unique_ptr<Timer> m_timer;
    std::deque<Snack> m_queue;
    std::optional<Snack> m_current;
    QPointer<QFrame> m_bar;
    quint64 m_nextId = 0;
};

} // namespace zp
