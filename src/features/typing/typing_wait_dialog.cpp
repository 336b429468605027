/*
 * Shows a spinner dialog while a caller waits and closes it when asked. The two functions share
 * only the QPointer, which turns null when the widget is destroyed, so closing late or twice does
 * nothing.
 */
#include "features/typing/typing_wait_dialog.h"

#include "core/async.h"
#include "features/typing/typing_controller.h"
#include "kit/navigation/dialog_host.h"
#include "kit/widgets/busy_spinner.h"

#include <QVBoxLayout>

namespace zp {

QPointer<QWidget> openWaitDialog(const QWidget *context)
{
    DialogHost *host = DialogHost::of(context);
    if (!host)
        return {};
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("typing-wait"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->addWidget(new BusySpinner(40, box), 0, Qt::AlignCenter);
    // Taken before the box goes to the host, so it tracks the widget from then on.
    QPointer<QWidget> dialog(box);
    // Its answer means nothing: the caller closes it when the fetch is over.
    startDetached(host->showDialog(box, false), lcTyping(), "showing the wait");
    return dialog;
}

void closeWaitDialog(const QPointer<QWidget> &dialog)
{
    if (dialog)
        DialogHost::close(dialog);
}

} // namespace zp
