#include "features/live/score_parts.h"

#include "core/format.h"
#include "core/theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/share_bar.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/tap_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace zp {

namespace {

QColor colourFrom(double score, double amberFrom)
{
    if (score >= 75.0)
        return Palette::green;
    if (score >= amberFrom)
        return Palette::amber;
    return Palette::red;
}

// The header of an expandable tile: the hover tint and nothing else.
class TileHeader final : public TapButton {
public:
    explicit TileHeader(QWidget *parent) : TapButton(parent, Qt::TabFocus)
    {
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!isHovered() && !hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painting::roundedBox(p, QRectF(rect()), theme::kRadius,
                             hasFocus() ? Palette::focusOverlay : Palette::hoverTint, std::nullopt);
    }
};

} // namespace

QColor markColour(double score)
{
    return colourFrom(score, 40.0);
}

QColor summaryScoreColour(double score)
{
    return colourFrom(score, 45.0);
}

QString jsonValueText(const Json &value)
{
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // A real's dump is its shortest round-trip form, with ".0" when it is whole.
    return QString::fromStdString(value.dump());
}

QString countOf(qint64 count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

ScoreBarRow::ScoreBarRow(const QString &label, double value, bool emphasised, int labelWidth,
                         const QColor &colour, QWidget *parent)
    : QWidget(parent), m_colour(colour)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const TextStyle labelStyle =
        emphasised ? TextStyles::title() : TextStyles::body().withWeight(QFont::Normal);
    auto *name = styledText(label, labelStyle, this, QStringLiteral("score-label"));
    name->setWordWrap(false);
    name->setFixedWidth(labelWidth);
    row->addWidget(name, 0, Qt::AlignVCenter);
    // NaN fills nothing; ShareBar clamps the rest.
    m_bar = new ShareBar(std::isnan(value) ? 0.0 : value / 100.0, colour, this, emphasised ? 8 : 6);
    m_bar->setObjectName(QStringLiteral("score-bar"));
    row->addWidget(m_bar, 1, Qt::AlignVCenter);
    const TextStyle valueStyle = emphasised ? TextStyles::title() : TextStyles::label();
    m_value = styledText(formatScore(value), valueStyle.withColour(colour), this,
                         QStringLiteral("score-value"));
    m_value->setWordWrap(false);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setFixedWidth(64);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
}

QString ScoreBarRow::valueText() const
{
    return m_value->text();
}

double ScoreBarRow::fill() const
{
    return m_bar->share();
}

ListCard::ListCard(const QString &title, const QStringList &items, const QColor &colour,
                   const QString &icon, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new AppCard(this);
    outer->addWidget(card);
    auto *body = new QWidget(card);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconGlyph(icon, colour, 16, body));
    head->addWidget(styledText(title, TextStyles::label(), body, QStringLiteral("list-title")), 1);
    column->addLayout(head);
    if (items.isEmpty()) {
        column->addWidget(styledText(QStringLiteral("\u2014"), TextStyles::mutedBody(), body,
                                     QStringLiteral("list-empty")));
    }
    for (const QString &item : items) {
        TextStyle style = TextStyles::body();
        if (hasDevanagari(item))
            style.lineHeight = 1.7;
        QWidget *line = bulletRow(item, body, colour, style);
        line->setObjectName(QStringLiteral("list-item"));
        column->addWidget(line);
    }
    column->addStretch(1);
    card->setChild(body);
}

MetricChip::MetricChip(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    auto *name = styledText(label, TextStyles::smallText(), this, QStringLiteral("metric-label"));
    name->setWordWrap(false);
    column->addWidget(name);
    m_value = styledText(value, TextStyles::label(), this, QStringLiteral("metric-value"));
    m_value->setWordWrap(false);
    column->addWidget(m_value);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString MetricChip::value() const
{
    return m_value->text();
}

void MetricChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, QRectF(rect()), theme::kRadius, std::nullopt, Palette::border);
}

ExpandableTile::ExpandableTile(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header = new TileHeader(this);
    m_header->setObjectName(QStringLiteral("tile-header"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(16, 12, 12, 12);
    headerRow->setSpacing(8);
    m_headerColumn = new QVBoxLayout;
    m_headerColumn->setSpacing(4);
    headerRow->addLayout(m_headerColumn, 1);
    m_chevron = new IconGlyph(QStringLiteral("expand_more"), Palette::muted, 20, m_header);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    m_header->setOnTap([this] { setExpanded(!m_expanded); });
    m_column->addWidget(m_header);
}

void ExpandableTile::setTitleRow(QWidget *titleRow)
{
    titleRow->setParent(m_header);
    titleRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerColumn->insertWidget(0, titleRow);
}

void ExpandableTile::setSubtitle(QWidget *subtitle)
{
    subtitle->setParent(m_header);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerColumn->addWidget(subtitle);
}

void ExpandableTile::setBody(QWidget *body)
{
    delete m_body;
    m_body = body;
    body->setParent(this);
    body->setVisible(m_expanded);
    m_column->addWidget(body);
}

void ExpandableTile::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_chevron->setName(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    if (m_body)
        m_body->setVisible(expanded);
}

void ExpandableTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, QRectF(rect()), theme::kRadius, Palette::panel, std::nullopt);
}

QWidget *bulletRow(const QString &text, QWidget *parent, const QColor &bulletColour,
                   const TextStyle &style)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bullet = styledText(QStringLiteral("\u2022  "), style.withColour(bulletColour), row);
    bullet->setWordWrap(false);
    layout->addWidget(bullet, 0, Qt::AlignTop);
    layout->addWidget(styledText(text, style, row, QStringLiteral("bullet-text")), 1);
    return row;
}

} // namespace zp
