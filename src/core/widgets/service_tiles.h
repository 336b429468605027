#pragma once

#include "core/service_kind.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class EqualHeightGrid;

// The four services as a grid of tiles; a tile with an action lifts and opens its service.
class ServiceTiles : public QWidget {
    Q_OBJECT
public:
    using OnOpen = std::function<void(ServiceKind)>;
    using BadgeFor = std::function<std::optional<QString>(ServiceKind)>;

    explicit ServiceTiles(QList<ServiceKind> kinds, OnOpen onOpen = {}, BadgeFor badgeFor = {},
                          QWidget *parent = nullptr);

    // Builds the tiles again, asking badgeFor once per tile.
    void rebuild();
    [[nodiscard]] EqualHeightGrid *grid() const { return m_grid; }

private:
    QList<ServiceKind> m_kinds;
    OnOpen m_onOpen;
    BadgeFor m_badgeFor;
    EqualHeightGrid *m_grid;
};

// The arrow colour of a tile: `border` without an action, the kind's colour with a badge,
// `muted` otherwise.
[[nodiscard]] QColor serviceTileArrowColour(bool tappable, bool hasBadge, const QColor &kindColour);
