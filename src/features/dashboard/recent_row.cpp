/*
 * Lays out one entry as icon, title over age, score and, when it can be opened, a chevron. The
 * item is read once in the constructor and not stored, so a changed entry needs a new row.
 * Tapping, hover and focus come from TapButton, and the painting here merely reflects that state.
 */
#include "features/dashboard/recent_row.h"

#include "core/format.h"
#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

RecentRow::RecentRow(const RecentItem &item, std::function<void()> onTap, QWidget *parent)
    : TapButton(parent)
{
    // An item marked as not tappable gets an empty handler even if the caller passed one. This
    // comes before the isTappable() check below that decides on the chevron.
    setOnTap(item.tappable ? std::move(onTap) : std::function<void()>());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(new IconGlyph(item.icon, Palette::muted, 18, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = styledText(item.title, TextStyles::label(), this);
    title->setObjectName(QStringLiteral("recent-title"));
    title->setWordWrap(false);
    texts->addWidget(title);
    auto *when = styledText(timeAgo(item.at), TextStyles::smallText(), this);
    when->setObjectName(QStringLiteral("recent-time"));
    when->setWordWrap(false);
    texts->addWidget(when);
    // The stretch gives the texts the spare width, which pushes the score and chevron to the right
    // edge.
    row->addLayout(texts, 1);
    auto *score = styledText(formatScore(item.score), TextStyles::label(), this);
    score->setObjectName(QStringLiteral("recent-score"));
    score->setWordWrap(false);
    row->addWidget(score, 0, Qt::AlignVCenter);
    if (isTappable()) {
        auto *chevron = new IconGlyph(QStringLiteral("chevron_right"), Palette::muted, 18, this);
        chevron->setObjectName(QStringLiteral("recent-chevron"));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    setAccessibleName(item.title);
}

// Paints no background at rest, so the card shows through. The box is inset by one pixel to leave
// room for the focus ring's outline inside the widget.
void RecentRow::paintEvent(QPaintEvent *)
{
    if (!isTappable() || (!isHovered() && !hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The focused row carries a ring, as the sidebar's rows do.
    painting::roundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), theme::kRadius,
                         Palette::hoverTint,
                         hasFocus() ? std::optional<QColor>(Palette::blue) : std::nullopt);
}

} // namespace zp
