#include "features/shell/tab_chip.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zp {

namespace {

constexpr int kChipHeight = 44;
constexpr int kChipRadius = 10;
constexpr int kChipFadeMs = 200;

TextStyle partStyle()
{
    return TextStyles::smallText()
        .withSize(11)
        .withWeight(QFont::DemiBold)
        .withColour(Palette::muted);
}

} // namespace

TabChip::TabChip(QString part, QString label, QString icon, QWidget *parent)
    : TapButton(parent), m_part(std::move(part)), m_label(std::move(label)), m_icon(std::move(icon))
{
    setFixedHeight(kChipHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_label);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kChipFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_mark = v.toDouble();
        update();
    });
}

void TabChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (!isVisible()) {
        m_mark = selected ? 1.0 : 0.0;
        update();
        return;
    }
    m_fade->stop();
    m_fade->setStartValue(m_mark);
    m_fade->setEndValue(selected ? 1.0 : 0.0);
    m_fade->start();
}

QSize TabChip::sizeHint() const
{
    const QFontMetrics label(TextStyles::label().font());
    const QFontMetrics part(partStyle().font());
    const int width = 14 + 20 + 10 + label.horizontalAdvance(m_label) + 10 +
                      part.horizontalAdvance(m_part) + 4 + 14;
    return {width, kChipHeight};
}

void TabChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = painting::mix(Palette::panel, Palette::raised, m_mark);
    if (isHovered() && !m_selected)
        fill = painting::blend(fill, Palette::hoverTint);
    painting::roundedBox(p, box, kChipRadius, fill,
                         painting::mix(Palette::border, Palette::blue, m_mark));
    qreal x = 14;
    const QColor iconColour = painting::mix(Palette::muted, Palette::blue, m_mark);
    icons::paint(p, QRectF(x, 0, 20, height()), m_icon, iconColour, 20);
    x += 30;
    const TextStyle label =
        TextStyles::label().withColour(painting::mix(Palette::muted, Palette::bright, m_mark));
    const int labelWidth = QFontMetrics(label.font()).horizontalAdvance(m_label);
    painting::elidedText(p, QRectF(x, 0, labelWidth + 1, height()), m_label, label, label.colour);
    x += labelWidth + 10;
    painting::elidedText(p, QRectF(x, 0, width() - x - 14, height()), m_part, partStyle(),
                         Palette::muted);
}

} // namespace zp
