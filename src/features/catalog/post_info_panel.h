#pragma once

#include "data/catalog_records.h"

#include <QList>
#include <QWidget>

class QGridLayout;

namespace zp {

// The information panel of the exam block: the facts in one or two columns, the description,
// the job (held posts) and the buttons of the notice and syllabus links.
class PostInfoPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 560;

    PostInfoPanel(const CatalogPostDetail &post, bool holding, QWidget *parent = nullptr);
    // Two facts per row when wide; the same facts are moved, not made again.
    void setWide(bool wide);
    [[nodiscard]] bool isWide() const { return m_wide; }

private:
    void arrange();

    QGridLayout *m_facts;
    QList<QWidget *> m_factWidgets;
    bool m_wide = false;
    bool m_arranged = false;
};

} // namespace zp
