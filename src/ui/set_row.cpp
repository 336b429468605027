/*
 * Lays out a row as one horizontal line: a tile, a column of texts, then buttons in the order they
 * are added. The constructor leaves the text column empty for the caller to fill through texts().
 * The ready-made buttons go through addButton first and then change the look of the button it
 * returns.
 */
#include "ui/set_row.h"

#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

SetRow::SetRow(const SetRowStyle &style, const QString &icon, const QColor &tint, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    m_line = new QHBoxLayout(this);
    m_line->setContentsMargins(style.margins);
    m_line->setSpacing(style.spacing);
    m_tile = new IconTile(icon, tint, 40, this);
    // Aligned to the top, so the tile stays beside the first line when the texts grow taller than
    // it.
    m_line->addWidget(m_tile, 0, Qt::AlignTop);
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(style.textSpacing);
    // The only stretch in the line: the texts take all the spare width, which pushes the buttons
    // to the end.
    m_line->addLayout(m_texts, 1);
}

AppButton *SetRow::addButton(const QString &label, const QString &key,
                             std::function<void()> onPressed)
{
    auto *button = new AppButton(label, this);
    button->setObjectName(key);
    button->setOnPressed(std::move(onPressed));
    m_line->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

AppButton *SetRow::addLocked(const QString &key, std::function<void()> onPressed)
{
    AppButton *button = addButton(QStringLiteral("Locked"), key, std::move(onPressed));
    button->setVariant(AppButtonVariant::outline);
    button->setIconName(m_style.lockIcon);
    return button;
}

AppButton *SetRow::addRetake(const QString &key, std::function<void()> onPressed)
{
    AppButton *button = addButton(QStringLiteral("Retake"), key, std::move(onPressed));
    button->setVariant(AppButtonVariant::outline);
    return button;
}

AppButton *SetRow::addStart(const QString &key, std::function<void()> onPressed)
{
    AppButton *button = addButton(QStringLiteral("Start"), key, std::move(onPressed));
    button->setIconName(QStringLiteral("arrow_forward"));
    button->setIconAtEnd(true);
    return button;
}

} // namespace zp
