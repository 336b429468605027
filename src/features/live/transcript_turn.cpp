#include "features/live/transcript_turn.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zp {

namespace {

class Bubble final : public QWidget {
public:
    Bubble(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour) {}

    // The width of its longest line, so that a short turn is a small bubble and a long one
    // wraps only at the maximum.
    void setNaturalWidth(int width) { m_naturalWidth = width; }

    QSize sizeHint() const override
    {
        const QSize base = QWidget::sizeHint();
        return {std::min(std::max(base.width(), m_naturalWidth), TranscriptTurn::kMaxWidth),
                base.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painting::roundedBox(p, QRectF(rect()), theme::kRadius, std::nullopt,
                             withAlpha(m_colour, 0.5));
    }

private:
    QColor m_colour;
    int m_naturalWidth = 0;
};

int longestLine(const QString &text, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

TranscriptTurn::TranscriptTurn(const QString &label, const QString &text, const QColor &colour,
                               bool mine, QWidget *parent)
    : QWidget(parent), m_mine(mine), m_colour(colour)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *bubble = new Bubble(colour, this);
    bubble->setObjectName(QStringLiteral("turn-bubble"));
    bubble->setMaximumWidth(kMaxWidth);
    // As wide as its text needs, up to the maximum.
    bubble->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(bubble);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->addWidget(styledText(label, TextStyles::smallText().withColour(colour), bubble,
                                 QStringLiteral("turn-label")));
    QLabel *body = selectableText(text, TextStyles::body(), bubble);
    body->setObjectName(QStringLiteral("turn-text"));
    column->addWidget(body);
    const QMargins margins = column->contentsMargins();
    // A pixel of slack: a label given exactly its advance may still wrap its last word.
    bubble->setNaturalWidth(longestLine(text, body->font()) + margins.left() + margins.right() + 2);
    if (mine)
        row->addStretch(1);
    row->addWidget(bubble);
    if (!mine)
        row->addStretch(1);
}

} // namespace zp
