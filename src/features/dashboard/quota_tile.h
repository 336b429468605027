#pragma once

#include "data/practical_records.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace zp {

// remaining ÷ total, 0 for a total of 0.
[[nodiscard]] double quotaRatio(const QuotaItem &quota);
// Blue above 0.1, red at 0.1 or below.
[[nodiscard]] QColor quotaColour(const QuotaItem &quota);

// The large remaining count "of <total>", the label and a bar of what is left.
class QuotaTile final : public QWidget {
    Q_OBJECT
public:
    QuotaTile(const QString &key, const QString &label, const QuotaItem &quota,
              QWidget *parent = nullptr);
};

} // namespace zp
