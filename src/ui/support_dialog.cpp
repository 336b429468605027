/*
 * Builds a panel with the support number and shows it through the dialog host found from a context
 * widget. The X and the Close button both end in DialogHost::close. The label and the clipboard
 * take the number from the same function, so what is read and what is copied agree.
 */
#include "ui/support_dialog.h"

#include "core/build_settings.h"
#include "kit/navigation/dialog_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/dialog_panel.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zp {

namespace {
QString supportNumber()
{
    return QString::fromUtf8(build::kSupportPhone);
}
} // namespace

SupportDialog::SupportDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("support-dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(440, 600, this);
    layout->addWidget(panel);
    // Caps the dialog itself as well, so a wider host cannot stretch it past the 440 given to the
    // panel.
    setMaximumWidth(440);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(styledText(QStringLiteral("Need help?"), TextStyles::title(), panel), 1);
    auto *x = new IconButton(QStringLiteral("close"), panel);
    x->setObjectName(QStringLiteral("support-x"));
    x->setToolTip(QStringLiteral("Close"));
    connect(x, &IconButton::clicked, this, [this] { DialogHost::close(this); });
    titleRow->addWidget(x, 0, Qt::AlignTop);
    panel->header()->addLayout(titleRow);

    panel->body()->addWidget(styledText(
        QStringLiteral("For any problem with the app, a payment, a test or your account, call or "
                       "message:"),
        TextStyles::mutedBody(), panel));
    auto *number = styledText(supportNumber(), TextStyles::headline(), panel);
    number->setObjectName(QStringLiteral("support-number"));
    panel->body()->addWidget(number);

    m_copyButton = new AppButton(QStringLiteral("Copy number"), panel);
    m_copyButton->setObjectName(QStringLiteral("support-copy"));
    m_copyButton->setVariant(AppButtonVariant::outline);
    m_copyButton->setIconName(QStringLiteral("content_copy"));
    m_copyButton->setOnPressed([this] { copy(); });
    auto *close = new AppButton(QStringLiteral("Close"), panel);
    close->setObjectName(QStringLiteral("support-close"));
    close->setOnPressed([this] { DialogHost::close(this); });
    panel->footer()->addStretch(1);
    panel->footer()->addWidget(m_copyButton);
    panel->footer()->addWidget(close);
}

void SupportDialog::copy()
{
    // Setting the clipboard emits signals and can run other code before it returns. The QPointer
    // turns null if the dialog is deleted meanwhile, and then no member may be touched.
    QPointer<SupportDialog> self(this);
    QGuiApplication::clipboard()->setText(supportNumber());
    if (!self)
        return;
    // Nothing sets the button back: it reads "Copied" until the dialog goes, and another press
    // copies again.
    m_copied = true;
    m_copyButton->setLabel(QStringLiteral("Copied"));
    m_copyButton->setIconName(QStringLiteral("check"));
}

[[nodiscard]] QCoro::Task<void> showSupport(QWidget *context)
{
    DialogHost *host = DialogHost::of(context);
    if (!host)
        co_return;
    // Made only once a host is found: it has no parent yet, so returning early after this point
    // would leak it.
    auto *dialog = new SupportDialog;
    (void)co_await host->showDialog(dialog, true);
}

} // namespace zp
