#pragma once

#include <QWidget>

class QGridLayout;
class QLineEdit;

namespace zp::explore {

class FilterMenu;

// The search field and the menus: one row from kOneRowFrom wide (11 : 4 : 4), else the field on
// its own line and the menus in equal shares under it.
class SearchBar final : public QWidget {
public:
    static constexpr int kOneRowFrom = 720;

    SearchBar(QLineEdit *field, FilterMenu *psc, FilterMenu *level, QWidget *parent);

    [[nodiscard]] bool isOneRow() const { return m_oneRow; }

    // Places the present parts again; a menu without options is hidden.
    void arrange(bool pscShown, bool levelShown);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(bool oneRow, bool force);

    QLineEdit *m_field;
    FilterMenu *m_psc;
    FilterMenu *m_level;
    QGridLayout *m_grid;
    bool m_pscShown = false;
    bool m_levelShown = false;
    bool m_oneRow = false;
    bool m_placed = false;
};

} // namespace zp::explore
