#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringView>

#include <optional>

class QApplication;

namespace zp {

// The one palette of the program. Every colour is opaque; a share of one of them is made with
// withAlpha().
struct Palette final {
    static inline const QColor ink{0x0F, 0x17, 0x2A};
    static inline const QColor panel{0x1E, 0x29, 0x3B};
    static inline const QColor raised{0x26, 0x34, 0x49};
    static inline const QColor border{0x33, 0x41, 0x55};
    static inline const QColor muted{0x94, 0xA3, 0xB8};
    static inline const QColor bright{0xF8, 0xFA, 0xFC};
    static inline const QColor blue{0x3B, 0x82, 0xF6};
    static inline const QColor blueHover{0x25, 0x63, 0xEB};
    static inline const QColor bluePressed{0x1D, 0x4E, 0xD8};
    static inline const QColor red{0xEF, 0x44, 0x44};
    static inline const QColor redHover{0xDC, 0x26, 0x26};
    static inline const QColor redSoft{0xF8, 0x71, 0x71};
    static inline const QColor green{0x10, 0xB9, 0x81};
    static inline const QColor amber{0xF5, 0x9E, 0x0B};
    static inline const QColor orange{0xFB, 0x92, 0x3C};
    static inline const QColor yellow{0xFA, 0xCC, 0x15};

    static inline const QColor white{0xFF, 0xFF, 0xFF};
    static inline const QColor black{0x00, 0x00, 0x00};
    // Laid over a control while the pointer rests on it.
    static inline const QColor hoverTint{0xFF, 0xFF, 0xFF, 0x14};
    // Laid over a control while it holds the keyboard focus.
    static inline const QColor focusOverlay{0xFF, 0xFF, 0xFF, 0x1F};
};

// `colour` with its alpha set to `share` (0..1) and its red, green and blue kept.
[[nodiscard]] QColor withAlpha(const QColor &colour, double share);

// One text style: the families are always "Inter" with the fallback "Mukta".
struct TextStyle {
    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    // A multiple of the pixel size; none counts as 1.5.
    std::optional<double> lineHeight;
    QColor colour = Palette::bright;

    [[nodiscard]] QFont font() const;
    [[nodiscard]] double effectiveLineHeight() const { return lineHeight.value_or(1.5); }
    // Height of one line in pixels, rounded up.
    [[nodiscard]] int lineHeightPx() const;

    [[nodiscard]] TextStyle withSize(int px) const;
    [[nodiscard]] TextStyle withWeight(QFont::Weight w) const;
    [[nodiscard]] TextStyle withColour(const QColor &c) const;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

// The seven base styles that carry all text of the program.
struct TextStyles final {
    [[nodiscard]] static const TextStyle &headline();
    [[nodiscard]] static const TextStyle &title();
    [[nodiscard]] static const TextStyle &label();
    [[nodiscard]] static const TextStyle &body();
    // Not "small": Windows headers define that word as a macro.
    [[nodiscard]] static const TextStyle &smallText();
    [[nodiscard]] static const TextStyle &mutedBody();
    [[nodiscard]] static const TextStyle &pageTitle();
};

// True when `text` holds at least one character of the Devanagari block (U+0900..U+097F).
[[nodiscard]] bool hasDevanagari(QStringView text);

// `style` unchanged for text without Devanagari; otherwise its line height raised by 0.2
// (from 1.5 when it has none), because the conjuncts need the room.
[[nodiscard]] TextStyle scriptStyle(const TextStyle &style, QStringView text);

namespace theme {

inline constexpr QStringView kFontFamily = u"Inter";
inline constexpr QStringView kFallbackFamily = u"Mukta";
inline constexpr QStringView kIconFamily = u"Material Icons";

inline constexpr int kRadius = 6;
inline constexpr int kProminentRadius = 14;
inline constexpr int kButtonHeight = 36;
inline constexpr int kLargeButtonHeight = 44;
inline constexpr int kButtonPadding = 14;
inline constexpr int kLargeButtonPadding = 20;
inline constexpr int kLargeButtonRadius = 10;
inline constexpr int kIconButtonSize = 32;
inline constexpr int kTooltipDelayMs = 400;
// Page transitions fade the incoming page in; nothing slides.
inline constexpr int kPageFadeMs = 150;
inline constexpr QEasingCurve::Type kPageFadeCurve = QEasingCurve::OutCubic;
// State changes of the lifting controls.
inline constexpr int kStateAnimationMs = 150;

} // namespace theme

// What buildTheme() gives: the palette, the application font and the style sheet.
struct Theme {
    QPalette palette;
    QFont font;
    QString styleSheet;
};

[[nodiscard]] Theme buildTheme();

// Loads the bundled fonts (once), then installs the theme, the tooltip delay and the style sheet
// on the application. Safe to call more than once.
void applyTheme(QApplication &app);

// Loads the bundled fonts into the application's font database; true when Inter, Mukta and the
// icon font are all available afterwards.
bool loadBundledFonts();

} // namespace zp
