#pragma once

#include "data/live_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace zp {

// The contributions one by one; each opens on what was said and what a strong one would cover.
class ContributionList final : public QWidget {
    Q_OBJECT
public:
    explicit ContributionList(const QList<ContributionReview> &contributions,
                              QWidget *parent = nullptr);

    // "Knowledge k  ·  Relevance r  ·  Clarity c  ·  Expression e".
    [[nodiscard]] static QString marksLine(const ContributionReview &review);
    // The flag words that hold, in their order.
    [[nodiscard]] static QStringList flags(const ContributionReview &review);
};

} // namespace zp
