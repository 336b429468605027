/*
 * Answers the consent question with a constant yes, without asking the system.
 */
#include "services/mic_consent.h"

namespace zp {

bool microphoneConsent()
{
    return true;
}

} // namespace zp
