#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace zp {

namespace test {

// A session bus of the test's own with no activatable services, so only what the test starts
// answers on it; never the desktop's notification daemon or keyring.
class PrivateBus final {
public:
    PrivateBus() = default;
    ~PrivateBus() { stop(); }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Why no private bus can run here, or an empty text when one can: for ZP_REQUIRE_DEVICE.
    [[nodiscard]] static QString whyNot();

    // Starts the daemon and waits until it listens; the reason it did not, or an empty text.
    [[nodiscard]] QString start();
    void stop();

    // The address to connect to; empty until start() has succeeded.
    [[nodiscard]] QString address() const { return m_address; }
    // This process's environment with the bus as the session bus, for the processes a test starts.
    [[nodiscard]] QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace test

} // namespace zp
