#pragma once

#include "core/theme.h"

#include <QWidget>

// Plain text in one text style, wrapped, with the style's line height (raised for Devanagari by
// scriptStyle) and at most `maxLines` lines, the last one cut with an ellipsis. Never rich text.
class TextBlock : public QWidget {
    Q_OBJECT
public:
    explicit TextBlock(const QString &text, const TextStyle &style, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const { return m_text; }
    void setStyle(const TextStyle &style);
    [[nodiscard]] const TextStyle &style() const { return m_style; }
    // 0 for no limit.
    void setMaxLines(int lines);
    void setAlignment(Qt::Alignment alignment);
    // One line, cut with an ellipsis, instead of wrapping.
    void setSingleLine(bool singleLine);

    [[nodiscard]] bool hasHeightForWidth() const override { return !m_singleLine; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // How many lines the text takes at `width`, after the limit.
    [[nodiscard]] int lineCount(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line {
        QString text;
        qreal width;
    };
    [[nodiscard]] QList<Line> layoutLines(qreal width) const;
    [[nodiscard]] TextStyle effectiveStyle() const;

    QString m_text;
    TextStyle m_style;
    int m_maxLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_singleLine = false;
};
