/*
 * Flows the words of a passage into lines and paints them itself, with no child widget for a word.
 * The constructor turns the paragraphs into one flat list of words with fixed widths; place then
 * walks that list, either storing rectangles or only measuring the height. layoutFor, also called
 * on resize, stores them, while heightForWidth and sizeHint only measure. setStates and paintWords
 * work from the stored rectangles, so a layout has to come before either can repaint the right
 * area.
 */
#include "features/typing/typing_passage_view.h"

#include "kit/theme.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

std::unique_ptr<QTextLayout> shaped(const QString &text, const QFont &font)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

// Current words share the plain ink of untouched ones; paintWords sets them apart by weight and
// box.
QColor inkOf(WordState state)
{
    switch (state) {
    case WordState::correct:
        return Palette::green;
    case WordState::wrong:
        return Palette::red;
    case WordState::skipped:
        return Palette::amber;
    case WordState::untouched:
    case WordState::current:
        break;
    }
    return Palette::bright;
}

} // namespace

// The line height is fixed here for good: 16 * 1.7 = 27.2 for Nepali, 16 * 1.5 = 24 otherwise.
TypingPassageView::TypingPassageView(const QStringList &paragraphs, TypingLanguage language,
                                     QWidget *parent)
    : QWidget(parent), m_lineHeight(kFontPx * (language == TypingLanguage::nepali ? 1.7 : 1.5))
{
    setObjectName(QStringLiteral("typing-passage"));
    TextStyle style = TextStyles::body().withSize(kFontPx);
    m_regular = style.font();
    m_bold = style.withWeight(QFont::DemiBold).font();
    // Widths by text: a passage repeats most of its words. Shaping for the paint waits until a
    // word is first painted, so a long passage costs what is shown, not what it holds.
    const QFontMetricsF regularMetrics(m_regular);
    const QFontMetricsF boldMetrics(m_bold);
    QHash<QString, qreal> widths;
    for (const QString &paragraph : paragraphs) {
        const QStringList words = typingWords(paragraph);
        if (words.isEmpty())
            continue;
        // Paragraphs without words were skipped above, so they add no gap, and the first one with
        // words records no start. Paragraphs of 3, 0 and 2 words leave the single start 3.
        if (!m_words.empty())
            m_paragraphStarts.push_back(int(m_words.size()));
        for (const QString &text : words) {
            Word word;
            word.text = text;
            auto known = widths.constFind(text);
            if (known == widths.constEnd()) {
                // One width serves both weights: 40 in regular and 43 in semi-bold give 43 + 2 * 3
                // = 49.
                known = widths.insert(text, std::max(regularMetrics.horizontalAdvance(text),
                                                     boldMetrics.horizontalAdvance(text)) +
                                                2 * kBoxPad);
            }
            word.width = known.value();
            m_words.push_back(std::move(word));
        }
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Defined here because the header only forward-declares QTextLayout, and destroying the
// unique_ptrs in Word needs the full type.
TypingPassageView::~TypingPassageView() = default;

// This and the next two lookups take any index and answer out of range with an empty or untouched
// value, so the -1 of currentIndex is harmless.
QString TypingPassageView::wordText(int index) const
{
    return index >= 0 && index < wordCount() ? m_words[size_t(index)].text : QString();
}

WordState TypingPassageView::stateAt(int index) const
{
    return index >= 0 && index < wordCount() ? m_words[size_t(index)].state : WordState::untouched;
}

QRectF TypingPassageView::wordRect(int index) const
{
    return index >= 0 && index < wordCount() ? m_words[size_t(index)].rect : QRectF();
}

// Fills each line greedily and returns the total height. With 100 available and three words of 40,
// the first two start at 0 and 45; the third would end at 90 + 40 = 130 and moves to the next
// line. Without apply no member is written.
qreal TypingPassageView::place(int width, bool apply)
{
    const qreal available = std::max(1, width);
    qreal x = 0;
    qreal y = 0;
    size_t nextParagraph = 0;
    bool lineHasWord = false;
    for (size_t i = 0; i < m_words.size(); ++i) {
        Word &word = m_words[i];
        if (nextParagraph < m_paragraphStarts.size() &&
            int(i) == m_paragraphStarts[nextParagraph]) {
            ++nextParagraph;
            y += m_lineHeight + kParagraphGap;
            x = 0;
            lineHasWord = false;
        }
        // The first word of a line is placed even when it is wider than the line; without
        // lineHasWord it would leave an empty line above it.
        if (lineHasWord && x + word.width > available) {
            y += m_lineHeight + kLineGap;
            x = 0;
        }
        if (apply)
            word.rect = QRectF(x, y, word.width, m_lineHeight);
        x += word.width + kWordGap;
        lineHasWord = true;
    }
    // y is the top of the last line, so that line's own height is still to be added.
    return m_words.empty() ? 0 : y + m_lineHeight;
}

void TypingPassageView::layoutFor(int width)
{
    // Words and fonts do not change after construction, so the width alone decides the layout.
    // This also ends the round when the new minimum height causes another resize.
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    const int height = int(std::ceil(place(width, true)));
    // Makes a resizable scroll area give the passage its full height. Rounding up keeps the last
    // line whole.
    setMinimumHeight(height);
    update();
}

int TypingPassageView::heightForWidth(int width) const
{
    // The cast holds because place writes nothing when apply is false.
    return int(std::ceil(const_cast<TypingPassageView *>(this)->place(width, false)));
}

QSize TypingPassageView::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void TypingPassageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFor(width());
}

int TypingPassageView::setStates(const QList<WordState> &states)
{
    QRect dirty;
    int current = -1;
    for (size_t i = 0; i < m_words.size(); ++i) {
        const WordState state =
            qsizetype(i) < states.size() ? states[qsizetype(i)] : WordState::untouched;
        // Must come before the early continue below: a current word whose state has not changed
        // would otherwise be missed and the result would be -1.
        if (current < 0 && state == WordState::current)
            current = int(i);
        Word &word = m_words[i];
        if (word.state == state)
            continue;
        word.state = state;
        // The areas are united into one rectangle, with a pixel more on each side for smoothed
        // edges.
        dirty |= word.rect.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    m_current = current;
    m_lastDirty = dirty;
    if (!dirty.isEmpty())
        update(dirty);
    return current;
}

void TypingPassageView::paintWords(QPainter &painter, const QRect &clip) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(clip);
    for (const Word &word : m_words) {
        if (!word.rect.intersects(area))
            continue;
        const QColor ink = inkOf(word.state);
        const bool current = word.state == WordState::current;
        if (current) {
            // Half a pixel inwards centres the 1 px pen on whole pixels and keeps the box inside
            // the word's rectangle.
            const QRectF box = word.rect.adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setPen(QPen(Palette::blue, 1));
            painter.setBrush(withAlpha(Palette::blue, 0.25));
            painter.drawRoundedRect(box, 4, 4);
        }
        // Each weight is shaped on its first use and then kept; the members are mutable so that
        // this const method can fill them.
        std::unique_ptr<QTextLayout> &shapedLayout = current ? word.bold : word.regular;
        if (!shapedLayout)
            shapedLayout = shaped(word.text, current ? m_bold : m_regular);
        const QTextLayout &layout = *shapedLayout;
        const QTextLine line = layout.lineAt(0);
        const qreal textWidth = line.naturalTextWidth();
        const qreal top = word.rect.top() + (m_lineHeight - line.height()) / 2.0;
        // Centred, because the stored width includes padding and the wider weight: a word turning
        // semi-bold grows evenly to both sides.
        const QPointF origin(word.rect.left() + (word.rect.width() - textWidth) / 2.0, top);
        painter.setPen(ink);
        layout.draw(&painter, origin);
        if (word.state == WordState::wrong || word.state == WordState::skipped) {
            const qreal y = word.state == WordState::wrong
                                ? top + line.ascent() + 2.0
                                : top + line.ascent() - QFontMetricsF(m_regular).xHeight() / 2.0;
            painter.setPen(QPen(ink, 1.2));
            painter.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + textWidth, y));
        }
    }
}

void TypingPassageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintWords(painter, event->rect());
}

} // namespace zp
