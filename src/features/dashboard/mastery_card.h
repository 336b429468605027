#pragma once

#include "data/practical_records.h"
#include "kit/widgets/app_card.h"

#include <QList>

namespace zp {

// "Syllabus mastery": one row per item in the given order, then the legend of the bands.
class MasteryCard final : public AppCard {
    Q_OBJECT
public:
    explicit MasteryCard(QList<MasteryItem> items, QWidget *parent = nullptr);
    [[nodiscard]] const QList<MasteryItem> &items() const { return m_items; }

private:
    QList<MasteryItem> m_items;
};

} // namespace zp
