#include "kit/keyboard_scroll.h"

#include "kit/navigation/dialog_host.h"
#include "kit/widgets/visible_scrollbar.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QVariantAnimation>

#include <cmath>

namespace zp {

namespace {

// A control that takes arrows, Space, Home and End for its caret.
bool isTextField(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (const auto *edit = qobject_cast<const QTextEdit *>(w))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return !edit->isReadOnly();
    return false;
}

// A dialog over the window keeps the focus inside it.
bool dialogOpenOver(const QWidget *w)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != w->window())
        return true;
    const auto *host = w->window()->findChild<DialogHost *>();
    return host && host->count() > 0;
}

// Tells the focus the candidate gave from the keyboard (Tab, a key used on a control) from the
// focus Qt hands out by itself: the first control of a window being activated, or the next one in
// the chain when the control that held it is hidden with its page. Only the latter goes to the
// page.
class FocusWatch final : public QObject {
public:
    static FocusWatch &instance()
    {
        static auto *watch = [] {
            auto *w = new FocusWatch(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }

    [[nodiscard]] bool chosen(const QWidget *w) const { return w && w == m_chosen; }

    void firstShown(KeyboardScrollArea *area)
    {
        m_areas.removeAll(nullptr);
        m_areas.append(area);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                m_tabDown = true;
            if (watched == QApplication::focusWidget())
                m_chosen = QApplication::focusWidget();
            break;
        }
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                m_tabDown = false;
            break;
        }
        case QEvent::FocusOut:
            if (watched->isWidgetType())
                m_lastHolder = static_cast<QWidget *>(watched);
            break;
        case QEvent::FocusIn:
            if (watched->isWidgetType())
                arrived(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void arrived(QWidget *w, const QFocusEvent *event)
    {
        const Qt::FocusReason reason = event->reason();
        const bool byTab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        // A click that focuses a button is not a choice to keep the keys there: a page opened by
        // it still takes them, as a page opened from the keyboard leaves them on the control.
        if (reason == Qt::ShortcutFocusReason || (byTab && m_tabDown)) {
            m_chosen = w;
            return;
        }
        const bool holderHidden = byTab && m_lastHolder && !m_lastHolder->isVisible();
        const bool activation = reason == Qt::ActiveWindowFocusReason && w != m_chosen;
        if ((!holderHidden && !activation) || isTextField(w))
            return;
        // After the move has settled: the page swap that hid the holder may still be running.
        QMetaObject::invokeMethod(
            this, [this, w = QPointer<QWidget>(w)] { handBack(w); }, Qt::QueuedConnection);
    }

    void handBack(const QPointer<QWidget> &w)
    {
        if (!w || QApplication::focusWidget() != w || w == m_chosen)
            return;
        for (auto it = m_areas.crbegin(); it != m_areas.crend(); ++it) {
            KeyboardScrollArea *area = *it;
            if (area && area->isVisible() && area->window() == w->window()) {
                if (area != w && !dialogOpenOver(area))
                    area->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }

    QPointer<QWidget> m_chosen;
    QPointer<QWidget> m_lastHolder;
    bool m_tabDown = false;
    QList<QPointer<KeyboardScrollArea>> m_areas;
};

} // namespace

KeyboardScrollArea::KeyboardScrollArea(QWidget *parent)
    : QScrollArea(parent), m_animation(new QVariantAnimation(this))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither Tab nor Qt's own click focus picks the area: a click takes the focus only through
    // claimFocus(), which leaves a focused field or button alone.
    setFocusPolicy(Qt::NoFocus);
    VisibleScrollbar::attach(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { verticalScrollBar()->setValue(v.toInt()); });
    qApp->installEventFilter(this);
}

KeyboardScrollArea::~KeyboardScrollArea()
{
    qApp->removeEventFilter(this);
}

void KeyboardScrollArea::setChild(QWidget *child)
{
    setWidget(child);
}

std::optional<KeyboardScrollArea::ScrollKeyIntent>
KeyboardScrollArea::intentFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Num Lock and the keypad do not change what a key means.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool shift = mods & Qt::ShiftModifier;
    if (key == Qt::Key_Space)
        return ScrollKeyIntent{Step::page, shift ? -1 : 1, true};
    if (shift)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Down:
        return ScrollKeyIntent{Step::line, 1, false};
    case Qt::Key_Up:
        return ScrollKeyIntent{Step::line, -1, false};
    case Qt::Key_PageDown:
        return ScrollKeyIntent{Step::page, 1, false};
    case Qt::Key_PageUp:
        return ScrollKeyIntent{Step::page, -1, false};
    case Qt::Key_Home:
        return ScrollKeyIntent{Step::edge, -1, false};
    case Qt::Key_End:
        return ScrollKeyIntent{Step::edge, 1, false};
    default:
        return std::nullopt;
    }
}

bool KeyboardScrollArea::canHandle(const ScrollKeyIntent &intent) const
{
    if (!widget())
        return false;
    QWidget *focus = QApplication::focusWidget();
    for (QWidget *w = focus; w && w != this; w = w->parentWidget()) {
        if (isTextField(w))
            return false;
    }
    if (intent.needsFocus && focus != this)
        return false;
    return true;
}

int KeyboardScrollArea::targetOffset() const
{
    if (m_animation->state() == QAbstractAnimation::Running)
        return m_animation->endValue().toInt();
    return verticalScrollBar()->value();
}

void KeyboardScrollArea::jumpToTop()
{
    m_animation->stop();
    verticalScrollBar()->setValue(0);
}

void KeyboardScrollArea::scroll(const ScrollKeyIntent &intent)
{
    QScrollBar *bar = verticalScrollBar();
    const int offset = bar->value();
    double target = offset;
    switch (intent.step) {
    case Step::line:
        target = offset + intent.direction * kLinePx;
        break;
    case Step::page:
        target = offset + intent.direction * kPageShare * viewport()->height();
        break;
    case Step::edge:
        target = intent.direction < 0 ? bar->minimum() : bar->maximum();
        break;
    }
    const int clamped = std::clamp(int(std::lround(target)), bar->minimum(), bar->maximum());
    // A new step starts from where the page is now, not from the last target.
    m_animation->stop();
    if (clamped == offset)
        return;
    m_animation->setStartValue(offset);
    m_animation->setEndValue(clamped);
    m_animation->start();
}

bool KeyboardScrollArea::holdsFocus(QWidget *focus) const
{
    if (!focus || (focus != this && !isAncestorOf(focus)))
        return false;
    // With areas inside areas, the innermost one around the focus answers.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<KeyboardScrollArea *>(w))
            return area == this;
    }
    return false;
}

void KeyboardScrollArea::claimFocus()
{
    QWidget *focus = QApplication::focusWidget();
    // A page or window that holds the focus as a container counts as nothing focused.
    const bool container = focus && focus != this && focus->focusPolicy() == Qt::NoFocus &&
                           !qobject_cast<KeyboardScrollArea *>(focus);
    if (!focus || focus == this || container || focus == window())
        setFocus(Qt::MouseFocusReason);
}

bool KeyboardScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        QWidget *focus = QApplication::focusWidget();
        if (watched != focus || !holdsFocus(focus))
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        const auto intent = intentFor(key->key(), key->modifiers());
        if (!intent || !canHandle(*intent))
            break;
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key before any shortcut does; the press comes next.
            event->accept();
            return true;
        }
        scroll(*intent);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w)))
            claimFocus();
        break;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void KeyboardScrollArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    FocusWatch &watch = FocusWatch::instance();
    watch.firstShown(this);
    // Keys work on a freshly opened page, but an open dialog keeps its focus, and so do a text
    // field and a control the candidate moved to.
    if (dialogOpenOver(this))
        return;
    QWidget *focus = window()->focusWidget();
    if (focus && focus != window() && (isTextField(focus) || watch.chosen(focus)))
        return;
    setFocus(Qt::OtherFocusReason);
}

void KeyboardScrollArea::keyPressEvent(QKeyEvent *event)
{
    // Keys the area did not take pass on as if it were not there; the base class would scroll
    // a second time.
    event->ignore();
}

} // namespace zp
