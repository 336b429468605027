#pragma once

#include <QString>

namespace zp {

// The language of a typing test. The wire carries the value name, "english" or "nepali".
enum class TypingLanguage { english, nepali };

namespace typing_language {

[[nodiscard]] inline QString name(TypingLanguage language)
{
    return language == TypingLanguage::nepali ? QStringLiteral("nepali")
                                              : QStringLiteral("english");
}

[[nodiscard]] inline QString label(TypingLanguage language)
{
    return language == TypingLanguage::nepali ? QStringLiteral("Nepali")
                                              : QStringLiteral("English");
}

// Exactly "nepali" is nepali; every other text, "Nepali" included, is english.
[[nodiscard]] inline TypingLanguage parse(const QString &text)
{
    return text == QStringLiteral("nepali") ? TypingLanguage::nepali : TypingLanguage::english;
}

} // namespace typing_language

} // namespace zp
