/*
 * Shows a lobby verdict as a tinted, outlined box holding an icon, a title and sometimes a second
 * line. The constructor lays out the children with empty texts, and set() later picks one look for
 * the verdict and hands its parts to them. The colour is also kept in a member, because
 * paintEvent() draws the box from it on each repaint.
 */
#include "features/live/status_banner.h"

#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

using namespace Qt::StringLiterals;

StatusBanner::StatusBanner(QWidget *parent) : QWidget(parent), m_colour(Palette::blue)
{
    setObjectName(u"lobby-banner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    m_icon = new IconGlyph(u"hourglass_empty"_s, Palette::blue, 22, this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = styledText({}, TextStyles::label(), this, u"lobby-banner-title"_s);
    m_line = styledText({}, TextStyles::mutedBody(), this, u"lobby-banner-line"_s);
    m_line->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
}

void StatusBanner::set(LobbyOverall overall)
{
    struct Look {
        const char16_t *icon;
        QColor colour;
        QString title;
        QString line;
    };
    // The blocked case leaves the switch and shares the final return, so a value outside the
    // listed cases also gets the red look.
    const Look look = [&]() -> Look {
        switch (overall) {
        case LobbyOverall::checking:
            return {u"hourglass_empty", Palette::blue, u"Checking your setup…"_s, {}};
        case LobbyOverall::ready:
            return {u"verified", Palette::green, u"You are ready"_s, {}};
        case LobbyOverall::warnings:
            return {u"info", Palette::amber, u"You can start, but check the notes below"_s, {}};
        case LobbyOverall::blocked:
            break;
        }
        return {u"error", Palette::red, u"Something needs fixing first"_s,
                u"Fix the items marked in red. Each one says what to do."_s};
    }();
    m_colour = look.colour;
    m_icon->setName(QString::fromUtf16(look.icon));
    m_icon->setColour(look.colour);
    m_title->setText(look.title);
    // Only the title takes the softer red; the icon and the box keep the full one.
    m_title->setColor(look.colour == Palette::red ? Palette::redSoft : look.colour);
    m_line->setText(look.line);
    // A hidden label takes no room in the layout, so the verdicts without advice shrink to the
    // title alone.
    m_line->setVisible(!look.line.isEmpty());
    update();
}

void StatusBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(m_colour, 0.7), 1));
    p.setBrush(withAlpha(m_colour, 0.08));
    // The one pixel pen is centred on its path, so the half pixel inset keeps the whole border
    // inside: at width 100 it runs from 0.5 to 99.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kLargeButtonRadius,
                      theme::kLargeButtonRadius);
}

} // namespace zp
