#pragma once

#include "data/practical_records.h"
#include "kit/widgets/app_card.h"

#include <QList>
#include <QString>

namespace zp {

class AreaPill;
class PlainLabel;
class ReadinessRing;
class TagBadge;

// The areas the readiness card shows, each only when its source exists.
struct AreaFigure {
    QString key;
    double percent = 0;
    bool started = false;

    friend bool operator==(const AreaFigure &, const AreaFigure &) = default;
};
[[nodiscard]] QList<AreaFigure> areaFigures(const QList<MasteryItem> &items,
                                            const QList<TypingProgress> &typing);

// The overall readiness ring with its band, the weakest skill, and the area pills when there are
// two or more. Updated in place, so that the ring moves from the old value to the new.
class ReadinessCard final : public AppCard {
    Q_OBJECT
public:
    explicit ReadinessCard(QWidget *parent = nullptr);

    void setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing);
    [[nodiscard]] ReadinessRing *ring() const { return m_ring; }

private:
    ReadinessRing *m_ring;
    TagBadge *m_status;
    PlainLabel *m_weakest;
    QWidget *m_pillRow;
    QList<AreaPill *> m_pills; // computer, discussion, interview, typing
};

} // namespace zp
