/*
 * Turns 16-bit PCM bytes into floats, and into a loudness that rmsToLevel() maps to a display
 * level.
 */
#include "audio_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zp {

namespace {

// Both bytes are read as unsigned, or a low byte from 0x80 up would sign-extend over the high one;
// 00 80 gives -32768, which scales to -1.0.
qint16 sampleAt(const QByteArray &bytes, qsizetype i)
{
    const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    return static_cast<qint16>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

} // namespace

std::vector<float> pcm16ToFloat32(const QByteArray &bytes)
{
    const qsizetype n = bytes.size() / 2;
    std::vector<float> out(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<float>(sampleAt(bytes, i) / 32768.0);
    return out;
}

double pcm16Rms(const QByteArray &bytes)
{
    const qsizetype n = bytes.size() / 2;
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double s = sampleAt(bytes, i) / 32768.0;
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(n));
}

double rmsToLevel(double rms)
{
    // An rms of 0.1 becomes 0.4, then about 0.53; from 0.25 upwards the level stays at 1.
    return std::pow(std::clamp(4.0 * rms, 0.0, 1.0), 0.7);
}

} // namespace zp
