/*
 * Lays out a search field and two optional menus, switching between one row and two as the width
 * crosses kOneRowFrom. Both arrange(), which changes the menus present, and resizeEvent() end in
 * place(), the only code that fills the grid.
 */
#include "features/catalog/explore_search_bar.h"

#include "features/catalog/explore_filter_menu.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QList>
#include <QResizeEvent>

#include <algorithm>

namespace zp::explore {

// Takes over the three widgets as children; they enter the grid at the first arrange() or resize.
SearchBar::SearchBar(QLineEdit *field, FilterMenu *psc, FilterMenu *level, QWidget *parent)
    : QWidget(parent), m_field(field), m_psc(psc), m_level(level), m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("explore-search-bar"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    field->setParent(this);
    psc->setParent(this);
    level->setParent(this);
}

void SearchBar::arrange(bool pscShown, bool levelShown)
{
    m_pscShown = pscShown;
    m_levelShown = levelShown;
    // Forced, because the menus may have changed while the row count has not.
    place(width() >= kOneRowFrom, true);
}

void SearchBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(event->size().width() >= kOneRowFrom, false);
}

void SearchBar::place(bool oneRow, bool force)
{
    // Resizing from 900 to 800 stops here; going from 720 to 719 places everything again.
    if (!force && m_placed && oneRow == m_oneRow)
        return;
    m_placed = true;
    m_oneRow = oneRow;
    m_grid->removeWidget(m_field);
    m_grid->removeWidget(m_psc);
    m_grid->removeWidget(m_level);
    // A grid keeps column stretches after its widgets are removed, so the old 11 and 4 would
    // distort the new shares.
    for (int i = 0; i < 3; ++i)
        m_grid->setColumnStretch(i, 0);
    QList<FilterMenu *> menus;
    if (m_pscShown)
        menus.append(m_psc);
    if (m_levelShown)
        menus.append(m_level);
    m_psc->setVisible(m_pscShown);
    m_level->setVisible(m_levelShown);
    m_grid->setHorizontalSpacing(12);
    if (oneRow) {
        m_grid->setVerticalSpacing(0);
        m_grid->addWidget(m_field, 0, 0);
        m_grid->setColumnStretch(0, 11);
        for (int i = 0; i < menus.size(); ++i) {
            m_grid->addWidget(menus.at(i), 0, i + 1);
            m_grid->setColumnStretch(i + 1, 4);
        }
        return;
    }
    m_grid->setVerticalSpacing(10);
    // A span of at least one keeps the field valid with no menus.
    const int span = std::max<int>(1, int(menus.size()));
    m_grid->addWidget(m_field, 0, 0, 1, span);
    for (int i = 0; i < menus.size(); ++i) {
        m_grid->addWidget(menus.at(i), 1, i);
        m_grid->setColumnStretch(i, 1);
    }
}

} // namespace zp::explore
