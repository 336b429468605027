#pragma once

#include "core/service_kind.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace zp {

class EqualHeightGrid;
class IconGlyph;
class PlainLabel;

// The four services as a grid of tiles; a tile with an action lifts and opens its service.
class ServiceTiles : public QWidget {
    Q_OBJECT
public:
    using OnOpen = std::function<void(ServiceKind)>;
    using BadgeFor = std::function<std::optional<QString>(ServiceKind)>;

    explicit ServiceTiles(QList<ServiceKind> kinds, OnOpen onOpen = {}, BadgeFor badgeFor = {},
                          QWidget *parent = nullptr);

    // Asks badgeFor once per tile and updates the badges and arrows of the same tiles.
    void updateBadges();
    [[nodiscard]] EqualHeightGrid *grid() const { return m_grid; }

private:
    struct Tile {
        ServiceKind kind;
        QHBoxLayout *foot;
        PlainLabel *badge; // made when a badge first shows
        IconGlyph *arrow;
    };

    QList<ServiceKind> m_kinds;
    OnOpen m_onOpen;
    BadgeFor m_badgeFor;
    EqualHeightGrid *m_grid;
    QList<Tile> m_tiles;
};

// The arrow colour of a tile: `border` without an action, the kind's colour with a badge,
// `muted` otherwise.
[[nodiscard]] QColor serviceTileArrowColour(bool tappable, bool hasBadge, const QColor &kindColour);

} // namespace zp
