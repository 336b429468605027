#include "core/widgets/selectable_text.h"

#include <QLabel>

namespace zp {

QLabel *selectableText(const QString &text, const TextStyle &style, QWidget *parent)
{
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
