#pragma once

// The frame of the dashboard content: the header, the hero row and the credits banner, and the
// slots that hold one card each.

#include "core/widgets/app_card.h"
#include "data/practical_records.h"
#include "features/dashboard/readiness.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace zp {

class ExamPill;
class NextActionCard;
class ReadinessCard;
class UpcomingExams;

// Holds one card in its place in the page and takes no space (nor the gap of its layout) while
// the card is missing or hidden. A new card replaces the old one.
class CardSlot final : public QWidget {
    Q_OBJECT
public:
    explicit CardSlot(const QString &name, QWidget *parent = nullptr, const QMargins &margins = {});

    void setCard(QWidget *card);
    [[nodiscard]] QWidget *card() const { return m_card; }
    // False keeps the slot empty-looking whatever its card does.
    void setWanted(bool wanted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshVisibility();

    QVBoxLayout *m_layout;
    QWidget *m_card = nullptr;
    bool m_wanted = true;
};

// The post's name over its facts, and on the right the first exam's pill (from 900 wide), "How
// it works" and Refresh.
class DashboardHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPillFrom = 900;

    DashboardHeader(const PostPackage &post, QList<UpcomingExam> upcoming,
                    QWidget *parent = nullptr);
    [[nodiscard]] bool showsPill() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ExamPill *m_pill = nullptr;
};

// The readiness card beside the next-action card, or the upcoming exams when there is no
// action, or alone. Its width is V: wide from 940, where the readiness card is 340 wide at the
// end; the next-action card is roomy when its own width reaches 560.
class HeroRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 940;
    static constexpr int kReadinessWidth = 340;
    static constexpr int kRoomyFrom = 560;

    explicit HeroRow(std::function<void(const NextAction &)> onRun, QWidget *parent = nullptr);

    // Each part is kept when its own inputs did not change.
    void setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing,
                 const std::optional<NextAction> &action, const QList<UpcomingExam> &upcoming);

    [[nodiscard]] bool isWide() const { return m_wide; }
    [[nodiscard]] ReadinessCard *readiness() const { return m_readiness; }
    [[nodiscard]] NextActionCard *nextAction() const { return m_next; }
    [[nodiscard]] UpcomingExams *upcomingExams() const { return m_upcoming; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    std::function<void(const NextAction &)> m_onRun;
    std::optional<NextAction> m_action;
    QBoxLayout *m_layout;
    ReadinessCard *m_readiness;
    NextActionCard *m_next = nullptr;
    UpcomingExams *m_upcoming = nullptr;
    QList<UpcomingExam> m_upcomingExams;
    bool m_wide = false;
    int m_width = -1;
};

// remaining ÷ total, 0 for a total of 0.
[[nodiscard]] double quotaRatio(const QuotaItem &quota);
// Blue above 0.1, red at 0.1 or below.
[[nodiscard]] QColor quotaColour(const QuotaItem &quota);
// No interviews, or no discussions, or (beside a computer test) no practical sets left.
[[nodiscard]] bool runningLow(const Dashboard &dashboard, const PostPackage &post);

// The large remaining count "of <total>", the label and a bar of what is left.
class QuotaTile final : public QWidget {
    Q_OBJECT
public:
    QuotaTile(const QString &key, const QString &label, const QuotaItem &quota,
              QWidget *parent = nullptr);
};

// The credits left, one tile per kind, with the running-low line and "Top up". Compact (below
// 440 of content width): the tiles stacked.
class QuotaBanner final : public AppCard {
    Q_OBJECT
public:
    QuotaBanner(const Dashboard &dashboard, const PostPackage &post, std::function<void()> onTopUp,
                QWidget *parent = nullptr);

    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    [[nodiscard]] int tileCount() const { return int(m_tiles.size()); }

private:
    QBoxLayout *m_tileLayout;
    QList<QWidget *> m_tiles;
    QList<QWidget *> m_dividers;
    bool m_compact = false;
};

} // namespace zp
