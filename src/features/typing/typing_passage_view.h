#pragma once

#include "data/typing_language.h"
#include "data/typing_scoring.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QTextLayout;

namespace zp {

// The passage of a typing test, each word painted by its state. Words are measured once, shaped
// when first painted and placed once per width (wide enough for their semi-bold look, so a state
// change never reflows), and a new reading repaints only the words whose state changed: hundreds of
// labels would relayout on every read.
class TypingPassageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFontPx = 16;
    static constexpr int kWordGap = 5;
    static constexpr int kLineGap = 2;
    static constexpr int kParagraphGap = 12;
    // Room around a word for the box of the current word.
    static constexpr int kBoxPad = 3;

    TypingPassageView(const QStringList &paragraphs, TypingLanguage language,
                      QWidget *parent = nullptr);
    ~TypingPassageView() override;

    // Entry i is word i's; words beyond the list are untouched. Gives the index of the first
    // current word, or -1.
    int setStates(const QList<WordState> &states);

    [[nodiscard]] int wordCount() const { return int(m_words.size()); }
    [[nodiscard]] QString wordText(int index) const;
    [[nodiscard]] WordState stateAt(int index) const;
    // Where the word sits at the present width; empty before the first layout.
    [[nodiscard]] QRectF wordRect(int index) const;
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] double lineHeight() const { return m_lineHeight; }
    // The rectangle of the last repaint request (tests check that a reading repaints little).
    [[nodiscard]] QRect lastDirty() const { return m_lastDirty; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

    // Paints every word into `painter` (the benchmark draws without a window).
    void paintWords(QPainter &painter, const QRect &clip) const;
    // Lays the words out for `width` now.
    void layoutFor(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Word {
        QString text;
        // Shaped when first painted.
        mutable std::unique_ptr<QTextLayout> regular;
        mutable std::unique_ptr<QTextLayout> bold;
        qreal width = 0;
        QRectF rect;
        WordState state = WordState::untouched;
    };

    [[nodiscard]] qreal place(int width, bool apply);

    std::vector<Word> m_words;
    // First word of each paragraph after the first.
    std::vector<int> m_paragraphStarts;
    QFont m_regular;
    QFont m_bold;
    double m_lineHeight;
    int m_laidOutWidth = -1;
    int m_current = -1;
    QRect m_lastDirty;
};

} // namespace zp
