/*
 * Sets an icon column and an optional child side by side, and paints just an outline, so what lies
 * beneath shows through.
 */
#include "kit/widgets/notice_banner.h"

#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

NoticeBanner::NoticeBanner(const QString &iconName, const QColor &colour, QWidget *child,
                           std::optional<QMargins> padding, QWidget *parent)
    : QWidget(parent), m_colour(colour), m_child(child)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding.value_or(QMargins(12, 10, 12, 10)));
    row->setSpacing(10);
    // The icon sits 2 px lower so that it lines up with the first line of text.
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 2, 0, 0);
    iconColumn->addWidget(new IconGlyph(iconName, colour, 16, this));
    // The stretch takes the spare height, so the icon stays at the top beside a tall child.
    iconColumn->addStretch();
    row->addLayout(iconColumn);
    // Without a child the icon stands alone; a given one takes the spare width.
    if (child)
        row->addWidget(child, 1);
}

void NoticeBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    painting::roundedBox(p, rect(), theme::kRadius, std::nullopt, withAlpha(m_colour, 0.7));
}

} // namespace zp
