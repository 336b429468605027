#pragma once

// Text typed with the Preeti font's key layout (Latin keys drawn as Devanagari) read as Unicode
// Devanagari, for the live reading only; the backend always gets the raw text.

#include <QString>

namespace zp {

[[nodiscard]] QString preetiToUnicode(const QString &text);
// At least one ASCII letter, and fewer Devanagari code points than ASCII letters.
[[nodiscard]] bool looksLikePreeti(const QString &text);

} // namespace zp
