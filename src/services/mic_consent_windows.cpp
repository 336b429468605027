#include "services/mic_consent.h"

#include "platform/win32/win_mic_consent.h"

namespace zp {

bool microphoneConsent()
{
    // Three registry values, the device's and the user's: quick enough to read on every check.
    return win32::microphoneAllowed();
}

} // namespace zp
