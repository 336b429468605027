#include "kit/widgets/plain_label.h"

#include "core/text_bounds.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zp {

namespace {

// What of `text` a label lays out: a screenful, or one line's worth when it does not wrap.
QString shownOf(const QString &text, bool wrap)
{
    return shownText(text, wrap ? kShownTextLimit : kShownLineLimit);
}

} // namespace

PlainLabel::PlainLabel(QWidget *parent) : PlainLabel(QString(), parent) {}

PlainLabel::PlainLabel(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PlainLabel::~PlainLabel() = default;

void PlainLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (m_style)
        applyTextStyle(); // Devanagari may have come or gone
    relayout();
}

void PlainLabel::setTextStyle(const TextStyle &style)
{
    m_style = style;
    applyTextStyle();
    relayout();
}

void PlainLabel::applyTextStyle()
{
    const TextStyle s = scriptStyle(*m_style, shownOf(m_text, m_wrap));
    setFont(s.font());
    m_color = s.colour;
    m_lineHeight = s.effectiveLineHeight();
}

void PlainLabel::setTabularFigures(bool tabular)
{
    m_tabular = tabular;
    relayout();
}

namespace {

qreal figureCell(const QFontMetricsF &fm)
{
    qreal cell = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        cell = std::max(cell, fm.horizontalAdvance(QChar(d)));
    return cell;
}

bool isFigure(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

qreal PlainLabel::advance(const QFontMetricsF &fm, const QString &text) const
{
    if (!tabularLine())
        return fm.horizontalAdvance(text);
    const qreal cell = figureCell(fm);
    qreal width = 0;
    QString run;
    for (const QChar c : text) {
        if (!isFigure(c)) {
            run += c;
            continue;
        }
        width += fm.horizontalAdvance(run) + cell;
        run.clear();
    }
    return width + fm.horizontalAdvance(run);
}

void PlainLabel::setLineHeight(double multiplier)
{
    m_lineHeight = std::max(0.0, multiplier);
    relayout();
}

void PlainLabel::setMaxLines(int lines)
{
    m_maxLines = std::max(0, lines);
    relayout();
}

void PlainLabel::setWordWrap(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    relayout();
}

void PlainLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void PlainLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor PlainLabel::color() const
{
    return m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
}

bool PlainLabel::isElided() const
{
    bool elided = false;
    (void)layoutLines(width(), &elided);
    return elided;
}

QStringList PlainLabel::visibleLines(int width) const
{
    QStringList out;
    for (const Line &l : layoutLines(width))
        out.append(l.text);
    return out;
}

qreal PlainLabel::linePitch() const
{
    const QFontMetricsF fm(font());
    if (m_lineHeight <= 0.0)
        return fm.lineSpacing();
    const QFontInfo info(font());
    return info.pixelSize() * m_lineHeight;
}

namespace {

// Whatever it is given, a label lays out no more than a screenful: the text cut to shownText()
// and the lines to the screen's height, so a hostile answer costs no more than a long page.
// Lines for at least this many pixels, whatever height the screen reports.
constexpr int kLeastScreenHeight = 480;

int screenfulLines(const QWidget &widget, qreal pitch)
{
    const QScreen *shown = widget.screen();
    const int height = shown ? shown->availableGeometry().height() : 0;
    return std::max(1, int(std::max(height, kLeastScreenHeight) / std::max<qreal>(1.0, pitch)));
}

} // namespace

const std::vector<PlainLabel::Line> &PlainLabel::layoutLines(int width, bool *elided) const
{
    auto hit = std::find_if(m_laid.begin(), m_laid.end(),
                            [width](const Laid &l) { return l.width == width; });
    if (hit == m_laid.end()) {
        if (m_laid.size() == kLaidWidths)
            m_laid.pop_back();
        m_laid.insert(m_laid.begin(), layOut(width));
    } else if (hit != m_laid.begin()) {
        std::rotate(m_laid.begin(), hit, hit + 1);
    }
    if (elided)
        *elided = m_laid.front().elided;
    return m_laid.front().lines;
}

namespace {
// A wrapped line's advance is measured when it is painted away from the left edge.
constexpr qreal kUnmeasured = -1.0;
} // namespace

PlainLabel::Laid PlainLabel::layOut(int width) const
{
    Laid laid{width, false, {}};
    std::vector<Line> &lines = laid.lines;
    bool *elided = &laid.elided;
    if (m_text.isEmpty())
        return laid;
    const QFontMetricsF fm(font());
    const qreal room = std::max(1, width);
    QString text = shownOf(m_text, m_wrap);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const int screenful = screenfulLines(*this, linePitch());
    const int limit = m_wrap ? (m_maxLines > 0 ? std::min(m_maxLines, screenful) : screenful) : 1;

    if (!m_wrap) {
        const QString flat = QString(text).replace(QChar::LineSeparator, QLatin1Char(' '));
        // The whole line's advance does not depend on the width: measured once.
        if (!m_flatAdvance)
            m_flatAdvance = advance(fm, flat);
        if (*m_flatAdvance <= room) {
            lines.push_back({flat, *m_flatAdvance});
            return laid;
        }
        const QString shown = fm.elidedText(flat, Qt::ElideRight, room);
        if (elided)
            *elided = shown != flat;
        lines.push_back({shown, shown == flat ? *m_flatAdvance : advance(fm, shown)});
        return laid;
    }

    QTextLayout &layout = shaped();
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(room);
        const int start = line.textStart();
        const int end = start + line.textLength();
        QString part = text.mid(start, line.textLength());
        const bool hardBreak = part.endsWith(QChar::LineSeparator);
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace()))
            part.chop(1);
        const bool moreAfter = end < text.size();
        if (int(lines.size()) == limit - 1 && moreAfter) {
            // The last allowed line, with more to come: it ends in an ellipsis.
            QString shown;
            if (!hardBreak) {
                // The rest of this paragraph, cut to fit.
                int stop = text.indexOf(QChar::LineSeparator, start);
                const QString rest = text.mid(start, stop < 0 ? -1 : stop - start);
                shown = fm.elidedText(rest, Qt::ElideRight, room);
                if (shown == rest && stop < 0)
                    shown.clear(); // cannot happen for a wrapped line; fall through below
            }
            if (shown.isEmpty() || !shown.endsWith(QChar(0x2026))) {
                shown = part;
                while (!shown.isEmpty() && fm.horizontalAdvance(shown + QChar(0x2026)) > room)
                    shown.chop(1);
                shown += QChar(0x2026);
            }
            if (elided)
                *elided = true;
            lines.push_back({shown, kUnmeasured});
            break;
        }
        lines.push_back({part, kUnmeasured});
    }
    layout.endLayout();
    return laid;
}

QTextLayout &PlainLabel::shaped() const
{
    if (!m_shaped) {
        QString text = shownOf(m_text, m_wrap);
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        m_shaped = std::make_unique<QTextLayout>(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_shaped->setTextOption(option);
        // Keeps the glyphs between layouts: without it each width would shape the text again.
        m_shaped->setCacheEnabled(true);
    }
    return *m_shaped;
}

namespace {
// The width of the layout's first line, given all the room there is.
qreal unbrokenWidth(QTextLayout &layout)
{
    layout.beginLayout();
    qreal width = 0;
    if (QTextLine line = layout.createLine(); line.isValid()) {
        line.setLineWidth(1e6);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

qreal paragraphWidth(const QString &paragraph, const QFont &font)
{
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    return unbrokenWidth(layout);
}
} // namespace

// Measured by the same text layout that wraps the lines: font metrics can come out a fraction of
// a pixel narrower (kerning, shaping), and a text given that width would wrap.
qreal PlainLabel::naturalWidth() const
{
    const QString shown = shownOf(m_text, m_wrap);
    if (shown.contains(QLatin1Char('\n'))) {
        qreal natural = 0;
        for (const QString &p : shown.split(QLatin1Char('\n')))
            natural = std::max(natural, paragraphWidth(p, font()));
        return natural;
    }
    // One paragraph: its one unbroken line in the shaped text.
    return unbrokenWidth(shaped());
}

QSize PlainLabel::sizeHint() const
{
    if (tabularLine()) {
        QString flat = shownOf(m_text, m_wrap);
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return {int(std::ceil(advance(QFontMetricsF(font()), flat))), int(std::ceil(linePitch()))};
    }
    if (!m_naturalWidth)
        m_naturalWidth = naturalWidth();
    const qreal natural = *m_naturalWidth;
    // Long texts ask for a reasonable width and wrap below it.
    const int w = int(std::ceil(m_wrap ? std::min<qreal>(natural, 480) : natural));
    return {w, m_wrap ? heightForWidth(std::max(w, 1)) : int(std::ceil(linePitch()))};
}

QSize PlainLabel::minimumSizeHint() const
{
    if (!m_minimumWidth) {
        const QFontMetricsF fm(font());
        m_minimumWidth = int(std::ceil(std::min<qreal>(
            fm.horizontalAdvance(shownOf(m_text, m_wrap)), fm.averageCharWidth() * 4)));
    }
    return {*m_minimumWidth, int(std::ceil(linePitch()))};
}

int PlainLabel::heightForWidth(int width) const
{
    const auto &lines = layoutLines(width);
    return int(std::ceil(linePitch() * std::max<std::size_t>(1, lines.size())));
}

void PlainLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(color());
    const QFontMetricsF fm(font());
    const qreal pitch = linePitch();
    (void)layoutLines(width());
    // The cache's own entry, so that a line measured here stays measured.
    std::vector<Line> &lines = m_laid.front().lines;
    const qreal total = pitch * qreal(lines.size());
    qreal top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - total;
    // Extra leading split evenly above and below the glyphs.
    const qreal lead = (pitch - (fm.ascent() + fm.descent())) / 2;
    const Qt::Alignment h = QStyle::visualAlignment(layoutDirection(), m_alignment);
    for (Line &l : lines) {
        qreal x = 0;
        if ((h & (Qt::AlignHCenter | Qt::AlignRight)) && l.width < 0)
            l.width = fm.horizontalAdvance(l.text);
        if (h & Qt::AlignHCenter)
            x = (width() - l.width) / 2;
        else if (h & Qt::AlignRight)
            x = width() - l.width;
        const qreal baseline = top + lead + fm.ascent();
        top += pitch;
        if (!tabularLine()) {
            p.drawText(QPointF(x, baseline), l.text);
            continue;
        }
        // Each figure centred in its cell, the rest as it comes.
        const qreal cell = figureCell(fm);
        QString run;
        const auto flush = [&] {
            p.drawText(QPointF(x, baseline), run);
            x += fm.horizontalAdvance(run);
            run.clear();
        };
        for (const QChar c : l.text) {
            if (!isFigure(c)) {
                run += c;
                continue;
            }
            flush();
            p.drawText(QPointF(x + (cell - fm.horizontalAdvance(c)) / 2, baseline), QString(c));
            x += cell;
        }
        flush();
    }
}

void PlainLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
    QWidget::changeEvent(event);
}

void PlainLabel::relayout()
{
    m_laid.clear();
    m_shaped.reset();
    m_naturalWidth.reset();
    m_flatAdvance.reset();
    m_minimumWidth.reset();
    updateGeometry();
    update();
}

} // namespace zp
