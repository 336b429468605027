#pragma once

#include "data/practical_records.h"
#include "kit/widgets/app_card.h"

#include <QList>
#include <QStringList>

namespace zp {

// "Your exam journey": the stages still ahead for the active post on one track, each with how
// far away it is and the nearest one highlighted. Takes no space without an active post.
class ExamJourney final : public AppCard {
    Q_OBJECT
public:
    explicit ExamJourney(const Dashboard &dashboard, QWidget *parent = nullptr);
    ~ExamJourney() override;
    // A new dashboard: the track is built again only when a stop reads differently.
    void setDashboard(const Dashboard &dashboard);
    // The ids of the stops in order ("computer", "discussion", "interview", "final").
    [[nodiscard]] const QStringList &stopIds() const { return m_stopIds; }
    // The id of the highlighted stop; empty when no exam date is known.
    [[nodiscard]] const QString &nextStop() const { return m_next; }

    // One stage as drawn; its fields live with the drawing.
    struct Stop;

private:
    QList<Stop> m_stops;
    QWidget *m_track = nullptr;
    QStringList m_stopIds;
    QString m_next;
    bool m_built = false;
};

} // namespace zp
