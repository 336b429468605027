#pragma once

#include "data/live_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace zp {

// Which parts of the topic the group covered, and which of them the candidate spoke to.
class CoverageCard final : public QWidget {
    Q_OBJECT
public:
    CoverageCard(const QList<AspectCoverage> &coverage, const std::optional<QString> &topicTitle,
                 QWidget *parent = nullptr);

    [[nodiscard]] static QString line(const QList<AspectCoverage> &coverage,
                                      const std::optional<QString> &topicTitle);
};

} // namespace zp
