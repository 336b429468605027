#pragma once

#include "core/widgets/print_button.h"
#include "services/print_paper.h"
#include "state/state.h"

#include <QPointer>

#include <memory>

// The printer every print button uses.
inline const zp::state::Provider<std::shared_ptr<PaperPrinter>> paperPrinterProvider{
    [](zp::state::Ref &) {
        return std::shared_ptr<PaperPrinter>(std::make_shared<BrowserPaperPrinter>());
    }};

// A print button that reaches the printer through the container of its own window, read at the
// moment it is pressed.
[[nodiscard]] PrintButton *makePrintButton(QString fileName, PrintButton::BuildHtml buildHtml,
                                           const QString &label, QWidget *parent = nullptr);
