/*
 * Shows the practice sets of the active post, split into attempted and not attempted tabs.
 * PackagesList owns the dashboard and one PackageCard, which it keeps as long as the post id is
 * the same. The card builds its rows when the tabs ask for them, and setRowLook decides what each
 * row shows. Taps travel back through the SetCallbacks to PackagesList, which starts the matching
 * dashboard action. A row being graded also holds a GradingStrip that follows its attempt through
 * the state container.
 */
#include "features/dashboard/package_list.h"

#include "core/async.h"
#include "core/categories.h"
#include "core/format.h"
#include "core/text_bounds.h"
#include "features/dashboard/dashboard_actions.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/attempt_tabs.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/divider.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_tile.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tap_button.h"
#include "state/container.h"
#include "ui/grading_progress.h"
#include "ui/score_color.h"
#include "ui/set_row.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Handed to startDetached with a short label by each of the three tap actions at the end.
Q_LOGGING_CATEGORY(lcPackageList, "zp.dashboard.packages")

namespace zp {

// Turns a set's state into the flags and the main button that buildRow draws. The flags inside the
// unlocked branch depend on each other in order: showBest needs grading, and showNotAttempted
// needs both of these and failed. A locked set gets none of them, though grading, failed and
// attempted are still filled in.
SetRowLook setRowLook(const SetSummary &set)
{
    SetRowLook look;
    look.grading = set.isGrading();
    look.failed = set.latestAttempt && set.latestAttempt->isFailed();
    // An attempt that exists but is not yet in the count is enough to move the set to the
    // attempted tab.
    look.attempted = set.attempts >= 1 || set.latestAttempt.has_value();
    if (!set.locked) {
        look.showBest = !look.grading && set.bestScore.has_value();
        look.showNotAttempted = !look.grading && !look.showBest && !look.failed;
        look.showViewResult = set.latestResult.has_value() && !look.grading;
        // A single attempt gets the history button only while it is being graded or has failed;
        // from two attempts on it is there in any state.
        look.showAllAttempts =
            set.attempts >= 2 || (set.attempts >= 1 && (look.grading || look.failed));
    }
    // The order sets the priority: a locked set stays locked even while an attempt is graded, and
    // grading comes before retake.
    if (set.locked)
        look.main = SetRowLook::Main::locked;
    else if (look.grading)
        look.main = SetRowLook::Main::viewProgress;
    else if (set.attempts != 0 || set.latestResult)
        look.main = SetRowLook::Main::retake;
    else
        look.main = SetRowLook::Main::start;
    return look;
}

// Joins task count, time limit and short category names; one task reads "1 task", two read "2
// tasks".
QString setDetailLine(const SetSummary &set)
{
    QStringList names;
    for (const QString &c : set.categories)
        names.append(categoryShort(c));
    return QString::number(set.taskCount) + QStringLiteral(" task") +
           (set.taskCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" · ") +
           formatMmSs(set.timeLimitSeconds) + QStringLiteral(" · ") +
           names.join(QStringLiteral(", "));
}

// The share of the maximum reached, for the bar and its colour: 30 of 40 gives 0.75. A missing
// score or a maximum of zero gives 0, which also avoids the division, and the clamp holds scores
// outside the range to 0 or 1.
double bestFraction(const SetSummary &set)
{
    if (set.maxScore == 0 || !set.bestScore)
        return 0.0;
    return std::clamp(*set.bestScore / double(set.maxScore), 0.0, 1.0);
}

QString bestScoreText(const SetSummary &set)
{
    return QStringLiteral("Best ") + formatScore(set.bestScore) + QStringLiteral(" / ") +
           QString::number(set.maxScore) + QStringLiteral(" · ") + QString::number(set.attempts) +
           QStringLiteral(" attempt") + (set.attempts == 1 ? QString() : QStringLiteral("s"));
}

// Falls back to the general wording when there is no entry or its attempt is no longer processing.
// Otherwise the time since the entry was seen goes into the grading view, whose headline and
// rounded percentage form the text, as in "headline · 42%".
QString gradingStripText(const TrackedAttempt *entry, const QDateTime &now)
{
    if (!entry || !isProcessing(entry->attempt))
        return QStringLiteral("Grading in progress…");
    // A clock reading earlier than seenAt counts as no time passed instead of a negative span.
    const auto since = std::max<qint64>(0, entry->seenAt.msecsTo(now));
    const GradingView view = buildGradingView(entry->attempt, std::chrono::milliseconds(since));
    return view.headline + QStringLiteral(" · ") + QString::number(roundWhole(view.percent)) +
           QLatin1Char('%');
}

GradingStrip::GradingStrip(qint64 attemptId, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new BusySpinner(14, this));
    // The label has to exist before the watch below, because showEntry writes into it.
    m_label = styledText(QStringLiteral("Grading in progress…"),
                         TextStyles::smallText().withColour(Palette::blue), this);
    m_label->setObjectName(QStringLiteral("grading-strip-text"));
    row->addWidget(m_label, 1);
    zp::Container::of(parent ? parent : this)
        .watch(trackedAttempt(attemptId), this,
               [this](const TrackedAttempts::Entry &entry) { showEntry(entry); });
}

QString GradingStrip::text() const
{
    return m_label->text();
}

// Reads the clock at each entry, so the elapsed time is measured from the moment of this update.
void GradingStrip::showEntry(const TrackedAttempts::Entry &entry)
{
    zp::Container &c = zp::Container::of(this);
    const TrackerClock now = c.read(attemptTrackerClockProvider);
    m_label->setText(gradingStripText(entry.get(), now()));
}

namespace {

AppButton *ghost(const QString &label, const QString &icon, const QString &key, QWidget *parent)
{
    auto *b = new AppButton(label, parent);
    b->setVariant(AppButtonVariant::ghost);
    b->setIconName(icon);
    b->setObjectName(key);
    return b;
}

// Builds object names that are distinct per set: "main" with id 7 gives "set-main-7".
QString keyOf(const char *what, const SetSummary &set)
{
    return QStringLiteral("set-") + QString::fromUtf8(what) + QLatin1Char('-') +
           QString::number(set.id);
}

} // namespace

PackageCard::PackageCard(PostPackage post, QString emptyText, SetCallbacks callbacks,
                         QWidget *parent)
    : QWidget(parent), m_post(std::move(post)), m_emptyText(std::move(emptyText)),
      m_callbacks(std::move(callbacks))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void PackageCard::setPost(PostPackage post)
{
    // Replaced before the rebuild, since both the counts and the rows are read from m_post.
    m_post = std::move(post);
    rebuild();
}

// Switches between two states: a card with the empty text, or the tabs. Going into one removes the
// other, and a part that already exists is reused, so a refresh of the same post keeps the tabs
// widget and passes it new counts.
void PackageCard::rebuild()
{
    int notAttempted = 0;
    int attempted = 0;
    // Uses the same attempted flag as buildRows, so the counts on the tabs match the rows under
    // them.
    for (const SetSummary &s : m_post.sets)
        (setRowLook(s).attempted ? attempted : notAttempted) += 1;

    if (m_post.sets.isEmpty()) {
        removeFromLayout(m_column, m_tabs);
        if (!m_empty) {
            auto *text = styledText(m_emptyText, TextStyles::mutedBody());
            text->setWordWrap(true);
            auto *card = new AppCard(text, this);
            card->setObjectName(QStringLiteral("package-empty"));
            m_empty = card;
            m_column->addWidget(m_empty);
        }
        return;
    }
    removeFromLayout(m_column, m_empty);
    if (m_tabs) {
        m_tabs->setCounts(notAttempted, attempted);
        return;
    }
    m_tabs = new AttemptTabs(
        notAttempted, attempted,
        [this](AttemptTabs &, AttemptView view) {
            return buildRows(view == AttemptView::attempted);
        },
        this);
    m_tabs->setObjectName(QStringLiteral("practical-attempt-tabs"));
    m_column->addWidget(m_tabs);
}

QWidget *PackageCard::buildRows(bool attempted)
{
    // Parented here until the tabs take it, so its rows find the state container.
    auto *card = new AppCard(this);
    card->setPadding(QMargins(0, 0, 0, 0));
    auto *list = new QWidget(card);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const SetSummary &s : m_post.sets) {
        if (setRowLook(s).attempted != attempted)
            continue;
        // A divider goes before each row but the first one shown; the flag is needed because sets
        // of the other tab are skipped, so the position in the list would not tell.
        if (!first) {
            column->addWidget(new Divider(list));
        }
        first = false;
        column->addWidget(buildRow(s, list));
    }
    card->setChild(list);
    return card;
}

// Builds one row from top to bottom: title, detail line, one status part, the extra buttons, then
// the main button. The object names come from keyOf, so each part can be found by set id.
QWidget *PackageCard::buildRow(const SetSummary &set, QWidget *parent)
{
    static const SetRowStyle style{QMargins(16, 14, 16, 14), 14, 4, QStringLiteral("lock")};
    const SetRowLook look = setRowLook(set);
    const QColor tint = set.attempts < 1 ? Palette::blue : Palette::green;
    auto *row = new SetRow(
        style, set.locked ? QStringLiteral("lock") : QStringLiteral("assignment"), tint, parent);
    row->setObjectName(keyOf("row", set));
    row->tile()->setObjectName(keyOf("tile", set));
    row->tile()->setProperty("tint", tint);

    QVBoxLayout *column = row->texts();
    auto *title = styledText(set.title, TextStyles::label(), row);
    title->setObjectName(keyOf("title", set));
    column->addWidget(title);
    auto *detail = styledText(setDetailLine(set), TextStyles::smallText(), row);
    detail->setObjectName(keyOf("detail", set));
    column->addWidget(detail);

    // The tap handlers capture this copy by value, because the set passed in belongs to m_post,
    // which setPost may replace while the row still exists.
    const SetSummary copy = set;
    if (!set.locked) {
        // Strip, best score and "Not attempted yet" exclude each other; the failure note further
        // down is separate and can stand below a best score.
        if (look.grading && set.latestAttempt) {
            auto *strip = new GradingStrip(set.latestAttempt->id, row);
            strip->setObjectName(keyOf("grading", set));
            column->addWidget(strip);
        } else if (look.showBest) {
            auto *best = new QWidget(row);
            best->setObjectName(keyOf("best", set));
            auto *bh = new QHBoxLayout(best);
            bh->setContentsMargins(0, 0, 0, 0);
            bh->setSpacing(8);
            const double fraction = bestFraction(set);
            // One fraction drives the bar's length, its colour and the colour of the text beside
            // it.
            const QColor colour = scoreColor(fraction);
            auto *bar = new ShareBar(fraction, colour, best, 4);
            bar->setFixedWidth(96);
            bar->setObjectName(keyOf("best-bar", set));
            bh->addWidget(bar, 0, Qt::AlignVCenter);
            auto *text =
                styledText(bestScoreText(set), TextStyles::smallText().withColour(colour), best);
            text->setObjectName(keyOf("best-text", set));
            bh->addWidget(text, 1);
            column->addWidget(best);
        } else if (look.showNotAttempted) {
            auto *none =
                styledText(QStringLiteral("Not attempted yet"), TextStyles::smallText(), row);
            none->setObjectName(keyOf("not-attempted", set));
            column->addWidget(none);
        }
        if (look.failed && set.latestAttempt) {
            auto *note = new AppButton(
                QStringLiteral("Grading failed. Open it to retry; no credit is used."), row);
            note->setVariant(AppButtonVariant::ghost);
            note->setDanger(true);
            note->setObjectName(keyOf("failed", set));
            const qint64 id = set.latestAttempt->id;
            note->setOnPressed([this, copy, id] { m_callbacks.onViewAttempt(copy, id); });
            column->addWidget(note, 0, Qt::AlignLeft);
        }
        if (look.showViewResult || look.showAllAttempts) {
            auto *buttons = new QWidget(row);
            auto *flow = new FlowLayout(buttons, 8, 4);
            if (look.showViewResult) {
                auto *b = ghost(QStringLiteral("View result"), QStringLiteral("fact_check"),
                                keyOf("view-result", set), buttons);
                // showViewResult is set only when latestResult has a value, which this dereference
                // depends on.
                const qint64 id = set.latestResult->id;
                b->setOnPressed([this, copy, id] { m_callbacks.onViewAttempt(copy, id); });
                flow->addWidget(b);
            }
            if (look.showAllAttempts) {
                auto *b = ghost(QStringLiteral("All attempts"), QStringLiteral("history"),
                                keyOf("all-attempts", set), buttons);
                b->setOnPressed([this, copy] { m_callbacks.onHistory(copy); });
                flow->addWidget(b);
            }
            column->addWidget(buttons);
        }
    }
    const QString mainKey = keyOf("main", set);
    switch (look.main) {
    case SetRowLook::Main::locked:
        // A locked set still reports the tap through onOpen, the same callback as start and
        // retake; only the button differs.
        row->addLocked(mainKey, [this, copy] { m_callbacks.onOpen(copy); });
        break;
    case SetRowLook::Main::viewProgress: {
        const qint64 id = set.latestAttempt->id;
        AppButton *progress =
            row->addButton(QStringLiteral("View progress"), mainKey,
                           [this, copy, id] { m_callbacks.onViewAttempt(copy, id); });
        progress->setIconName(QStringLiteral("hourglass_top"));
        progress->setVariant(AppButtonVariant::outline);
        break;
    }
    case SetRowLook::Main::retake:
        row->addRetake(mainKey, [this, copy] { m_callbacks.onOpen(copy); });
        break;
    case SetRowLook::Main::start:
        row->addStart(mainKey, [this, copy] { m_callbacks.onOpen(copy); });
        break;
    }
    return row;
}

PackagesList::PackagesList(Dashboard dashboard, QString emptyText, QWidget *parent)
    : QWidget(parent), m_emptyText(std::move(emptyText))
{
    setObjectName(QStringLiteral("packages-list"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    setDashboard(std::move(dashboard));
}

// Drops the card when the post is gone or has another id, updates it when the id is the same, and
// creates it otherwise. Without an active post the list stays empty, and emptyText appears only
// for a post that has no sets.
void PackagesList::setDashboard(Dashboard dashboard)
{
    m_dashboard = std::move(dashboard);
    // Asked of the stored dashboard, as the parameter has been moved from by now.
    const PostPackage *post = m_dashboard.activePost();
    if (m_card && (!post || m_card->postId() != post->id))
        removeFromLayout(m_column, m_card);
    if (!post)
        return;
    if (m_card) {
        m_card->setPost(*post);
        return;
    }
    // The actions are made at the tap, from the dashboard shown then.
    SetCallbacks callbacks;
    callbacks.onOpen = [this](const SetSummary &set) {
        const DashboardActions actions(this, m_dashboard);
        // The active post is looked up again at the tap; if there is none by then, nothing is
        // opened.
        if (const PostPackage *active = m_dashboard.activePost())
            startDetached(actions.openSet(*active, set), lcPackageList(), "Opening the set");
    };
    callbacks.onViewAttempt = [this](const SetSummary &set, qint64 attemptId) {
        startDetached(DashboardActions(this, m_dashboard).viewAttempt(set, attemptId),
                      lcPackageList(), "Opening the attempt");
    };
    callbacks.onHistory = [this](const SetSummary &set) {
        startDetached(DashboardActions(this, m_dashboard).history(set), lcPackageList(),
                      "Opening the attempts");
    };
    m_card = new PackageCard(*post, m_emptyText, std::move(callbacks), this);
    m_column->addWidget(m_card);
}

} // namespace zp
