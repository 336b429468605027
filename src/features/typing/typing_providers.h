#pragma once

// The collaborators of a typing test that touch the outside world, each replaceable in a test's
// container. The document comes from services/word_document_provider.h, the window and its
// timer panel from features/practical/exam_providers.h and the backend client and the clock from
// data/providers.h.

#include "core/clock.h"
#include "features/typing/typing_controller.h"
#include "services/clipboard_guard.h"
#include "services/word_document.h"
#include "services/word_document_provider.h"
#include "state/state.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace zp {

// The guard that keeps the clipboard empty during a test, ticking on `clock`.
using ClipboardGuardFactory = std::function<std::shared_ptr<ClipboardGuard>(Clock &clock)>;
[[nodiscard]] ClipboardGuardFactory platformClipboardGuardFactory(zp::Ref &ref);
inline const zp::Provider<ClipboardGuardFactory> clipboardGuardProvider{
    &platformClipboardGuardFactory};

// Where typing documents are saved.
inline const zp::Provider<std::function<QString()>> typingDocumentsDirProvider{[](zp::Ref &) {
    return std::function<QString()>(&TypingController::typingDocumentsDirectory);
}};

} // namespace zp
