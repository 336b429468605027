#pragma once

#include "services/clipboard_guard.h"

#include <QObject>

class QClipboard;

namespace zp {

// The guard over QClipboard. Qt has no sequence number, so one is kept here: it moves when the
// clipboard changes to hold something. Our own clears leave it empty and so never count as a
// paste, however late their change notice arrives.
class QtClipboardGuard final : public QObject, public ClipboardGuard {
    Q_OBJECT
public:
    explicit QtClipboardGuard(Clock &clock, QObject *parent = nullptr);

    void start() override;
    void stop() override;
    [[nodiscard]] int wipes() const override { return m_wipes; }
    [[nodiscard]] bool running() const { return m_timer->isActive(); }

private:
    void onChanged();
    void tick();
    void wipe();

    QClipboard *m_clipboard;
    std::unique_ptr<Timer> m_timer;
    qint64 m_sequence = 0;
    qint64 m_lastSequence = -1;
    int m_wipes = 0;
};

} // namespace zp
