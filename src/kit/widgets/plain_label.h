#pragma once

#include "kit/theme.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QTextLayout;

namespace zp {

// Text that is never interpreted (no rich text, no mnemonics), wrapped at word boundaries, with
// a line height of font size x multiplier (Devanagari needs more than the font's own) and an
// optional line limit past which the last line ends in an ellipsis.
class PlainLabel final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);
    ~PlainLabel() override;

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);

    // 0: the font's own line spacing. Otherwise each line is pixel size x multiplier high, the
    // extra space shared above and below the glyphs.
    [[nodiscard]] double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double multiplier);

    // 0: no limit.
    [[nodiscard]] int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);

    // false: one line, cut with an ellipsis when too long.
    [[nodiscard]] bool wordWrap() const { return m_wrap; }
    void setWordWrap(bool wrap);

    // One line only: every digit takes the width of the widest, so a clock or a count does not
    // shift as its figures change (the font's tabular figures, which Qt 6.4 cannot ask for).
    [[nodiscard]] bool tabularFigures() const { return m_tabular; }
    void setTabularFigures(bool tabular);

    [[nodiscard]] Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Font, colour and line height from a theme style; texts holding Devanagari get the style's
    // scriptStyle() (more line height), re-checked on every setText().
    void setTextStyle(const TextStyle &style);

    // Invalid: the palette's window text colour.
    void setColor(const QColor &color);
    [[nodiscard]] QColor color() const;

    // Whether the last laid-out width cut the text (tests, tooltips).
    [[nodiscard]] bool isElided() const;
    // The lines as shown at `width` (ellipsis included).
    [[nodiscard]] QStringList visibleLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Line {
        QString text;
        qreal width; // below 0 until painted: only centred and right-aligned lines need it
    };
    struct Laid {
        int width;
        bool elided;
        std::vector<Line> lines;
    };
    // Layouts ask for the same few widths over and over (size hints, height for width, paint),
    // a nested layout up to six or seven in turn: the last few are kept until the text, the
    // font or the wrapping changes.
    static constexpr std::size_t kLaidWidths = 8;
    [[nodiscard]] const std::vector<Line> &layoutLines(int width, bool *elided = nullptr) const;
    [[nodiscard]] Laid layOut(int width) const;
    // The text shaped once for its font; each width only breaks it into lines again.
    [[nodiscard]] QTextLayout &shaped() const;
    [[nodiscard]] qreal naturalWidth() const;
    [[nodiscard]] qreal linePitch() const;
    // The text's advance, digits in cells when the figures are tabular.
    [[nodiscard]] qreal advance(const QFontMetricsF &fm, const QString &text) const;
    [[nodiscard]] bool tabularLine() const { return m_tabular && !m_wrap; }
    void relayout();
    void applyTextStyle();

    QString m_text;
    double m_lineHeight = 0.0;
    int m_maxLines = 0;
    bool m_wrap = true;
    bool m_tabular = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    QColor m_color;
    std::optional<TextStyle> m_style;
    mutable std::vector<Laid> m_laid; // most recently used first
    mutable std::unique_ptr<QTextLayout> m_shaped;
    mutable std::optional<qreal> m_naturalWidth;
    mutable std::optional<qreal> m_flatAdvance; // the one-line text's whole advance
    mutable std::optional<int> m_minimumWidth;
};

} // namespace zp
