#include "core/widgets/text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

TextBlock::TextBlock(const QString &text, const TextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void TextBlock::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TextBlock::setStyle(const TextStyle &style)
{
    m_style = style;
    updateGeometry();
    update();
}

void TextBlock::setMaxLines(int lines)
{
    m_maxLines = lines;
    updateGeometry();
    update();
}

void TextBlock::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextBlock::setSingleLine(bool singleLine)
{
    m_singleLine = singleLine;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(!singleLine);
    policy.setHorizontalPolicy(singleLine ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

TextStyle TextBlock::effectiveStyle() const
{
    return scriptStyle(m_style, m_text);
}

QList<TextBlock::Line> TextBlock::layoutLines(qreal width) const
{
    QList<Line> lines;
    const TextStyle style = effectiveStyle();
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    const int limit = m_singleLine ? 1 : m_maxLines;
    if (m_singleLine) {
        lines.append({fm.elidedText(m_text, Qt::ElideRight, width), 0});
        lines.last().width = fm.horizontalAdvance(lines.last().text);
        return lines;
    }
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const QString part = paragraph.mid(line.textStart(), line.textLength());
            lines.append({part, line.naturalTextWidth()});
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines.append({QString(), 0});
    }
    if (limit > 0 && lines.size() > limit) {
        // The last shown line takes the rest of the text and ends in an ellipsis.
        QString rest;
        for (int i = limit - 1; i < lines.size(); ++i)
            rest += lines[i].text;
        lines.resize(limit);
        const QString cut = fm.elidedText(rest.trimmed(), Qt::ElideRight, width);
        lines.last() = {cut, fm.horizontalAdvance(cut)};
    }
    return lines;
}

int TextBlock::lineCount(int width) const
{
    return int(layoutLines(std::max(1, width)).size());
}

int TextBlock::heightForWidth(int width) const
{
    return lineCount(width) * effectiveStyle().lineHeightPx();
}

QSize TextBlock::sizeHint() const
{
    const QFontMetricsF fm(effectiveStyle().font());
    qreal widest = 0;
    for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(paragraph));
    const int w = int(std::ceil(widest));
    if (m_singleLine)
        return {w, effectiveStyle().lineHeightPx()};
    return {w, heightForWidth(std::max(1, w))};
}

QSize TextBlock::minimumSizeHint() const
{
    return {0, effectiveStyle().lineHeightPx()};
}

void TextBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TextStyle style = effectiveStyle();
    p.setFont(style.font());
    p.setPen(style.colour);
    const int lineHeight = style.lineHeightPx();
    const QList<Line> lines = layoutLines(width());
    int y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - int(lines.size()) * lineHeight) / 2;
    for (const Line &line : lines) {
        Qt::Alignment h = m_alignment & Qt::AlignHorizontal_Mask;
        p.drawText(QRectF(0, y, width(), lineHeight),
                   int(h | Qt::AlignVCenter) | Qt::TextSingleLine, line.text);
        y += lineHeight;
    }
}
