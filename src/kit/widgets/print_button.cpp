#include "kit/widgets/print_button.h"

#include "core/async.h"
#include "kit/navigation/snack_host.h"

#include <QPointer>

namespace zp {

namespace {
Q_LOGGING_CATEGORY(lcPrint, "zp.print")
} // namespace

PrintButton::PrintButton(QString fileName, BuildHtml buildHtml, const QString &label,
                         ShowPaper showPaper, QWidget *parent)
    : AppButton(label, parent), m_fileName(std::move(fileName)), m_buildHtml(std::move(buildHtml)),
      m_showPaper(std::move(showPaper))
{
    setObjectName(QStringLiteral("print-paper"));
    setVariant(AppButtonVariant::outline);
    setIconName(QStringLiteral("print_outlined"));
    setOnPressed([this] {
        // Runs on by itself; print() catches what the printer throws.
        startDetached(print(), lcPrint(), "printing");
    });
}

QCoro::Task<void> PrintButton::print()
{
    // Taken before the wait: the page (and this button) may be gone when the printer answers.
    QPointer<SnackHost> snacks = SnackHost::of(this);
    QPointer<PrintButton> self = this;
    const QString fileName = m_fileName;
    const ShowPaper show = m_showPaper;
    QString failure;
    bool ok = false;
    try {
        const QString html = m_buildHtml ? m_buildHtml() : QString();
        if (show)
            co_await show(fileName, html);
        ok = true;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!ok && snacks)
        snacks->show(QStringLiteral("Could not open the paper: ") + failure);
    if (self)
        Q_EMIT self->printFinished(ok);
}

} // namespace zp
