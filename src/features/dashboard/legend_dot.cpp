/*
 * Pairs a small painted circle with a single-line text in a tight row. The colour is held twice:
 * by the circle, which paints with it, and by the outer widget, which reports it.
 */
#include "features/dashboard/legend_dot.h"

#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zp {

namespace {

class Dot final : public QWidget {
public:
    Dot(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        // The ellipse fills the widget's rectangle, so this size is also the dot's diameter.
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

} // namespace

LegendDot::LegendDot(const QColor &colour, const QString &text, QWidget *parent)
    : QWidget(parent), m_colour(colour)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Dot(colour, this), 0, Qt::AlignVCenter);
    auto *label = styledText(text, TextStyles::smallText(), this);
    label->setWordWrap(false);
    row->addWidget(label, 0, Qt::AlignVCenter);
}

} // namespace zp
