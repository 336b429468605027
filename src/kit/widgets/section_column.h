#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace zp {

struct SectionColumn {
    QWidget *box = nullptr; // holds the parts
    QVBoxLayout *column = nullptr;
};

// Fills a section page of the shell with a page that scrolls by keyboard and wheel, keyed
// `scrollKey`; its content is a column of parts 16 apart, as wide as the section allows up to
// `maxWidth`, centred at the top inside 24/24/24/32 margins. The caller ends the column with a
// stretch, so that a short page keeps to the top.
[[nodiscard]] SectionColumn addSectionColumn(QWidget *page, const QString &scrollKey, int maxWidth);

} // namespace zp
