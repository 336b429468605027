/*
 * Shows a filter's current choice on a button and opens a menu to change it. setState fills the
 * menu, marks the current entry and updates the face. A pick only calls the selection callback and
 * leaves m_value alone, so the owner has to call setState with the new value for the face to
 * follow. An empty value stands for no filter.
 */
#include "features/catalog/explore_filter_menu.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/face_menu.h"
#include "kit/widgets/painting.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

namespace zp::explore {

FilterMenu::FilterMenu(QString id, const QString &tooltip, QString allLabel,
                       std::function<QString(const QString &)> labelOf,
                       std::function<void(const QString &)> onSelected, QWidget *parent)
    : TapButton(parent), m_id(std::move(id)), m_allLabel(std::move(allLabel)),
      m_labelOf(std::move(labelOf)), m_onSelected(std::move(onSelected)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("explore-") + m_id);
    setToolTip(tooltip);
    setFixedHeight(kFieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_menu->setObjectName(QStringLiteral("explore-") + m_id + QStringLiteral("-menu"));
    setOnTap([this] { popUpFrom(m_menu, this, QPoint(0, height() + 4)); });
}

void FilterMenu::setState(const QStringList &options, const QString &value)
{
    // The second test covers a first call with no options: that list equals the initial m_options,
    // yet the all entry must still be added.
    if (options != m_options || m_menu->actions().isEmpty()) {
        m_options = options;
        m_menu->clear();
        addItem(QString(), m_allLabel, QStringLiteral("-all"));
        for (const QString &option : options)
            addItem(option, m_labelOf(option), QLatin1Char('-') + option);
    }
    m_value = value;
    // Qt toggles a checkable action when it is picked, so every mark is set again from the value,
    // even if the options stayed the same.
    for (QAction *action : m_menu->actions())
        action->setChecked(action->data().toString() == value);
    // The face paints itself; the text is what assistive tools and tests read.
    setText(faceText());
    update();
}

QString FilterMenu::faceText() const
{
    return m_value.isEmpty() ? m_allLabel : m_labelOf(m_value);
}

void FilterMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keyboard focus below also turns the border blue, whether or not something is chosen.
    const QColor outline = m_value.isEmpty() ? Palette::border : Palette::blue;
    painting::roundedBox(p, QRectF(rect()), theme::kRadius,
                         isHovered() ? painting::blend(Palette::panel, Palette::hoverTint)
                                     : Palette::panel,
                         hasFocus() ? Palette::blue : outline);
    const QString text = faceText();
    const TextStyle style = scriptStyle(TextStyles::body(), text);
    // At a width of 160 the text runs from 14 to 124 and the arrow's box starts at 126, so a long
    // label is cut before it reaches the arrow.
    painting::elidedText(p, QRectF(14, 0, width() - 14 - 36, height()), text, style,
                         Palette::bright);
    icons::paint(p, QRectF(width() - 34, 0, 24, height()), u"arrow_drop_down", Palette::muted, 22);
}

void FilterMenu::addItem(const QString &value, const QString &label, const QString &keyTail)
{
    QAction *action = m_menu->addAction(label);
    action->setObjectName(QStringLiteral("explore-") + m_id + keyTail);
    action->setCheckable(true);
    action->setData(value);
    // The value is captured by copy because the reference ends with this call, long before a pick.
    connect(action, &QAction::triggered, this, [this, value] { m_onSelected(value); });
}

} // namespace zp::explore
