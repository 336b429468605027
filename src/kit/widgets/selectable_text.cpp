#include "kit/widgets/selectable_text.h"

#include "core/text_bounds.h"

#include <QLabel>

namespace zp {

namespace {

// A QLabel wraps only between words: a run of more than a line's worth is given places to break
// (zero-width spaces, never inside a character shown as one), so that it wraps as any text does.
QString breakable(const QString &text)
{
    constexpr qsizetype kLongestRun = 80;
    QString out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        run = c.isSpace() ? 0 : run + 1;
        const bool joined =
            i + 1 < text.size() && (text.at(i + 1).isMark() || text.at(i + 1).isLowSurrogate() ||
                                    text.at(i + 1) == QChar(0x200D) || c == QChar(0x094D));
        if (run >= kLongestRun && !joined) {
            if (out.isEmpty())
                out = text.left(i);
            out += c;
            out += QChar(0x200B);
            run = 0;
        } else if (!out.isEmpty()) {
            out += c;
        }
    }
    return out.isEmpty() ? text : out;
}

} // namespace

QLabel *selectableText(const QString &given, const TextStyle &style, QWidget *parent)
{
    // A QLabel lays out all it holds, at every width it is asked about.
    const QString text = breakable(shownText(given));
    const TextStyle styled = scriptStyle(style, text);
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setFont(styled.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, styled.colour);
    label->setPalette(palette);
    if (!hasDevanagari(text)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return label;
    }
    // A plain-text label keeps the font's own line spacing; the taller lines need a document.
    // Escaped and with its white space kept, the text still shows exactly as it is.
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<div style=\"line-height:%1px; white-space:pre-wrap\">%2</div>")
                       .arg(QString::number(styled.lineHeightPx()), text.toHtmlEscaped()));
    return label;
}

} // namespace zp
