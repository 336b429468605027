#include "services/qt_clipboard_guard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace zp {

QtClipboardGuard::QtClipboardGuard(Clock &clock, QObject *parent)
    : QObject(parent), m_clipboard(QGuiApplication::clipboard()), m_timer(clock.createTimer())
{
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            onChanged();
    });
    connect(m_timer.get(), &Timer::timeout, this, &QtClipboardGuard::tick);
}

void QtClipboardGuard::onChanged()
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (data && !data->formats().isEmpty())
        ++m_sequence;
}

void QtClipboardGuard::start()
{
    if (m_timer->isActive())
        return;
    m_wipes = 0;
    wipe();
    m_timer->start(std::chrono::milliseconds(kTickMs));
}

void QtClipboardGuard::stop()
{
    m_timer->stop();
}

void QtClipboardGuard::tick()
{
    if (m_sequence == m_lastSequence)
        return;
    const qint64 previous = m_lastSequence;
    wipe();
    if (previous != -1)
        ++m_wipes;
}

void QtClipboardGuard::wipe()
{
    m_clipboard->clear(QClipboard::Clipboard);
    m_lastSequence = m_sequence;
}

} // namespace zp
