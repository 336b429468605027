#include "kit/navigation/dialog_host.h"

#include "core/one_shot.h"
#include "kit/navigation/global_keys.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_button.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace zp {

namespace {
// The usual modal barrier: black at 54 %.
const QColor kScrim(0, 0, 0, 0x8A);
} // namespace

// One dialog on its scrim, covering the host.
class DialogLayer final : public QWidget {
public:
    DialogLayer(DialogHost *host, QWidget *dialog, bool dismissible)
        : QWidget(host), m_host(host), m_dialog(dialog), m_dismissible(dismissible)
    {
        // A click on the scrim takes no focus: it stays on the field it was on.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoMousePropagation);
        dialog->setParent(this);
        watch(dialog);
        setGeometry(host->rect());
        placeDialog();
        dialog->show();
    }

    [[nodiscard]] QWidget *dialog() const { return m_dialog; }
    OneShot<QVariant> result;

    // Back to where the focus was inside the dialog; the first time to its first field, else
    // its default button, else any control but a close glyph.
    void focusDialog()
    {
        QWidget *target =
            m_lastFocus && focusable(m_lastFocus) ? m_lastFocus.data() : initialFocus();
        if (target)
            target->setFocus(Qt::PopupFocusReason);
        else
            setFocus(Qt::PopupFocusReason);
    }

    void focusMovedTo(QWidget *now)
    {
        if (m_dialog->isAncestorOf(now))
            m_lastFocus = now;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kScrim);
    }
    void resizeEvent(QResizeEvent *) override { placeDialog(); }
    void mousePressEvent(QMouseEvent *e) override
    {
        m_pressedOutside = !m_dialog->geometry().contains(e->position().toPoint());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        const bool outside = !m_dialog->geometry().contains(e->position().toPoint());
        if (std::exchange(m_pressedOutside, false) && outside && m_dismissible)
            m_host->finish(this, QVariant());
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Esc follows the outside-click rule. Keys never reach the pages below.
        if (e->key() == Qt::Key_Escape && m_dismissible)
            m_host->finish(this, QVariant());
        e->accept();
    }
    bool event(QEvent *event) override
    {
        // The dialog's updateGeometry() lands here: the layer has no layout to pass it to.
        if (event->type() == QEvent::LayoutRequest)
            placeDialog();
        return QWidget::event(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            watch(static_cast<QChildEvent *>(event)->child());
            break;
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
            // A line or a step shown or hidden inside: the layouts between it and the dialog do
            // not all pass that on (a scroll area keeps its first hint), so measure afresh.
            if (watched != m_dialog)
                refitLater();
            break;
        case QEvent::LayoutRequest:
            if (watched == m_dialog) {
                placeDialog();
            } else if (auto *area = qobject_cast<QAbstractScrollArea *>(watched->parent());
                       area && area->viewport() == watched) {
                // A scrolled body that changed its size hint only updates the scroll bars; the
                // layouts above it, and so the dialog's height, have to hear of it too.
                area->updateGeometry();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void refitLater()
    {
        if (m_refitPending)
            return;
        m_refitPending = true;
        QTimer::singleShot(0, this, [this] {
            m_refitPending = false;
            for (QWidget *child : m_dialog->findChildren<QWidget *>())
                child->updateGeometry();
            for (QLayout *layout : m_dialog->findChildren<QLayout *>())
                layout->invalidate();
            m_dialog->updateGeometry();
            placeDialog();
        });
    }

    void watch(QObject *object)
    {
        if (!object->isWidgetType())
            return;
        object->installEventFilter(this);
        for (QObject *child : object->children())
            watch(child);
    }

    [[nodiscard]] bool focusable(const QWidget *w) const
    {
        return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this);
    }

    [[nodiscard]] QWidget *initialFocus() const
    {
        // In Tab order, as a keyboard user meets them.
        std::vector<QWidget *> controls;
        for (QWidget *w = m_dialog->nextInFocusChain(); w && w != m_dialog;
             w = w->nextInFocusChain()) {
            if (m_dialog->isAncestorOf(w) && focusable(w))
                controls.push_back(w);
        }
        const auto first = [&controls](auto &&test) -> QWidget * {
            const auto it = std::find_if(controls.begin(), controls.end(), test);
            return it == controls.end() ? nullptr : *it;
        };
        const auto isField = [](QWidget *w) {
            if (auto *line = qobject_cast<QLineEdit *>(w))
                return !line->isReadOnly();
            if (auto *text = qobject_cast<QTextEdit *>(w))
                return !text->isReadOnly();
            if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
                return !plain->isReadOnly();
            return qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w);
        };
        const auto isDefault = [](QWidget *w) {
            auto *button = qobject_cast<QPushButton *>(w);
            return button && button->isDefault();
        };
        // The program's buttons mark the main action by their solid look.
        const auto isMainAction = [](QWidget *w) {
            auto *button = qobject_cast<AppButton *>(w);
            return button && button->variant() == AppButtonVariant::solid;
        };
        const auto isNoGlyph = [](QWidget *w) { return !qobject_cast<IconButton *>(w); };
        for (QWidget *w :
             {first(isField), first(isDefault), first(isMainAction), first(isNoGlyph)}) {
            if (w)
                return w;
        }
        return nullptr;
    }

    void placeDialog()
    {
        const QRect room = rect().adjusted(DialogHost::kMargin, DialogHost::kMargin,
                                           -DialogHost::kMargin, -DialogHost::kMargin);
        const QSize hint = m_dialog->sizeHint().expandedTo(m_dialog->minimumSizeHint());
        int w = std::clamp(hint.width(), m_dialog->minimumWidth(), m_dialog->maximumWidth());
        w = std::max(0, std::min(w, room.width()));
        int h = m_dialog->hasHeightForWidth() ? m_dialog->heightForWidth(w) : hint.height();
        h = std::clamp(h, m_dialog->minimumHeight(), m_dialog->maximumHeight());
        h = std::max(0, std::min(h, room.height()));
        m_dialog->setGeometry(QRect(QPoint(0, 0), QSize(w, h))
                                  .translated(rect().center() - QRect(0, 0, w, h).center()));
    }

    DialogHost *m_host;
    QWidget *m_dialog;
    bool m_dismissible;
    bool m_pressedOutside = false;
    bool m_refitPending = false;
    QPointer<QWidget> m_lastFocus;
};

DialogHost::DialogHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dialog-host"));
    hide();
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget *, QWidget *now) { keepFocusInside(now); });
}

DialogHost::~DialogHost()
{
    // Children losing the focus while QWidget's destructor runs must not reach this object.
    disconnect(m_focusWatch);
    m_closing = true;
    auto layers = std::move(m_layers);
    m_layers.clear();
    for (const QPointer<DialogLayer> &l : layers) {
        if (l)
            l->result.complete(QVariant());
    }
}

QCoro::Task<QVariant> DialogHost::showDialog(QWidget *dialog, bool dismissible)
{
    if (m_closing) {
        dialog->deleteLater();
        OneShot<QVariant> none;
        none.complete(QVariant());
        return none.wait();
    }
    auto *layer = new DialogLayer(this, dialog, dismissible);
    m_layers.emplace_back(layer);
    auto result = layer->result.wait();
    show();
    raise();
    layer->show();
    layer->raise();
    layer->focusDialog();
    Q_EMIT opened(dialog);
    return result;
}

bool DialogHost::close(const QWidget *widget, QVariant result)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *layer = dynamic_cast<DialogLayer *>(const_cast<QWidget *>(w))) {
            auto *host = static_cast<DialogHost *>(layer->parentWidget());
            host->finish(layer, std::move(result));
            return true;
        }
    }
    return false;
}

bool DialogHost::closeTop(QVariant result)
{
    if (m_layers.empty() || !m_layers.back())
        return false;
    finish(m_layers.back(), std::move(result));
    return true;
}

int DialogHost::count() const
{
    return int(m_layers.size());
}

QWidget *DialogHost::topDialog() const
{
    return m_layers.empty() || !m_layers.back() ? nullptr : m_layers.back()->dialog();
}

DialogHost *DialogHost::of(const QWidget *widget)
{
    if (widget) {
        if (auto *host = widget->window()->findChild<DialogHost *>())
            return host;
    }
    return dialogHostKey().get();
}

bool DialogHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        for (const QPointer<DialogLayer> &l : m_layers) {
            if (l)
                l->setGeometry(rect());
        }
    }
    return false;
}

void DialogHost::finish(DialogLayer *layer, QVariant result)
{
    const auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (it == m_layers.end())
        return;
    m_layers.erase(it);
    QWidget *dialog = layer->dialog();
    OneShot<QVariant> done = layer->result;
    // Later, not now: the close may come from a button inside the dialog.
    {
        // Hiding moves the focus along the chain; the dialog below gets its own back next.
        const QScopedValueRollback<bool> hiding(m_hidingLayer, true);
        layer->hide();
    }
    layer->deleteLater();
    if (m_layers.empty())
        hide();
    else if (m_layers.back())
        m_layers.back()->focusDialog();
    Q_EMIT closed(dialog);
    done.complete(std::move(result));
}

void DialogHost::keepFocusInside(QWidget *now)
{
    if (m_hidingLayer || m_layers.empty() || !now || !m_layers.back() || now->window() != window())
        return;
    DialogLayer *top = m_layers.back();
    if (now != top && !top->isAncestorOf(now))
        top->focusDialog();
    else
        top->focusMovedTo(now);
}

} // namespace zp
