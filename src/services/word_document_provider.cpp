/*
 * Supplies a factory that makes a new platform document per call.
 */
#include "services/word_document_provider.h"

#include "services/word_helper_command.h"

namespace zp {

WordDocumentFactory platformWordDocumentFactory(Ref &)
{
    return [] { return makePlatformWordDocument(); };
}

} // namespace zp
