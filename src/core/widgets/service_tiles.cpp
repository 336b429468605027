#include "core/widgets/service_tiles.h"

#include "core/icons.h"
#include "core/theme.h"
#include "core/widgets/equal_height_grid.h"
#include "core/widgets/hover_card.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The kind's icon in a round tint of its colour.
class IconCircle final : public QWidget {
public:
    IconCircle(const QString &icon, const QColor &colour, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_colour(colour)
    {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_colour, 0.16));
        p.drawEllipse(rect());
        icons::paint(p, rect(), m_icon, m_colour, 22);
    }

private:
    QString m_icon;
    QColor m_colour;
};

} // namespace

QColor serviceTileArrowColour(bool tappable, bool hasBadge, const QColor &kindColour)
{
    if (!tappable)
        return Palette::border;
    return hasBadge ? kindColour : Palette::muted;
}

ServiceTiles::ServiceTiles(QList<ServiceKind> kinds, OnOpen onOpen, BadgeFor badgeFor,
                           QWidget *parent)
    : QWidget(parent), m_kinds(std::move(kinds)), m_onOpen(std::move(onOpen)),
      m_badgeFor(std::move(badgeFor)), m_grid(new EqualHeightGrid(this))
{
    m_grid->setObjectName(QStringLiteral("service-tiles"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    rebuild();
}

void ServiceTiles::rebuild()
{
    m_grid->clear();
    for (ServiceKind kind : m_kinds) {
        const ServiceKindInfo &info = serviceInfo(kind);
        const QColor colour = serviceColor(kind);
        const std::optional<QString> badge = m_badgeFor ? m_badgeFor(kind) : std::nullopt;

        auto *tile = new HoverCard;
        tile->setObjectName(QStringLiteral("service-") + serviceKindName(kind));
        tile->setAccent(colour);
        tile->setPadding(QMargins(18, 18, 18, 16));
        if (m_onOpen) {
            const OnOpen open = m_onOpen;
            tile->setOnTap([open, kind] { open(kind); });
        }
        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(new IconCircle(info.icon, colour, body));
        col->addSpacing(4);
        col->addWidget(styledText(info.title, TextStyles::title(), body));
        auto *description = styledText(info.description, TextStyles::mutedBody(), body);
        description->setMaxLines(3);
        col->addWidget(description);
        col->addStretch(1);
        auto *foot = new QHBoxLayout;
        foot->setContentsMargins(0, 0, 0, 0);
        foot->addStretch(1);
        if (badge) {
            auto *badgeText = styledText(*badge, TextStyles::label().withColour(colour), body);
            badgeText->setWordWrap(false);
            badgeText->setObjectName(tile->objectName() + QStringLiteral("-badge"));
            foot->addWidget(badgeText);
        }
        auto *arrow = new IconGlyph(
            QStringLiteral("arrow_forward"),
            serviceTileArrowColour(bool(m_onOpen), badge.has_value(), colour), 18, body);
        arrow->setObjectName(tile->objectName() + QStringLiteral("-arrow"));
        foot->addWidget(arrow);
        col->addLayout(foot);
        tile->setChild(body);
        m_grid->addWidget(tile);
    }
}
