/*
 * Shows queued messages one at a time in a bar along the bottom of the parent widget. show()
 * appends a message and displays it at once when nothing is up; showNext() builds a new frame for
 * the message at the front. close() is the one way a displayed bar ends: it discards the frame,
 * reports the reason and calls showNext() again. A set m_current means that a bar is up. The host
 * widget covers just the bar's area, so the rest of the window keeps its clicks.
 */
#include "kit/navigation/snack_host.h"

#include "core/clock.h"
#include "kit/navigation/global_keys.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace zp {

namespace {
constexpr int kSideMargin = 15;
constexpr int kBottomMargin = 10;

// Snack bars: the raised fill with a border outline, action text in the accent blue.
QString barStyle()
{
    // Each arg() call fills the lowest placeholders left: the first pair of colours takes %1 and
    // %2, the radius %3, the last pair %4 and %5.
    return QStringLiteral(
               "QFrame#snack-bar { background: %1; border: 1px solid %2; border-radius: %3px; }"
               "QPushButton#snack-action { color: %4; background: transparent; border: none;"
               " padding: 0 8px; font-weight: 600; }"
               "QPushButton#snack-close { color: %5; background: transparent; border: none;"
               " padding: 0 4px; }")
        .arg(Palette::raised.name(), Palette::border.name())
        .arg(theme::kRadius)
        .arg(Palette::blue.name(), Palette::muted.name());
}
} // namespace

SnackHost::SnackHost(QWidget *parent, Clock &clock)
    : QWidget(parent), m_clock(clock), m_timer(clock.createTimer())
{
    setObjectName(QStringLiteral("snack-host"));
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, [this] {
        if (m_current && !m_current->persist)
            close(SnackClosedReason::timeout);
    });
    // The host lays itself out against its parent, so it watches the parent's resizes; `parent`
    // must not be null.
    parent->installEventFilter(this);
    QWidget::hide();
}

SnackHost::~SnackHost() = default;

quint64 SnackHost::show(const QString &text, const QString &actionLabel,
                        std::function<void()> action, std::chrono::milliseconds duration,
                        bool persist)
{
    const quint64 id = ++m_nextId;
    // The duration is only stored here. The countdown starts when the bar appears, so waiting
    // costs a message none of its time.
    m_queue.push_back({id, text, actionLabel, std::move(action), duration, persist});
    if (!m_current)
        showNext();
    return id;
}

void SnackHost::hideCurrent()
{
    if (m_current)
        close(SnackClosedReason::hidden);
}

void SnackHost::clear()
{
    // The queue goes first; otherwise closing the current bar would bring up the next one.
    m_queue.clear();
    hideCurrent();
}

bool SnackHost::isShowing() const
{
    return m_current.has_value();
}

QString SnackHost::currentText() const
{
    return m_current ? m_current->text : QString();
}

SnackHost *SnackHost::of(const QWidget *widget)
{
    if (widget) {
        if (auto *host = widget->window()->findChild<SnackHost *>())
            return host;
    }
    return scaffoldMessengerKey().get();
}

bool SnackHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        place();
    // The filter only observes; false lets the parent handle the event as usual.
    return false;
}

void SnackHost::showNext()
{
    if (m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    // The button handlers capture the id, so a late click on a discarded bar cannot act on its
    // successor.
    const quint64 id = m_current->id;

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("snack-bar"));
    bar->setStyleSheet(barStyle());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 14, 8, 14);
    row->setSpacing(8);
    auto *text = new PlainLabel(m_current->text, bar);
    text->setObjectName(QStringLiteral("snack-text"));
    text->setTextStyle(TextStyles::body());
    row->addWidget(text, 1);
    if (!m_current->actionLabel.isEmpty()) {
        auto *action = new QPushButton(m_current->actionLabel, bar);
        action->setObjectName(QStringLiteral("snack-action"));
        action->setCursor(Qt::PointingHandCursor);
        connect(action, &QPushButton::clicked, this, [this, id] {
            if (!m_current || m_current->id != id)
                return;
            // Copied first, because close() destroys the current message. The next waiting bar is
            // already up when the action runs, so a message the action shows queues behind it.
            auto run = m_current->action;
            close(SnackClosedReason::action);
            if (run)
                run();
        });
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    if (m_current->persist) {
        auto *dismiss = new QPushButton(QStringLiteral("\u2715"), bar);
        dismiss->setObjectName(QStringLiteral("snack-close"));
        dismiss->setToolTip(QStringLiteral("Close"));
        dismiss->setCursor(Qt::PointingHandCursor);
        connect(dismiss, &QPushButton::clicked, this, [this, id] {
            if (m_current && m_current->id == id)
                close(SnackClosedReason::dismissed);
        });
        row->addWidget(dismiss, 0, Qt::AlignVCenter);
    }
    // Must be set before place(), which does nothing without a bar.
    m_bar = bar;
    place();
    bar->show();
    // Qualified because the show() that queues messages hides the inherited one.
    QWidget::show();
    raise();
    if (!m_current->persist)
        m_timer->start(m_current->duration);
    Q_EMIT shown(id);
}

void SnackHost::close(SnackClosedReason reason)
{
    if (!m_current)
        return;
    const quint64 id = m_current->id;
    m_current.reset();
    m_timer->stop();
    if (m_bar) {
        // Later: the close may come from a button on the bar.
        m_bar->hide();
        m_bar->deleteLater();
    }
    m_bar = nullptr;
    QWidget::hide();
    Q_EMIT closed(id, reason);
    showNext();
}

void SnackHost::place()
{
    if (!m_bar || !parentWidget())
        return;
    // In a parent of 800 by 600 px, the width is 800 - 30 = 770, and a bar 50 px high starts at y
    // = 600 - 10 - 50 = 540. A parent narrower than 30 px gives 0, not a negative width.
    const int width = std::max(0, parentWidget()->width() - 2 * kSideMargin);
    const int height =
        m_bar->hasHeightForWidth() ? m_bar->heightForWidth(width) : m_bar->sizeHint().height();
    // A height computed for the width may fall below what the layout needs; the minimum wins.
    const int h = std::max(height, m_bar->minimumSizeHint().height());
    setGeometry(kSideMargin, parentWidget()->height() - kBottomMargin - h, width, h);
    // Relative to the host, which already carries the margins.
    m_bar->setGeometry(0, 0, width, h);
}

} // namespace zp
