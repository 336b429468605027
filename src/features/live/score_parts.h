#pragma once

#include "core/theme.h"
#include "data/json_readers.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zp {

class AppCard;
class IconGlyph;
class PlainLabel;
class ShareBar;
class TapButton;

// Marks of reviews, marking bars, record rows and contribution tiles: green from 75, amber from
// 40, red below (and for a value that is not a number).
[[nodiscard]] QColor markColour(double score);
// The score rows of a session's summary and of the discussion result: amber starts at 45.
[[nodiscard]] QColor summaryScoreColour(double score);

// A figure as the backend sent it: an integer as its digits, a real with its decimals (a real 120
// reads "120.0"), a text as it is; anything else in its JSON form.
[[nodiscard]] QString jsonValueText(const Json &value);

// "<count> <word>" with an "s" unless the count is exactly 1.
[[nodiscard]] QString countOf(qint64 count, const QString &word);

// One score: the label in a fixed column, a bar filled to value / 100 (clamped), and the value
// by formatScore, unclamped, in a 64-px column; bar and value in the given colour.
class ScoreBarRow final : public QWidget {
    Q_OBJECT
public:
    ScoreBarRow(const QString &label, double value, bool emphasised, int labelWidth,
                const QColor &colour, QWidget *parent = nullptr);

    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] double fill() const;

private:
    PlainLabel *m_value;
    ShareBar *m_bar;
    QColor m_colour;
};

// A card of items under a titled icon: "•  " and each item, or a muted "—" for none.
class ListCard final : public QWidget {
    Q_OBJECT
public:
    ListCard(const QString &title, const QStringList &items, const QColor &colour,
             const QString &icon, QWidget *parent = nullptr);
};

// A small bordered box: a muted label over a value.
class MetricChip final : public QWidget {
    Q_OBJECT
public:
    MetricChip(const QString &label, const QString &value, QWidget *parent = nullptr);
    [[nodiscard]] QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlainLabel *m_value;
};

// A card that opens: a header that takes taps (title row and subtitle) over a body that is
// hidden until the first tap. No dividers or borders.
class ExpandableTile : public QWidget {
    Q_OBJECT
public:
    explicit ExpandableTile(QWidget *parent = nullptr);

    // Each takes ownership.
    void setTitleRow(QWidget *titleRow);
    void setSubtitle(QWidget *subtitle);
    void setBody(QWidget *body);

    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }
    [[nodiscard]] TapButton *header() const { return m_header; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TapButton *m_header;
    QVBoxLayout *m_headerColumn;
    QVBoxLayout *m_column;
    IconGlyph *m_chevron;
    QWidget *m_body = nullptr;
    bool m_expanded = false;
};

// A muted "•  " and the text.
[[nodiscard]] QWidget *bulletRow(const QString &text, QWidget *parent,
                                 const QColor &bulletColour = Palette::muted,
                                 const TextStyle &style = TextStyles::mutedBody());

} // namespace zp
