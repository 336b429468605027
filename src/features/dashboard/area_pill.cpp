/*
 * Draws one area of the readiness card as a rounded box with an icon, a name and a value line. The
 * value line starts as a dash; setValue later replaces its text and its colour together, and the
 * getters read both back from the label, so no second copy has to be kept in step.
 */
#include "features/dashboard/area_pill.h"

#include "features/dashboard/readiness.h"
#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

AreaPill::AreaPill(const QString &key, const QString &label, const QString &icon, QWidget *parent)
    : QWidget(parent), m_value(nullptr)
{
    setObjectName(QStringLiteral("area-") + key);
    auto *column = new QVBoxLayout(this);
    // Narrow sides, so that "Discussion" fits a third of the 340-wide card.
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new IconGlyph(icon, Palette::muted, 13, this), 0, Qt::AlignVCenter);
    auto *name = styledText(label, TextStyles::smallText(), this);
    name->setWordWrap(false);
    head->addWidget(name, 1, Qt::AlignVCenter);
    column->addLayout(head);
    m_value = styledText(QStringLiteral("—"), TextStyles::label(), this);
    m_value->setObjectName(QStringLiteral("area-value-") + key);
    m_value->setWordWrap(false);
    column->addWidget(m_value);
    // With the width hint ignored, a layout can share its width evenly among pills instead of by
    // the length of their names.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void AreaPill::setValue(double percent, bool started)
{
    // A started area at 0 still goes through percentLabel; only one that is not started shows the
    // dash.
    m_value->setText(started ? percentLabel(percent) : QStringLiteral("—"));
    m_value->setColor(readinessBand(started, percent).colour);
}

QString AreaPill::valueText() const
{
    return m_value->text();
}

QColor AreaPill::valueColour() const
{
    return m_value->color();
}

void AreaPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, rect(), theme::kRadius, Palette::ink, Palette::border);
}

} // namespace zp
