#include "features/live/expandable_tile.h"

#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/tap_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

namespace {

// The header of an expandable tile: the hover tint and nothing else.
class TileHeader final : public TapButton {
public:
    explicit TileHeader(QWidget *parent) : TapButton(parent, Qt::TabFocus)
    {
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!isHovered() && !hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painting::roundedBox(p, QRectF(rect()), theme::kRadius,
                             hasFocus() ? Palette::focusOverlay : Palette::hoverTint, std::nullopt);
    }
};

} // namespace

ExpandableTile::ExpandableTile(QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header = new TileHeader(this);
    m_header->setObjectName(QStringLiteral("tile-header"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(16, 12, 12, 12);
    headerRow->setSpacing(8);
    m_headerColumn = new QVBoxLayout;
    m_headerColumn->setSpacing(4);
    headerRow->addLayout(m_headerColumn, 1);
    m_chevron = new IconGlyph(QStringLiteral("expand_more"), Palette::muted, 20, m_header);
    headerRow->addWidget(m_chevron, 0, Qt::AlignVCenter);
    m_header->setOnTap([this] { setExpanded(!m_expanded); });
    m_column->addWidget(m_header);
}

void ExpandableTile::setTitleRow(QWidget *titleRow)
{
    titleRow->setParent(m_header);
    titleRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerColumn->insertWidget(0, titleRow);
}

void ExpandableTile::setSubtitle(QWidget *subtitle)
{
    subtitle->setParent(m_header);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerColumn->addWidget(subtitle);
}

void ExpandableTile::setBody(QWidget *body)
{
    delete m_body;
    m_body = body;
    body->setParent(this);
    body->setVisible(m_expanded);
    m_column->addWidget(body);
}

void ExpandableTile::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_chevron->setName(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    if (m_body)
        m_body->setVisible(expanded);
}

void ExpandableTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, QRectF(rect()), theme::kRadius, Palette::panel, std::nullopt);
}

} // namespace zp
