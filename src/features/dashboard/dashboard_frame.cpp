/*
 * Provides the outer pieces of the dashboard: slots that hold a replaceable card, the header, the
 * hero row and the credits card. Width drives much of the layout: the header shows its exam pill
 * and the hero row picks its direction in their resize events, while the credits card is told
 * through setCompact. HeroRow::setData is the entry point for new data there; it keeps, replaces
 * or removes child cards and then forces a new arrangement. The quota helpers turn counts into the
 * bar's share, its colour and the top-up hint.
 */
#include "features/dashboard/dashboard_frame.h"

#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bare_box.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/share_bar.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/visibility.h"
#include "data/providers.h"
#include "features/dashboard/dashboard_body.h"
#include "features/dashboard/dashboard_cards.h"
#include "state/container.h"
#include "ui/how_it_works.h"
#include "ui/page_header.h"
#include "ui/upcoming_exams.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zp {

namespace {

// A 1-wide, 40-high line between the credit tiles.
class TileDivider final : public QWidget {
public:
    explicit TileDivider(QWidget *parent) : QWidget(parent) { setFixedSize(1, 40); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Palette::border); }
};

} // namespace

// An empty slot starts out hidden, since refreshVisibility() runs here before any card is set.
CardSlot::CardSlot(const QString &name, QWidget *parent, const QMargins &margins)
    : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(name);
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(0);
    refreshVisibility();
}

// Swaps the held card. The old one is deleted later, from the event loop, so a swap set off from
// inside that card does not destroy it while its code is still running. Passing null empties the
// slot.
void CardSlot::setCard(QWidget *card)
{
    if (card == m_card)
        return;
    if (m_card) {
        // The filter comes off before hide(), otherwise the old card's own HideToParent would come
        // back here in the middle of the swap.
        m_card->removeEventFilter(this);
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = card;
    if (m_card) {
        m_layout->addWidget(m_card);
        m_card->installEventFilter(this);
    }
    refreshVisibility();
}

void CardSlot::setWanted(bool wanted)
{
    m_wanted = wanted;
    refreshVisibility();
}

// Lets a card that hides or shows itself take its slot along, so no empty space stays behind. The
// events are observed and still passed on.
bool CardSlot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        refreshVisibility();
    return QWidget::eventFilter(watched, event);
}

void CardSlot::refreshVisibility()
{
    // Asks isHidden() and not isVisible(): a child of a hidden slot is never visible, so with
    // isVisible() a slot once hidden could not come back.
    setShown(*this, m_wanted && m_card && !m_card->isHidden());
}

DashboardHeader::DashboardHeader(const PostPackage &post, QList<UpcomingExam> upcoming,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *texts = bareBox(QBoxLayout::TopToBottom, 4, this);
    auto *name = styledText(post.name, TextStyles::pageTitle(), texts);
    name->setObjectName(QStringLiteral("dashboard-post"));
    texts->layout()->addWidget(name);
    // One piece per fact, so a narrow header breaks between facts, never inside "40 days left".
    const QStringList facts = postFacts(post);
    auto *factsLine = new QWidget(texts);
    factsLine->setObjectName(QStringLiteral("dashboard-post-facts"));
    // The line is split over several labels, so the whole text is kept here as one property.
    factsLine->setProperty("text", facts.join(QStringLiteral(" · ")));
    // A space's width between the pieces.
    auto *flow = new FlowLayout(factsLine, 4, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < facts.size(); ++i) {
        // The dot stays with the fact before it, so a wrapped line never begins with one. Three
        // facts A, B and C become "A ·", "B ·" and "C".
        const QString piece =
            i + 1 < facts.size() ? facts.at(i) + QStringLiteral(" ·") : facts.at(i);
        auto *fact = styledText(piece, TextStyles::mutedBody(), factsLine);
        fact->setWordWrap(false);
        flow->addWidget(fact);
    }
    texts->layout()->addWidget(factsLine);
    row->addWidget(texts, 1);
    if (!upcoming.isEmpty()) {
        m_pill = new ExamPill(upcoming.constFirst(), this);
        m_pill->setObjectName(QStringLiteral("dashboard-exam-pill"));
        row->addWidget(m_pill, 0, Qt::AlignTop);
        // A placeholder of width 0 directly after the pill; resizeEvent finds it by that position,
        // so nothing may be inserted between the two.
        row->addSpacing(0);
        // Starts hidden because the width is not known yet; the first resize that is wide enough
        // shows it.
        m_pill->setVisible(false);
    }
    row->addWidget(new HowItWorksButton(this), 0, Qt::AlignTop);
    row->addSpacing(4);
    auto *refresh = new IconButton(QStringLiteral("refresh"), this);
    refresh->setObjectName(QStringLiteral("dashboard-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    // Invalidates the provider and leaves the widgets alone; new data arrives by the usual way.
    refresh->setOnTap([this] { zp::Container::of(this).invalidate(dashboardProvider); });
    row->addWidget(refresh, 0, Qt::AlignTop);
}

bool DashboardHeader::showsPill() const
{
    return m_pill && !m_pill->isHidden();
}

void DashboardHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_pill)
        return;
    const bool shown = event->size().width() >= kPillFrom;
    // Leaves early when nothing changes, so dragging the window does not lay the row out again at
    // each step.
    if (shown == !m_pill->isHidden())
        return;
    m_pill->setVisible(shown);
    // The gap after the pill goes with it.
    auto *row = static_cast<QHBoxLayout *>(layout());
    if (QSpacerItem *gap = row->itemAt(row->indexOf(m_pill) + 1)->spacerItem())
        gap->changeSize(shown ? 8 : 0, 0);
    // A spacer's changeSize takes effect only once its layout is invalidated.
    row->invalidate();
}

HeroRow::HeroRow(std::function<void(const NextAction &)> onRun, QWidget *parent)
    : QWidget(parent), m_onRun(std::move(onRun)),
      m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this)), m_readiness(new ReadinessCard(this))
{
    setObjectName(QStringLiteral("dashboard-hero"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_layout->addWidget(m_readiness);
}

// Removes a next-action card that no longer fits, then adds what is missing. Both optional cards
// go in at index 0, which puts them above the readiness card in a column and to its left in a row.
void HeroRow::setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing,
                      const std::optional<NextAction> &action, const QList<UpcomingExam> &upcoming)
{
    m_readiness->setData(items, typing);
    const bool wantsNext = action.has_value();
    // The card is kept while it would show the same; a tap runs the latest action.
    const auto shows = [](const NextAction &a, const NextAction &b) {
        return a.kind == b.kind && a.title == b.title && a.message == b.message &&
               a.buttonLabel == b.buttonLabel;
    };
    // The block after this one builds a new card only if m_next is null, so removal has to leave
    // it null.
    if (m_next &&
        (!wantsNext || !shows(m_next->action(), *action) || m_next->upcoming() != upcoming)) {
        removeFromLayout(m_layout, m_next);
    }
    // Stored even when the card is kept, because the card's callback reads m_action at the time of
    // the tap. If just the set changed, the same card then starts the new set.
    m_action = action;
    if (wantsNext && !m_next) {
        m_next = new NextActionCard(
            *action, upcoming,
            [this] {
                if (m_onRun && m_action)
                    m_onRun(*m_action);
            },
            this);
        m_layout->insertWidget(0, m_next, 1);
    }
    // With a next action the exams go into that card, so the separate list appears only without
    // one.
    const bool wantsUpcoming = !wantsNext && !upcoming.isEmpty();
    if (wantsUpcoming && !m_upcoming) {
        m_upcoming = new UpcomingExams(upcoming, std::nullopt, std::nullopt, this);
        m_layout->insertWidget(0, m_upcoming, 1);
    } else if (m_upcoming && wantsUpcoming) {
        if (upcoming != m_upcomingExams)
            m_upcoming->setExams(upcoming);
    } else if (m_upcoming) {
        removeFromLayout(m_layout, m_upcoming);
    }
    m_upcomingExams = upcoming;
    // The children may have changed at the same width; -1 matches no real width, so arrange()
    // cannot return early.
    m_width = -1;
    arrange(width());
}

void HeroRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Goes side by side only when the row is wide and there is a second card; the readiness card alone
// stays in a column at full width.
void HeroRow::arrange(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_wide = width >= kWideFrom;
    const bool beside = m_next || m_upcoming;
    const bool row = m_wide && beside;
    m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(row ? 16 : 12);
    if (row) {
        m_readiness->setFixedWidth(kReadinessWidth);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both have to be released when
        // going back to a column.
        m_readiness->setMinimumWidth(0);
        m_readiness->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Measures the room left for the card itself: in a row, the readiness card and the spacing of
    // 16 are taken off first. That 16 has to match the spacing set above.
    if (m_next)
        m_next->setRoomy((m_wide ? width - kReadinessWidth - 16 : width) >= kRoomyFrom);
}

// The share that is left, not the share used: 15 of 20 gives 0.75. A total of 0 gives 0.0 and
// avoids the division.
double quotaRatio(const QuotaItem &quota)
{
    return quota.total == 0 ? 0.0 : double(quota.remaining) / double(quota.total);
}

// Exactly a tenth already counts as red: 2 of 20 is red, 3 of 20 is blue. A quota with a total of
// 0 is red as well.
QColor quotaColour(const QuotaItem &quota)
{
    return quotaRatio(quota) > 0.1 ? Palette::blue : Palette::red;
}

// True once a kind has none left, so 1 remaining is not enough to set it off, whatever the bar's
// colour. Practicals are skipped for an interview-only post, which has no tile for them.
bool runningLow(const Dashboard &dashboard, const PostPackage &post)
{
    return dashboard.interviews.remaining < 1 || dashboard.discussions.remaining < 1 ||
           (!post.interviewOnly && dashboard.practicals.remaining < 1);
}

QuotaTile::QuotaTile(const QString &key, const QString &label, const QuotaItem &quota,
                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quota-") + key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *remaining = styledText(QString::number(quota.remaining), TextStyles::headline(), this);
    remaining->setObjectName(QStringLiteral("quota-remaining-") + key);
    remaining->setWordWrap(false);
    line->addWidget(remaining, 0, Qt::AlignBottom);
    auto *total = styledText(QStringLiteral("of ") + QString::number(quota.total),
                             TextStyles::smallText(), this);
    total->setObjectName(QStringLiteral("quota-total-") + key);
    total->setWordWrap(false);
    line->addWidget(total, 1, Qt::AlignBottom);
    column->addLayout(line);
    auto *name = styledText(label, TextStyles::smallText(), this);
    name->setMaxLines(2);
    column->addWidget(name);
    auto *bar = new ShareBar(quotaRatio(quota), quotaColour(quota), this, 4);
    bar->setObjectName(QStringLiteral("quota-bar-") + key);
    column->addWidget(bar);
    // Ignoring the width hint lets the equal stretch in QuotaBanner give the tiles equal widths,
    // however long their labels are.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QuotaBanner::QuotaBanner(const Dashboard &dashboard, const PostPackage &post,
                         std::function<void()> onTopUp, QWidget *parent)
    : AppCard(parent), m_tileLayout(nullptr)
{
    setObjectName(QStringLiteral("credits"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *tiles = new QWidget(content);
    m_tileLayout = new QBoxLayout(QBoxLayout::LeftToRight, tiles);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(16);
    // Puts a divider before each tile except the first, so three tiles get two dividers and two
    // tiles get one, with none at the ends.
    const auto add = [&](const char *key, const char *label, const QuotaItem &quota) {
        if (!m_tiles.isEmpty()) {
            auto *divider = new TileDivider(tiles);
            m_tileLayout->addWidget(divider, 0, Qt::AlignVCenter);
            m_dividers.append(divider);
        }
        auto *tile =
            new QuotaTile(QString::fromLatin1(key), QString::fromUtf8(label), quota, tiles);
        m_tileLayout->addWidget(tile, 1);
        m_tiles.append(tile);
    };
    if (!post.interviewOnly)
        add("practical", "Practical sets left", dashboard.practicals);
    add("discussion", "Group discussions left", dashboard.discussions);
    add("interview", "Mock interviews left", dashboard.interviews);
    column->addWidget(tiles);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(8);
    auto *low = styledText(QStringLiteral("Running low? Top up to keep practising."),
                           TextStyles::smallText(), content);
    low->setObjectName(QStringLiteral("credits-running-low"));
    low->setVisible(runningLow(dashboard, post));
    foot->addWidget(low, 1, Qt::AlignVCenter);
    // When the hint is hidden its stretch no longer counts, and this spacer keeps the button at
    // the right edge.
    foot->addStretch(0);
    auto *topUp = new AppButton(QStringLiteral("Top up"), content);
    topUp->setObjectName(QStringLiteral("top-up-credits"));
    topUp->setIconName(QStringLiteral("add"));
    topUp->setVariant(AppButtonVariant::ghost);
    topUp->setOnPressed(std::move(onTopUp));
    foot->addWidget(topUp, 0, Qt::AlignVCenter);
    column->addLayout(foot);
    setChild(content);
}

// Switches the existing tiles between a row and a stack without rebuilding them. The dividers are
// hidden, not deleted, so they can return with the row.
void QuotaBanner::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_tileLayout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stacked tiles sit 12 apart and need no lines between them.
    m_tileLayout->setSpacing(compact ? 12 : 16);
    for (QWidget *divider : m_dividers)
        divider->setVisible(!compact);
}

} // namespace zp
