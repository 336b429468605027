/*
 * Builds the application's look from shared palette constants: text styles, a QPalette, a style
 * sheet and a proxy over the Fusion style. applyTheme() ties them together: it installs the
 * message filter and the style once, loads the bundled fonts, then sets the palette, font and
 * sheet on the application. The fonts are registered before the application font is set, so that
 * its families can be found. The palette and the sheet state many of the same colours separately,
 * so a change of role in one often needs its match in the other.
 */
#include "kit/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {
Q_LOGGING_CATEGORY(lcTheme, "zp.theme")
} // namespace

// Sets the alpha outright, ignoring the one `colour` had. A share outside 0 to 1 is clamped, so
// 1.5 gives an opaque colour.
QColor withAlpha(const QColor &colour, double share)
{
    QColor c = colour;
    c.setAlphaF(static_cast<float>(std::clamp(share, 0.0, 1.0)));
    return c;
}

QFont TextStyle::font() const
{
    QFont f;
    // Qt tries the families in order, so letters missing from the first come from the second
    // within the same text.
    f.setFamilies({theme::kFontFamily.toString(), theme::kFallbackFamily.toString()});
    // Pixels, not points, so the size does not depend on the screen's reported DPI.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

// Rounds up to whole pixels: 24 px at a factor of 1.3 is 31.2 and gives 32. The tiny subtraction
// keeps floating-point noise from adding a pixel, so 14 px at 1.5 stays 21 even if the product
// comes out a hair above it.
int TextStyle::lineHeightPx() const
{
    return static_cast<int>(std::ceil(pixelSize * effectiveLineHeight() - 1e-9));
}

// Like the other with...() methods, changes a copy, so the shared styles stay as they are. The
// line height is a factor of the size and scales along: at 1.5, 20 px text gets lines of 30 px.
TextStyle TextStyle::withSize(int px) const
{
    TextStyle s = *this;
    s.pixelSize = px;
    return s;
}

TextStyle TextStyle::withWeight(QFont::Weight w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

TextStyle TextStyle::withColour(const QColor &c) const
{
    TextStyle s = *this;
    s.colour = c;
    return s;
}

// The initialisers here and below give pixel size, weight, line height as a factor of the size,
// and colour. Each style is built on first use and then shared by reference.
const TextStyle &TextStyles::headline()
{
    static const TextStyle s{24, QFont::DemiBold, 1.3, Palette::bright};
    return s;
}

const TextStyle &TextStyles::title()
{
    static const TextStyle s{18, QFont::DemiBold, 1.4, Palette::bright};
    return s;
}

const TextStyle &TextStyles::label()
{
    static const TextStyle s{14, QFont::Medium, 1.5, Palette::bright};
    return s;
}

const TextStyle &TextStyles::body()
{
    static const TextStyle s{14, QFont::Normal, 1.5, Palette::bright};
    return s;
}

const TextStyle &TextStyles::smallText()
{
    static const TextStyle s{12, QFont::Normal, 1.5, Palette::muted};
    return s;
}

const TextStyle &TextStyles::mutedBody()
{
    static const TextStyle s{14, QFont::Normal, 1.5, Palette::muted};
    return s;
}

const TextStyle &TextStyles::pageTitle()
{
    static const TextStyle s{30, QFont::Bold, 1.25, Palette::bright};
    return s;
}

// One such letter anywhere is enough; empty text gives false.
bool hasDevanagari(QStringView text)
{
    // The whole block lies in the Basic Multilingual Plane: one UTF-16 unit per letter. A loop,
    // not a regular expression: the guest home would load the regex engine for this alone.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

TextStyle scriptStyle(const TextStyle &style, QStringView text)
{
    if (!hasDevanagari(text))
        return style;
    TextStyle s = style;
    s.lineHeight = style.effectiveLineHeight() + 0.2;
    return s;
}

namespace {

// Answers two style hints itself and passes the others to the style it wraps, which it owns.
class ThemeStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_ToolTip_WakeUpDelay:
            return theme::kTooltipDelayMs;
        // A duration of 0 tells widgets not to animate.
        case SH_Widget_Animation_Duration:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

// Alpha is written on the 0 to 255 scale that Qt style sheets accept, not as a CSS fraction: a
// share of 0.4 comes out as 102.
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// This form drops the alpha, so translucent colours must go through rgba() instead.
QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Rules such as [error="true"] match dynamic properties. Qt does not re-evaluate them by itself
// when a property changes later: the widget has to be polished again. The frameShape values 4 and
// 5 are QFrame's HLine and VLine.
QString styleSheet()
{
    // Placeholders keep the sheet readable: @name is a palette colour.
    QString css = QStringLiteral(R"css(
QMainWindow, QDialog#root-surface { background: @ink; }
QDialog { background: @panel; }
QToolTip {
    background: @raised; color: @bright; border: 1px solid @border; border-radius: 6px;
    padding: 4px 8px; font-size: 12px;
}
QMenu { background: @panel; border: 1px solid @border; color: @bright; padding: 4px 0; }
QMenu::item { padding: 6px 14px; border-radius: 6px; }
QMenu::item:selected { background: @raised; }
QMenu::separator { height: 1px; background: @border; margin: 4px 0; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { color: @border; }
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background: @ink; color: @bright; border: 1px solid @border; border-radius: 6px;
    padding: 10px 12px; selection-background-color: @blue; selection-color: #ffffff;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus,
QComboBox:focus { border-color: @blue; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QAbstractSpinBox[error="true"] { border-color: @red; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: @muted; }
QComboBox QAbstractItemView {
    background: @panel; border: 1px solid @border; color: @bright;
    selection-background-color: @raised;
}
QPushButton {
    background: @blue; color: #ffffff; border: none; border-radius: 6px;
    min-height: 36px; padding: 0 14px; font-weight: 500;
}
QPushButton:hover { background: @blueHover; }
QPushButton:pressed { background: @bluePressed; }
QPushButton:disabled { background: @raised; color: @muted; }
QPushButton[segmented="true"] {
    background: transparent; color: @muted; border: 1px solid @border;
}
QPushButton[segmented="true"]:hover { background: @raisedHalf; color: @bright; }
QPushButton[segmented="true"]:checked { background: @raised; color: @bright; }
QProgressBar {
    background: @border; border: none; border-radius: 3px; color: transparent;
    max-height: 6px;
}
QProgressBar::chunk { background: @blue; border-radius: 3px; }
QCheckBox, QRadioButton { color: @bright; spacing: 8px; }
QListView, QTreeView, QTableView {
    background: transparent; color: @bright; border: none;
    selection-background-color: @raised; outline: none;
}
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }
QScrollBar::handle { background: @muted40; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @muted70; }
QScrollBar[scrollable="false"]::handle { background: transparent; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)css");
    // The order matters, because the replacement is plain text: a name that begins with another
    // must come before it. With @blue first, @blueHover would turn into the blue's hex value
    // followed by "Hover", which is no colour. The same holds for @raisedHalf before @raised and
    // for @muted40 and @muted70 before @muted.
    const std::pair<QStringView, QString> names[] = {
        {u"@raisedHalf", rgba(withAlpha(Palette::raised, 0.5))},
        {u"@muted40", rgba(withAlpha(Palette::muted, 0.4))},
        {u"@muted70", rgba(withAlpha(Palette::muted, 0.7))},
        {u"@ink", hex(Palette::ink)},
        {u"@panel", hex(Palette::panel)},
        {u"@raised", hex(Palette::raised)},
        {u"@border", hex(Palette::border)},
        {u"@muted", hex(Palette::muted)},
        {u"@bright", hex(Palette::bright)},
        {u"@blueHover", hex(Palette::blueHover)},
        {u"@bluePressed", hex(Palette::bluePressed)},
        {u"@blue", hex(Palette::blue)},
        {u"@red", hex(Palette::red)},
    };
    // A placeholder without an entry in the table stays in the sheet as it is, so a new @name
    // needs a row above.
    for (const auto &[name, value] : names)
        css.replace(name.toString(), value);
    return css;
}

QPalette palette()
{
    QPalette p;
    p.setColor(QPalette::Window, Palette::ink);
    p.setColor(QPalette::WindowText, Palette::bright);
    p.setColor(QPalette::Base, Palette::ink);
    p.setColor(QPalette::AlternateBase, Palette::panel);
    p.setColor(QPalette::Text, Palette::bright);
    p.setColor(QPalette::PlaceholderText, withAlpha(Palette::muted, 0.6));
    p.setColor(QPalette::Button, Palette::panel);
    p.setColor(QPalette::ButtonText, Palette::bright);
    p.setColor(QPalette::BrightText, Palette::white);
    p.setColor(QPalette::Highlight, Palette::blue);
    p.setColor(QPalette::HighlightedText, Palette::white);
    p.setColor(QPalette::ToolTipBase, Palette::raised);
    p.setColor(QPalette::ToolTipText, Palette::bright);
    p.setColor(QPalette::Link, Palette::blue);
    p.setColor(QPalette::LinkVisited, Palette::blue);
    // Styles draw bevels and frames with the roles from Light to Shadow; setting them keeps those
    // lines within the theme's colours.
    p.setColor(QPalette::Light, Palette::raised);
    p.setColor(QPalette::Midlight, Palette::raised);
    p.setColor(QPalette::Mid, Palette::border);
    p.setColor(QPalette::Dark, Palette::ink);
    p.setColor(QPalette::Shadow, Palette::black);
    // The calls above without a group set the active, inactive and disabled colours alike. These
    // three overrides must therefore come after them, or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Palette::muted);
    return p;
}

// Qt 6.4 warns once per font size and weight when the first family of a list lacks a script
// (Inter has no Devanagari) before it falls back to the next one (Mukta), which is the point of
// the list. Only that message is dropped; everything else goes to the previous handler.
QtMessageHandler g_previousHandler = nullptr;

void fontFallbackFilter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Matches the exact start of Qt's message, leading spaces included; a message worded
    // differently passes through.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("  OpenType support missing for")))
        return;
    // Null until applyTheme() has stored the handler it replaced.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// The work runs once per process, and later calls return the remembered answer, a failure
// included, without trying again. It needs the application object, because Qt's font database
// depends on the platform plugin.
bool loadBundledFonts()
{
    static const bool loaded = [] {
        // Mukta's faces were renamed into one family at build time.
        const QStringView files[] = {
            u":/fonts/Inter-Regular.otf",
            u":/fonts/Inter-Medium.otf",
            u":/fonts/Inter-SemiBold.otf",
            u":/fonts/Inter-Bold.otf",
            u":/fonts/MaterialIcons-Regular.ttf",
            u":/fonts/Mukta-Regular.ttf",
            u":/fonts/Mukta-Medium.ttf",
            u":/fonts/Mukta-SemiBold.ttf",
            u":/fonts/Mukta-Bold.ttf",
        };
        // Qt reads the installed fonts on its first query and lets a face registered later
        // take the place of one of the same family and style. Registered first, the bundled
        // faces lose to installed copies, such as the system's WOFF2 icon font, which FreeType
        // decompresses at every start.
        (void)QFontDatabase::families();
        for (const QStringView file : files) {
            // Read in place from the program's resources: no copy of the face, and only the
            // pages the font database touches come into memory.
            const QResource resource(file.toString());
            // Only an uncompressed resource can be used where it lies; a compressed one is
            // unpacked into an array of its own.
            const bool inPlace =
                resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression;
            // fromRawData() neither copies nor owns the bytes. That works here because resources
            // built into the program stay in memory for as long as it runs, well beyond this loop.
            // A resource that was not found gives an empty array, which the check below reports.
            const QByteArray data =
                !resource.isValid() ? QByteArray()
                : inPlace ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                                    qsizetype(resource.size()))
                          : resource.uncompressedData();
            // A negative id means that Qt rejected the data. The loop carries on, so one bad file
            // does not cost the other faces.
            if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0)
                qCWarning(lcTheme, "Could not load the bundled font %s",
                          qPrintable(file.toString()));
        }
        // When a family is missing anyway, Qt falls back to the system's sans-serif font: the
        // program stays usable with a plainer look.
        const QStringList families = QFontDatabase::families();
        // Judged by family name, not by the calls above: a family installed on the system counts
        // as well, and a single missing weight does not turn the answer false.
        return families.contains(theme::kFontFamily) && families.contains(theme::kFallbackFamily) &&
               families.contains(theme::kIconFamily);
    }();
    return loaded;
}

// Only gathers the values; the application does not change until applyTheme() sets them.
Theme buildTheme()
{
    Theme t;
    t.palette = palette();
    t.font = TextStyles::body().font();
    t.styleSheet = styleSheet();
    return t;
}

void applyTheme(QApplication &app)
{
    // Call it after a test framework installed its message handler, so that the filter wraps it.
    static bool installed = false;
    // A second installation would return the filter as its own previous handler, and the first
    // message it passes on would recurse without end. Later calls therefore only set the palette,
    // font and sheet again.
    if (!installed) {
        g_previousHandler = qInstallMessageHandler(fontFallbackFilter);
        // The application takes ownership of the proxy, and the proxy of the Fusion style inside
        // it.
        app.setStyle(new ThemeStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        installed = true;
    }
    // The answer is not needed here: failures are logged while loading, and Qt substitutes a
    // missing family.
    loadBundledFonts();
    const Theme t = buildTheme();
    app.setPalette(t.palette);
    app.setFont(t.font);
    app.setStyleSheet(t.styleSheet);
    // Tooltip effects are an application setting of their own, which the style's zero animation
    // duration does not cover.
    app.setEffectEnabled(Qt::UI_AnimateTooltip, false);
}

} // namespace zp
