#pragma once

#include <QByteArray>

#include <vector>

// Raw mono PCM in both directions is signed 16-bit little-endian; as floats a sample is its
// value divided by 32768.
namespace zp {

// One float per whole sample; an odd last byte is ignored.
[[nodiscard]] std::vector<float> pcm16ToFloat32(const QByteArray &bytes);

// The root mean square of the samples scaled to -1..1; 0 for fewer than two bytes.
[[nodiscard]] double pcm16Rms(const QByteArray &bytes);

// A display level 0..1: clamp(4 rms, 0, 1) ^ 0.7, which lifts quiet speech.
[[nodiscard]] double rmsToLevel(double rms);

} // namespace zp
