/*
 * Implements a self-painted push button that can carry a label, an icon, a turning busy arc and
 * one action. The setters store state and ask for a repaint, and those that change the wanted size
 * also call updateGeometry(). Whether the button is enabled is worked out in updateEnabled() from
 * the action and the busy flag, so the setters of both end up there. At paint time paintEvent()
 * takes its colours from look() and shares contentWidth() and padding() with the size hints, so
 * what is measured is what is drawn.
 */
#include "kit/widgets/app_button.h"

#include "core/text_bounds.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/painting.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace zp {

namespace {

constexpr int kIconSize = 16;
constexpr int kIconGap = 8;
constexpr int kSpinnerSize = 16;

// The label as a button text for accessibility: '&' must not become a mnemonic.
QString plainButtonText(const QString &label)
{
    // Qt reads a doubled '&' as a literal one, so "Q&A" becomes "Q&&A" here. Only the base class
    // gets this form; measuring and painting use m_label with its single '&'.
    QString text = label;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

AppButton::AppButton(const QString &label, QWidget *parent) : TapButton(parent, Qt::TabFocus)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A squeezed layout must not flatten the button (the push-button style sheet's min-height did
    // this before).
    setMinimumHeight(theme::kButtonHeight);
    setLabel(label);
    // Tappable once it has an action.
    setTappable(false);
    // No action is set yet, so a new button starts disabled until setOnPressed() gets a non-empty
    // function.
    updateEnabled();
}

AppButton::~AppButton() = default;

void AppButton::setLabel(const QString &label)
{
    // One line: measured whole for the size hint, so held to a line's worth.
    m_label = shownText(label, kShownLineLimit);
    setText(plainButtonText(m_label));
    updateGeometry();
    update();
}

void AppButton::setIconName(const QString &name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void AppButton::setLarge(bool large)
{
    m_large = large;
    updateGeometry();
    update();
}

void AppButton::setIconAtEnd(bool atEnd)
{
    // A repaint is enough: the icon and its gap take the same width on either side of the label.
    m_iconAtEnd = atEnd;
    update();
}

void AppButton::setVariant(AppButtonVariant variant)
{
    m_variant = variant;
    update();
}

void AppButton::setDanger(bool danger)
{
    m_danger = danger;
    update();
}

void AppButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void AppButton::setBusy(bool busy)
{
    m_busy = busy;
    updateEnabled();
    updateSpinner();
    update();
}

void AppButton::setOnPressed(std::function<void()> action)
{
    m_onPressed = std::move(action);
    // Disabled while busy, so a tap never reaches a busy button.
    setOnTap(m_onPressed);
    // Runs after m_onPressed has its new value, since that value decides the enabled state. An
    // empty function disables the button, and a new action set while busy leaves it disabled.
    updateEnabled();
}

void AppButton::updateEnabled()
{
    setEnabled(m_onPressed && !m_busy);
}

void AppButton::updateSpinner()
{
    const bool spin = m_busy;
    // The animation is made at the first busy state and then kept; as a child of the button it is
    // deleted with it.
    if (spin && !m_spinner) {
        m_spinner = new QVariantAnimation(this);
        m_spinner->setStartValue(0.0);
        m_spinner->setEndValue(360.0);
        m_spinner->setDuration(1000);
        // Loops without end, one turn a second, until stop() is called.
        m_spinner->setLoopCount(-1);
        connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_spinAngle = v.toReal();
            update();
        });
    }
    // A button that was never busy has no animation to stop.
    if (!m_spinner)
        return;
    // Setting busy twice does not start the turn again from 0.
    if (spin && m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
    else if (!spin)
        m_spinner->stop();
}

int AppButton::padding() const
{
    return m_large ? theme::kLargeButtonPadding : theme::kButtonPadding;
}

int AppButton::radius() const
{
    return m_large ? theme::kLargeButtonRadius : theme::kRadius;
}

// Width of label and icon without padding, rounded up so that no fraction of the text is lost. A
// label of 40.3 with an icon gives 40.3 + 16 + 8 = 64.3, so 65; an icon alone gives 16, without
// the gap.
int AppButton::contentWidth() const
{
    const QFontMetricsF fm(TextStyles::label().font());
    qreal w = fm.horizontalAdvance(m_label);
    if (!m_iconName.isEmpty())
        w += kIconSize + (m_label.isEmpty() ? 0 : kIconGap);
    return int(std::ceil(w));
}

QSize AppButton::sizeHint() const
{
    // The width stays that of the label while busy, so that the row does not jump.
    const int h = m_large ? theme::kLargeButtonHeight : theme::kButtonHeight;
    // Content of 65 gives 65 + 2 * 14 = 93 by 36, or 65 + 2 * 20 = 105 by 44 when large. The
    // spinner's 16 is the least content width, so an empty button still has room for the arc.
    return {std::max(contentWidth(), kSpinnerSize) + 2 * padding(), h};
}

QSize AppButton::minimumSizeHint() const
{
    const int h = m_large ? theme::kLargeButtonHeight : theme::kButtonHeight;
    // Leaves out the label, so a tight layout may shrink the button to 16 + 28 = 44; paintEvent()
    // then gives the label only what remains.
    return {kSpinnerSize + 2 * padding(), h};
}

AppButton::Look AppButton::look() const
{
    const bool disabled = !isEnabled();
    const bool pressed = isDown();
    const bool hovered = isHovered();
    Look l;
    l.focusOverlay = hasFocus() && !disabled;
    if (m_variant == AppButtonVariant::solid) {
        const QColor rest = m_danger ? Palette::red : Palette::blue;
        const QColor hover = m_danger ? Palette::redHover : Palette::blueHover;
        const QColor down = m_danger ? Palette::redHover : Palette::bluePressed;
        // The order of the tests is the precedence: disabled beats pressed, pressed beats hovered.
        l.background = disabled ? Palette::raised : pressed ? down : hovered ? hover : rest;
        l.foreground = disabled ? Palette::muted : Palette::white;
        return l;
    }
    if (m_variant == AppButtonVariant::segment) {
        // The theme's segmented look: outlined always, the chosen one filled.
        const bool lit = !disabled && (pressed || hovered);
        l.outline = Palette::border;
        // The selected fill is tested first, so a disabled segment still shows that it is chosen,
        // though its text turns muted.
        l.background = m_selected ? Palette::raised
                       : lit      ? withAlpha(Palette::raised, 0.5)
                                  : QColor(Qt::transparent);
        l.foreground = !disabled && (m_selected || lit) ? Palette::bright : Palette::muted;
        return l;
    }
    // Outline and ghost share these colours and differ only in the outline below; danger reddens
    // just the text and icon here, not the fill.
    l.background = (!disabled && (pressed || hovered)) ? Palette::raised : QColor(Qt::transparent);
    l.foreground = disabled ? Palette::muted : m_danger ? Palette::redSoft : Palette::bright;
    if (m_variant == AppButtonVariant::outline)
        l.outline = disabled ? withAlpha(Palette::border, 0.6) : Palette::border;
    return l;
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Look l = look();
    const QRectF box = rect();
    painting::roundedBox(p, box, radius(), l.background, l.outline);
    if (l.focusOverlay)
        painting::roundedBox(p, box, radius(), Palette::focusOverlay, std::nullopt);

    if (m_busy) {
        p.setRenderHint(QPainter::Antialiasing);
        // The arc's square is inset by 1 to 14 by 14, because the 2-px pen reaches 1 px beyond it
        // on each side; the stroke thus fills the 16-px spinner.
        const QRectF arc(box.center().x() - kSpinnerSize / 2.0 + 1,
                         box.center().y() - kSpinnerSize / 2.0 + 1, kSpinnerSize - 2,
                         kSpinnerSize - 2);
        p.setPen(QPen(Palette::bright, 2, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts in sixteenths of a degree and anticlockwise, so the minus sign makes the
        // arc turn clockwise; 270 * 16 draws three quarters of a circle.
        p.drawArc(arc, int(-m_spinAngle * 16), 270 * 16);
        return;
    }

    const QRectF inner = box.adjusted(padding(), 0, -padding(), 0);
    const int wanted = contentWidth();
    // Content is centred when it fits and cut to the inner width when not. With 65 wanted in a
    // normal button 60 wide, inner is 32, x is 14, and an icon leaves the label 32 - 24 = 8.
    const qreal w = std::min<qreal>(wanted, inner.width());
    qreal x = inner.left() + (inner.width() - w) / 2;
    const bool hasIcon = !m_iconName.isEmpty();
    const qreal iconSpace = hasIcon ? kIconSize + (m_label.isEmpty() ? 0 : kIconGap) : 0;
    const qreal textW = std::max<qreal>(0, w - iconSpace);
    if (hasIcon && !m_iconAtEnd) {
        icons::paint(p, QRectF(x, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                     m_iconName, l.foreground, kIconSize);
        x += iconSpace;
    }
    if (!m_label.isEmpty())
        painting::elidedText(p, QRectF(x, box.top(), textW, box.height()), m_label,
                             TextStyles::label(), l.foreground);
    if (hasIcon && m_iconAtEnd)
        icons::paint(
            p,
            QRectF(x + textW + kIconGap, box.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
            m_iconName, l.foreground, kIconSize);
}

void AppButton::changeEvent(QEvent *event)
{
    // look() depends on isEnabled(), so the colours must be drawn anew when that changes, also
    // when a parent widget was disabled.
    if (event->type() == QEvent::EnabledChange)
        update();
    TapButton::changeEvent(event);
}

} // namespace zp
