#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QSessionManager;

namespace zp {

class Navigator;
class Timer;

// Ends the program as leaving its pages would: every quit (the last window closed, a quit the
// program asks for, a log-off, SIGTERM or Ctrl-C) first closes down the pages, top first, so a
// recording is stopped and its file removed and the word processor's document is closed and its
// settings put back, and only then ends the event loop. A close-down that hangs does not keep
// the program alive past `limit`.
class OrderlyQuit final : public QObject {
    Q_OBJECT
public:
    using Exit = std::function<void(int code)>;

    // The navigator may come later (setNavigator) or never; exit defaults to
    // QCoreApplication::exit.
    explicit OrderlyQuit(std::chrono::milliseconds limit = kLimit, Exit exit = {},
                         QObject *parent = nullptr);
    ~OrderlyQuit() override;

    // The recorder's own stop wait (15 s) and the helper's exit, with room to spare.
    static constexpr std::chrono::milliseconds kLimit{25000};

    void setNavigator(Navigator *navigator);
    // Starts the close-down once; later requests while it runs change nothing.
    void request(int code);
    [[nodiscard]] bool isQuitting() const { return m_quitting; }

    // Watches the application's quit requests and the session's log-off.
    void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QCoro::Task<void> run(int code);
    void finish(int code);
    void commitData(QSessionManager &manager);

    std::chrono::milliseconds m_limit;
    Exit m_exit;
    QPointer<Navigator> m_navigator;
    std::unique_ptr<Timer> m_deadline;
    bool m_quitting = false;
    bool m_done = false;
};

// SIGTERM, SIGINT and SIGHUP turned into a signal of the event loop (a self-pipe read by a
// socket notifier), so the program can quit in order instead of dying in the middle of a
// recording. Nothing on Windows, where a GUI program gets no console signals.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    // The exit code a shell gives for the signal: 128 + its number.
    void received(int code);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zp
