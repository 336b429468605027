#pragma once

#include "data/practical_records.h"
#include "kit/widgets/app_card.h"

#include <QColor>
#include <QList>
#include <QString>

namespace zp {

// What one language's row shows, worked out from the dashboard's figures alone.
struct TypingRowLook {
    double share = 0; // best marks of the full marks, 0..1
    bool tried = false;
    QColor colour;
    QString marks;
    QString detail;

    friend bool operator==(const TypingRowLook &, const TypingRowLook &) = default;
};

[[nodiscard]] TypingRowLook typingRowLook(const TypingProgress &progress);

// The dashboard's typing summary: one row per language, each opening that language's tab.
class TypingProgressCard final : public AppCard {
    Q_OBJECT
public:
    explicit TypingProgressCard(QList<TypingProgress> progress, QWidget *parent = nullptr);
    [[nodiscard]] const QList<TypingProgress> &progress() const { return m_progress; }
    // New figures: the rows are built again only when one of them reads differently.
    void setProgress(QList<TypingProgress> progress);

private:
    struct Shown {
        TypingLanguage language;
        QString label;
        TypingRowLook look;

        friend bool operator==(const Shown &, const Shown &) = default;
    };

    void open(TypingLanguage language);

    QList<TypingProgress> m_progress;
    QList<Shown> m_shown;
    QWidget *m_rows = nullptr;
    bool m_built = false;
};

} // namespace zp
