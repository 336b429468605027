#pragma once

#include <Qt>

class QVBoxLayout;
class QWidget;

namespace zp {

struct ScrollingColumn {
    QVBoxLayout *outer = nullptr; // the owner's layout: a bar added to it stays below the page
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
};

// Fills `owner` with a page that scrolls by keyboard and wheel; its content is a column at most
// `maxWidth` wide, centred inside 24/20/24/24 margins, placed by `alignment` when the page is
// higher than the column.
[[nodiscard]] ScrollingColumn addScrollingColumn(QWidget *owner, int maxWidth, int spacing,
                                                 Qt::Alignment alignment = {});

} // namespace zp
