#pragma once

#include "services/word_document.h"
#include "state/state.h"

#include <functional>
#include <memory>

namespace zp {

// Makes the document of one typing test. Shared: a close started without waiting keeps the
// document alive until its helper has gone.
using WordDocumentFactory = std::function<std::shared_ptr<WordDocument>()>;

// Word through PowerShell on Windows, LibreOffice Writer elsewhere.
[[nodiscard]] WordDocumentFactory platformWordDocumentFactory(Ref &ref);
inline const Provider<WordDocumentFactory> wordDocumentFactoryProvider{
    &platformWordDocumentFactory};

} // namespace zp
