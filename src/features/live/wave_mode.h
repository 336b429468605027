#pragma once

namespace zp {

enum class WaveMode { idle, listening, thinking, speaking };

} // namespace zp
