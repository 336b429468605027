/*
 * Shows a card per service kind, with a foot row that holds an arrow and, when there is something
 * to tell, a badge. The constructor builds the cards once and records their changing parts in
 * m_tiles, then calls updateBadges for the first state. Later calls to updateBadges ask the
 * callback again and change those same widgets, so the cards are not rebuilt.
 */
#include "kit/widgets/service_tiles.h"

#include "kit/theme.h"
#include "kit/widgets/equal_height_grid.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_circle.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

// A missing action outranks a badge: an untappable tile with a badge still gets the border colour.
QColor serviceTileArrowColour(bool tappable, bool hasBadge, const QColor &kindColour)
{
    if (!tappable)
        return Palette::border;
    return hasBadge ? kindColour : Palette::muted;
}

// Both callbacks are kept as long as the widget or its tiles live, so whatever they refer to has
// to last that long.
ServiceTiles::ServiceTiles(QList<ServiceKind> kinds, OnOpen onOpen, BadgeFor badgeFor,
                           QWidget *parent)
    : QWidget(parent), m_kinds(std::move(kinds)), m_onOpen(std::move(onOpen)),
      m_badgeFor(std::move(badgeFor)), m_grid(new EqualHeightGrid(this))
{
    m_grid->setObjectName(QStringLiteral("service-tiles"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    for (ServiceKind kind : m_kinds) {
        const ServiceKindInfo &info = serviceInfo(kind);
        const QColor colour = serviceColor(kind);

        auto *tile = new HoverCard;
        tile->setObjectName(QStringLiteral("service-") + serviceKindName(kind));
        tile->setAccent(colour);
        tile->setPadding(QMargins(18, 18, 18, 16));
        if (m_onOpen) {
            // The handler holds its own copy of the action and does not reach back into this
            // widget when it runs.
            const OnOpen open = m_onOpen;
            tile->setOnTap([open, kind] { open(kind); });
        }
        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(new IconCircle(info.icon, colour, 44, body));
        col->addSpacing(4);
        col->addWidget(styledText(info.title, TextStyles::title(), body));
        auto *description = styledText(info.description, TextStyles::mutedBody(), body);
        description->setMaxLines(3);
        col->addWidget(description);
        // Takes the spare height, so the foot stays at the bottom of a tile stretched taller than
        // its text.
        col->addStretch(1);
        auto *foot = new QHBoxLayout;
        foot->setContentsMargins(0, 0, 0, 0);
        foot->addStretch(1);
        auto *arrow =
            new IconGlyph(QStringLiteral("arrow_forward"),
                          serviceTileArrowColour(bool(m_onOpen), false, colour), 18, body);
        arrow->setObjectName(tile->objectName() + QStringLiteral("-arrow"));
        foot->addWidget(arrow);
        col->addLayout(foot);
        tile->setChild(body);
        m_grid->addWidget(tile);
        m_tiles.append({kind, foot, nullptr, arrow});
    }
    // Needs m_tiles complete; it also replaces the arrow colours set above for a tile without a
    // badge.
    updateBadges();
}

void ServiceTiles::updateBadges()
{
    // By reference, because a badge made here is stored in the tile for the next call.
    for (Tile &tile : m_tiles) {
        const QColor colour = serviceColor(tile.kind);
        const std::optional<QString> badge = m_badgeFor ? m_badgeFor(tile.kind) : std::nullopt;
        if (badge && !tile.badge) {
            QWidget *body = tile.arrow->parentWidget();
            tile.badge = new PlainLabel(body);
            tile.badge->setTextStyle(TextStyles::label().withColour(colour));
            tile.badge->setWordWrap(false);
            tile.badge->setObjectName(QStringLiteral("service-") + serviceKindName(tile.kind) +
                                      QStringLiteral("-badge"));
            // The foot starts as stretch 0 and arrow 1; the badge takes index 1 and moves the
            // arrow to 2, so both stay at the right.
            tile.foot->insertWidget(tile.foot->indexOf(tile.arrow), tile.badge);
        }
        // A badge once made is hidden when its text goes away, and shown again with the new text
        // later.
        if (tile.badge) {
            if (badge)
                tile.badge->setText(*badge);
            tile.badge->setVisible(badge.has_value());
        }
        tile.arrow->setColour(serviceTileArrowColour(bool(m_onOpen), badge.has_value(), colour));
    }
}

} // namespace zp
