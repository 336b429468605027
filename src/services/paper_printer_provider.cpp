/*
 * Builds print buttons that look up the shared printer when pressed and show their paper through
 * it.
 */
#include "services/paper_printer_provider.h"

namespace zp {

namespace {

// The printer is taken by value, so the coroutine itself keeps it alive until the page has been
// shown.
[[nodiscard]] QCoro::Task<void> showThrough(std::shared_ptr<PaperPrinter> printer, QString fileName,
                                            QString html)
{
    QCoro::Task<void> shown = printer->show(std::move(fileName), std::move(html));
    co_await std::move(shown);
}

} // namespace

PrintButton *makePrintButton(QString fileName, PrintButton::BuildHtml buildHtml,
                             const QString &label, QWidget *parent)
{
    // The callback is made before the button exists, so it captures this shared slot, which is
    // filled once the button is constructed.
    auto anchor = std::make_shared<QPointer<QWidget>>();
    PrintButton::ShowPaper show = [anchor](QString name, QString html) {
        // The printer is taken before any await, so the button may go while the page opens.
        std::shared_ptr<PaperPrinter> printer =
            Container::of(anchor->data()).read(paperPrinterProvider);
        return showThrough(std::move(printer), std::move(name), std::move(html));
    };
    auto *button =
        new PrintButton(std::move(fileName), std::move(buildHtml), label, std::move(show), parent);
    *anchor = button;
    return button;
}

} // namespace zp
