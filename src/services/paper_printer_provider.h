#pragma once

#include "kit/widgets/print_button.h"
#include "services/print_paper.h"
#include "state/state.h"

#include <QPointer>

#include <memory>

namespace zp {

// The printer every print button uses.
inline const Provider<std::shared_ptr<PaperPrinter>> paperPrinterProvider{
    [](Ref &) { return std::shared_ptr<PaperPrinter>(std::make_shared<BrowserPaperPrinter>()); }};

// A print button that reaches the printer through the container of its own window, read at the
// moment it is pressed.
[[nodiscard]] PrintButton *makePrintButton(QString fileName, PrintButton::BuildHtml buildHtml,
                                           const QString &label, QWidget *parent = nullptr);

} // namespace zp
