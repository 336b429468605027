/*
 * Stacks two one-line labels in a box of fixed size and paints a rounded border around them. The
 * value is kept only in its label, which value() reads back.
 */
#include "features/live/metric_chip.h"

#include "kit/theme.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zp {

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
    // Fixed both ways, so a layout gives the chip its size hint and neither stretches nor squeezes
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString MetricChip::value() const
{
    return m_value->text();
}

// Qt paints child widgets after their parent, so both labels stand over this box.
void MetricChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, QRectF(rect()), theme::kRadius, std::nullopt, Palette::border);
}

} // namespace zp
