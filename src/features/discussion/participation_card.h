#pragma once

#include "data/live_records.h"

#include <QString>
#include <QWidget>

namespace zp {

// The candidate's part in the group: how often they spoke and, when known, their share of the
// talk against the fair share of one in four.
class ParticipationCard final : public QWidget {
    Q_OBJECT
public:
    explicit ParticipationCard(const Participation &participation, QWidget *parent = nullptr);

    // "You spoke 3 times, asking for the floor 1 time and gave a closing remark. ..."
    [[nodiscard]] static QString sentence(const Participation &participation);
};

} // namespace zp
