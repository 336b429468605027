#pragma once

#include <QString>
#include <QTest>

namespace zp {

// Suites that need a real device ask here first and skip with the reason when it is missing.
// `./dev test` provides all three: an Xvfb display, a private PulseAudio daemon (a null sink and
// a sine-wave microphone) and a private session bus with an unlocked keyring.
namespace test {

// Each gives the reason the device cannot be used, or an empty text when it can.
[[nodiscard]] QString whyNoDisplay();
[[nodiscard]] QString whyNoAudio();
[[nodiscard]] QString whyNoSecretService();

} // namespace test

// Skips the current test with the reason when the check gives one.
#define ZP_REQUIRE_DEVICE(check)                                                                   \
    do {                                                                                           \
        const QString zpWhyNot = (check);                                                          \
        if (!zpWhyNot.isEmpty())                                                                   \
            QSKIP(qPrintable(zpWhyNot));                                                           \
    } while (false)

} // namespace zp
