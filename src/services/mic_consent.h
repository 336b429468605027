#pragma once

namespace zp {

// Whether the system lets this program use the microphone: Windows' privacy switches for the
// whole device, for all apps and for desktop apps. Linux has no such switch.
[[nodiscard]] bool microphoneConsent();

} // namespace zp
