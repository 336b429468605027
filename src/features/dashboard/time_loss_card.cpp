/*
 * Shows where the tasks of one attempt ran over their expected time. The constructor watches the
 * attempt, and showAttempt throws away the old card and builds a new one for whatever arrives, or
 * leaves the widget empty. While the attempt is still being processed, awaitMarks also follows the
 * tracker and invalidates the attempt's provider once processing ends, which brings the flow back
 * to showAttempt.
 */
#include "features/dashboard/time_loss_card.h"

#include "core/format.h"
#include "data/attempt_tracker.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"
#include "ui/task_time_chip.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zp {

// A task is late when it took more than 110 percent of its expected time: with 100 seconds
// expected, 110 is still on time and 111 is late.
TimeLoss timeLossOf(const PracticalAttempt &attempt)
{
    TimeLoss loss;
    for (const SubtaskResult &t : attempt.analytics) {
        // Tests whether the times are present, not whether they are zero. A task with an expected
        // time of 0 therefore counts as timed but can't be late.
        if (!t.durationSeconds || !t.expectedSeconds)
            continue;
        loss.anyTimed = true;
        if (*t.expectedSeconds > 0 && double(*t.durationSeconds) > 1.1 * double(*t.expectedSeconds))
            loss.late.append(t);
    }
    std::stable_sort(loss.late.begin(), loss.late.end(),
                     [](const SubtaskResult &a, const SubtaskResult &b) {
                         // Ranks by seconds lost, not by ratio: 300 against 200 expected (100
                         // over) comes before 90 against 30 (60 over). Both values can be
                         // dereferenced because the loop above kept only tasks that have them.
                         return *a.durationSeconds - *a.expectedSeconds >
                                *b.durationSeconds - *b.expectedSeconds;
                     });
    if (loss.late.size() > 3)
        loss.late.resize(3);
    return loss;
}

TimeLossCard::TimeLossCard(RecentActivity activity, std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent), m_activity(std::move(activity)), m_onOpen(std::move(onOpen))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Without an attempt nothing is watched and the widget stays empty. The code below that
    // dereferences attemptId depends on this return.
    if (!m_activity.attemptId)
        return;
    zp::Container::of(parent ? parent : this)
        .watch(attemptProvider(*m_activity.attemptId), this,
               [this](const zp::AsyncValue<PracticalAttempt> &a) { showAttempt(a); });
}

// Precondition: attemptId is set, which holds because the call comes from the attempt's own watch.
// Each call arms m_awaitingMarks again, but the tracker is watched just once however often the
// attempt arrives unfinished.
void TimeLossCard::awaitMarks()
{
    m_awaitingMarks = true;
    if (std::exchange(m_followsTracker, true))
        return;
    zp::Container::of(this).watch(
        trackedAttempt(*m_activity.attemptId), this, [this](const TrackedAttempts::Entry &entry) {
            // The order of the tests matters: the flag is cleared only by an entry that exists and
            // has finished processing. Further notifications then find it false, so one wait leads
            // to one invalidation.
            if (!entry || isProcessing(entry->attempt) || !std::exchange(m_awaitingMarks, false))
                return;
            // Queued: this may run inside the attempt's own notification.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // With this as the context object, Qt drops the queued call if the card is
                    // destroyed first.
                    zp::Container::of(this).invalidate(attemptProvider(*m_activity.attemptId));
                },
                Qt::QueuedConnection);
        });
}

void TimeLossCard::showAttempt(const zp::AsyncValue<PracticalAttempt> &attempt)
{
    // The old card goes before any of the returns below, so a failed or untimed attempt can't
    // leave stale figures on screen. The margin is reset too, or an empty widget would still take
    // up 16 pixels.
    removeFromLayout(m_column, m_card);
    m_column->setContentsMargins(0, 0, 0, 0);
    if (!attempt.hasValue() || attempt.hasError())
        return;
    // Does not return: an attempt still in processing shows its card already if it has timed
    // tasks.
    if (isProcessing(attempt.value()))
        awaitMarks();
    const TimeLoss loss = timeLossOf(attempt.value());
    if (!loss.anyTimed)
        return;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = styledText(QStringLiteral("Where you lose time"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("time-loss-title"));
    column->addWidget(title);
    auto *from = styledText(QStringLiteral("From ") + m_activity.title + QStringLiteral(", ") +
                                timeAgo(m_activity.at),
                            TextStyles::smallText().withColour(Palette::muted), content);
    from->setObjectName(QStringLiteral("time-loss-from"));
    column->addWidget(from);

    // At least one task was timed here, and none passed the 110 percent limit.
    if (loss.late.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new IconGlyph(QStringLiteral("check_circle"), Palette::green, 18, content));
        auto *ok = styledText(QStringLiteral("Every task was finished within its target time."),
                              TextStyles::body(), content);
        ok->setObjectName(QStringLiteral("time-loss-on-time"));
        row->addWidget(ok, 1);
        column->addLayout(row);
    } else {
        for (int i = 0; i < loss.late.size(); ++i) {
            const SubtaskResult &t = loss.late.at(i);
            auto *row = new QWidget(content);
            row->setObjectName(QStringLiteral("time-loss-task-") + QString::number(i));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(10);
            auto *name = styledText(t.title, TextStyles::body(), row);
            name->setWordWrap(false);
            name->setObjectName(QStringLiteral("time-loss-task-title"));
            h->addWidget(name, 1);
            // The duration is set for everything in loss.late, as timeLossOf skips tasks without
            // one.
            h->addWidget(new TaskTimeChip(*t.durationSeconds, t.expectedSeconds, row));
            column->addWidget(row);
        }
        auto *hint = styledText(QStringLiteral("Practise these tasks again to get faster. Open "
                                               "the result for the full breakdown."),
                                TextStyles::smallText().withColour(Palette::muted), content);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }

    auto *card = new AppCard(content, this);
    card->setObjectName(QStringLiteral("time-loss"));
    card->setOnTap([this] {
        if (m_onOpen)
            m_onOpen();
    });
    // Remembered so that the next showAttempt can remove it.
    m_card = card;
    m_column->setContentsMargins(0, 16, 0, 0);
    m_column->addWidget(card);
}

} // namespace zp
