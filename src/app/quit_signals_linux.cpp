/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal by way of a non-blocking pipe. The handler
 * writes the signal's number as one byte; a socket notifier on the read end drains the pipe in the
 * event loop and emits received. The pipe must exist before the handlers are installed, and the
 * destructor restores the old handlers before it closes the pipe.
 */
#include "app/orderly_quit.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace zp {

namespace {

// The write end, for the handler: a plain int is all it may touch.
volatile sig_atomic_t g_writeEnd = -1;

void onSignal(int signo)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    if (g_writeEnd >= 0)
        (void)::write(g_writeEnd, &byte, 1);
    errno = saved;
}

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

} // namespace

struct QuitSignals::Impl {
    std::array<int, 2> fds{-1, -1};
    QSocketNotifier *notifier = nullptr;
    std::array<struct sigaction, kSignals.size()> previous{};
};

QuitSignals::QuitSignals(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    if (::pipe2(d->fds.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe, the signals keep their default: the program ends at once
    g_writeEnd = d->fds[1];
    d->notifier = new QSocketNotifier(d->fds[0], QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        int last = 0;
        while (::read(d->fds[0], &byte, 1) == 1)
            last = byte;
        // Follows the shell's exit code for a death by signal: SIGTERM, 15, gives 143. Signals
        // that are pending together give one emission, with the last number read.
        if (last != 0)
            Q_EMIT received(128 + last);
    });
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &action, &d->previous[i]);
    }
}

QuitSignals::~QuitSignals()
{
    // Without a pipe no handler was installed, so there is nothing to restore.
    if (d->fds[0] < 0)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &d->previous[i], nullptr);
    g_writeEnd = -1;
    delete d->notifier;
    ::close(d->fds[0]);
    ::close(d->fds[1]);
}

} // namespace zp
