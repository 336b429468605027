#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace zp {

class DialogLayer;

// In-window modal dialogs: each dialog sits centred on a scrim over the whole window (so a
// window grab shows it), at least 24 px from the edges, sized by its own size hint. Dialogs
// stack; input below the top one is blocked. The host is a child of the window's root widget
// and follows its size.
class DialogHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 24;

    explicit DialogHost(QWidget *parent);
    // Dialogs still open complete with an invalid QVariant.
    ~DialogHost() override;

    // Shows `dialog` (the host takes it) and completes with the result given to close(), or an
    // invalid QVariant when dismissed. `dismissible`: a click outside and Esc close it; when
    // false, both are ignored.
    [[nodiscard]] QCoro::Task<QVariant> showDialog(QWidget *dialog, bool dismissible = true);

    // Closes the dialog that is or contains `widget`, with `result`. False when none does.
    static bool close(const QWidget *widget, QVariant result = {});
    bool closeTop(QVariant result = {});

    [[nodiscard]] int count() const;
    [[nodiscard]] QWidget *topDialog() const;

    // The host of `widget`'s window, else the main window's (dialogHostKey()); may be null.
    static DialogHost *of(const QWidget *widget);

Q_SIGNALS:
    void opened(QWidget *dialog);
    void closed(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMetaObject::Connection m_focusWatch;
    friend class DialogLayer;
    void finish(DialogLayer *layer, QVariant result);
    void keepFocusInside(QWidget *now);

    std::vector<QPointer<DialogLayer>> m_layers;
    bool m_closing = false;
    bool m_hidingLayer = false;
};

} // namespace zp
