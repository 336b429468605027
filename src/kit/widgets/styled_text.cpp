/*
 * Makes labels in a text style, adjusted to the script of their text, and escaped tooltips.
 * styledText and centredText resolve the style once through applyTextStyle, while changingText
 * hands the style to the label itself.
 */
#include "kit/widgets/styled_text.h"

#include "core/text_bounds.h"

#include "kit/widgets/plain_label.h"

namespace zp {

PlainLabel *styledText(const QString &text, const TextStyle &style, QWidget *parent,
                       const QString &key)
{
    auto *label = new PlainLabel(text, parent);
    applyTextStyle(*label, style);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

PlainLabel *changingText(const QString &text, const TextStyle &style, QWidget *parent,
                         const QString &key)
{
    auto *label = new PlainLabel(text, parent);
    // The label gets the unresolved style, so it can resolve it again for a later text.
    label->setTextStyle(style);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

PlainLabel *centredText(const QString &text, const TextStyle &style, QWidget *parent,
                        const QString &key)
{
    PlainLabel *label = styledText(text, style, parent, key);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The result fits the text the label holds now. Set the text first, and call this again if a new
// text may be in another script.
void applyTextStyle(PlainLabel &label, const TextStyle &style)
{
    const TextStyle s = scriptStyle(style, label.text());
    label.setFont(s.font());
    label.setColor(s.colour);
    label.setLineHeight(s.effectiveLineHeight());
}

QString plainToolTip(const QString &text)
{
    // Qt guesses rich text from the content; an explicit rich-text wrapper around the escaped
    // text makes the guess irrelevant.
    return QStringLiteral("<qt>") + shownText(text).toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace zp
