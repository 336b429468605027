/*
 * Works out from a Dashboard what to practise next and what today's plan contains, with no widgets
 * and no state kept between calls. recommendNext finds the weakest skill that can be practised now
 * and builds the action through computerBranch, speakingAction or topUp. The caller passes that
 * action to todaysPlan, and planSummary sums up the resulting items. masteryFor and
 * overallReadiness filter and average skills on their own and have no say in the recommendation.
 */
#include "features/dashboard/readiness.h"

#include "core/categories.h"
#include "core/format.h"
#include "core/text_bounds.h"
#include "kit/theme.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

// The order decides ties: recommendNext walks this list and replaces its choice only for a
// strictly lower percentage, so word at 40 wins over excel at 40.
const QStringList &computerCategories()
{
    static const QStringList categories{QStringLiteral("word"), QStringLiteral("excel"),
                                        QStringLiteral("powerpoint"), QStringLiteral("windows")};
    return categories;
}

const QString kInterview = QStringLiteral("interview");
const QString kDiscussion = QStringLiteral("discussion");

// Every category other than discussion is treated as an interview. The action's set stays empty,
// so todaysPlan makes no practical item from it.
NextAction speakingAction(const QString &category, const QString &message, const PostPackage &post)
{
    NextAction action;
    if (category == kDiscussion) {
        action.kind = NextKind::discussion;
        action.title = QStringLiteral("Practise your group discussion");
        action.buttonLabel = QStringLiteral("Start discussion");
        action.category = kDiscussion;
    } else {
        action.kind = NextKind::interview;
        action.title = QStringLiteral("Practise your interview");
        action.buttonLabel = QStringLiteral("Start interview");
        action.category = kInterview;
    }
    action.message = message;
    action.post = post;
    return action;
}

// Used when the credits for the fitting kind of practice are gone. The category is still carried
// along, though no set is attached.
NextAction topUp(QString title, QString message, const PostPackage &post, QString category)
{
    NextAction action;
    action.kind = NextKind::topUp;
    action.title = std::move(title);
    action.message = std::move(message);
    action.buttonLabel = QStringLiteral("Top up");
    action.post = post;
    action.category = std::move(category);
    return action;
}

// Picks the set to practise for the chosen computer skill. At least one playable set must list
// computer.category, otherwise candidates is empty and constFirst() has nothing to return;
// recommendNext checks this before calling.
std::optional<NextAction> computerBranch(const Dashboard &d, const PostPackage &post,
                                         const QList<SetSummary> &playable,
                                         const MasteryItem &computer)
{
    // Checked only after the skill is chosen, so running out of practical credits leads to a
    // top-up offer instead of a set.
    if (d.practicals.remaining <= 0) {
        return topUp(QStringLiteral("Practical sets used up"),
                     QStringLiteral("All practical sets are used. Top up to add more."), post,
                     computer.category);
    }
    QList<SetSummary> candidates;
    for (const SetSummary &s : playable) {
        if (s.categories.contains(computer.category))
            candidates.append(s);
    }
    // The category was chosen because some playable set lists it.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const SetSummary &a, const SetSummary &b) {
                         // Untried sets come first, then the lower best score, then the lower
                         // position. With A (best 30, position 1), B (untried, position 3) and C
                         // (best 20, position 2) the order is B, C, A. A tried set without a score
                         // counts as 0.
                         const bool aTried = a.attempts != 0;
                         const bool bTried = b.attempts != 0;
                         if (aTried != bTried)
                             return !aTried;
                         const double aBest = a.bestScore.value_or(0.0);
                         const double bBest = b.bestScore.value_or(0.0);
                         if (aBest != bBest)
                             return aBest < bBest;
                         return a.position < b.position;
                     });
    // A reference into candidates, so the list must not change until the action has been filled.
    const SetSummary &chosen = candidates.constFirst();
    NextAction action;
    action.buttonLabel =
        (chosen.attempts != 0 ? QStringLiteral("Retake ") : QStringLiteral("Start ")) +
        chosen.title;
    // This skill is the lowest of those recommendNext weighed, and a speaking skill gets here only
    // if it is not lower, so 75 here means the weighed skills all reach 75.
    if (computer.percent >= 75) {
        action.kind = NextKind::keepSharp;
        action.title = QStringLiteral("You are in great shape");
        action.message = QStringLiteral("Every skill is at 75% or more. Retake ") + chosen.title +
                         QStringLiteral(" to stay sharp.");
    } else {
        action.kind = NextKind::practiceSet;
        action.title = QStringLiteral("Recommended next");
        action.message = QStringLiteral("Your ") + computer.label + QStringLiteral(" score is ") +
                         percentLabel(computer.percent) + QStringLiteral(". Take ") + chosen.title +
                         QStringLiteral(" to improve.");
    }
    action.set = chosen;
    action.post = post;
    action.category = computer.category;
    return action;
}

} // namespace

qint64 roundedPercent(double percent)
{
    return roundWhole(percent);
}

QString percentLabel(double percent)
{
    return QString::number(roundedPercent(percent)) + QLatin1Char('%');
}

// The lower edge belongs to the better band and the value is compared unrounded: 75 is strong,
// 74.9 is getting there, 39.9 needs practice. Without a start the percentage is ignored.
ReadinessBand readinessBand(bool started, double percent)
{
    if (!started)
        return {Palette::muted, QStringLiteral("Not started")};
    if (percent >= 75)
        return {Palette::green, QStringLiteral("Strong")};
    if (percent >= 40)
        return {Palette::amber, QStringLiteral("Getting there")};
    return {Palette::red, QStringLiteral("Needs practice")};
}

QList<MasteryItem> masteryFor(const Dashboard &dashboard, const PostPackage &post)
{
    QList<MasteryItem> kept;
    for (const MasteryItem &m : dashboard.mastery) {
        // Discussion depends on hasDiscussion alone. Other skills stay unless the post is
        // interview-only, where just the interview stays. An interview-only post with a discussion
        // thus keeps both speaking skills and drops word or excel.
        const bool keep = m.category == kDiscussion
                              ? post.hasDiscussion
                              : (!post.interviewOnly || m.category == kInterview);
        if (keep)
            kept.append(m);
    }
    return kept;
}

// A plain mean in which each skill weighs the same: 80, 50 and 20 give 50. The empty case returns
// early to avoid dividing by zero.
double overallReadiness(const QList<MasteryItem> &items)
{
    if (items.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (const MasteryItem &m : items)
        sum += m.percent;
    return sum / double(items.size());
}

std::optional<MasteryItem> weakestSkill(const QList<MasteryItem> &items)
{
    std::optional<MasteryItem> weakest;
    for (const MasteryItem &m : items) {
        // The strict comparison keeps the earlier item on a tie, so the order of the input matters
        // to callers.
        if (!weakest || m.percent < weakest->percent)
            weakest = m;
    }
    return weakest;
}

// Gives nothing without an active post, when playable sets exist but no skill can be matched, and
// when a post that is not interview-only has no playable set.
std::optional<NextAction> recommendNext(const Dashboard &d)
{
    const PostPackage *active = d.activePost();
    if (!active)
        return std::nullopt;
    const PostPackage &post = *active;

    QList<SetSummary> playable;
    // Without a subscription the list stays empty, which sends the post down the path for no
    // playable sets.
    if (post.subscribed) {
        for (const SetSummary &s : post.sets) {
            // A set whose latest attempt is still processing is left out, so it is not suggested
            // again before its result is in.
            if (!s.locked && !(s.latestAttempt && s.latestAttempt->isProcessing()))
                playable.append(s);
        }
    }

    // Speaking skills count only while their credits last. Interviews are added before
    // discussions, so weakestSkill prefers the interview when both have the same percentage.
    QList<MasteryItem> speaking;
    if (d.interviews.remaining > 0) {
        for (const MasteryItem &m : d.mastery) {
            if (m.category == kInterview)
                speaking.append(m);
        }
    }
    if (post.hasDiscussion && d.discussions.remaining > 0) {
        for (const MasteryItem &m : d.mastery) {
            if (m.category == kDiscussion)
                speaking.append(m);
        }
    }
    const std::optional<MasteryItem> skill = weakestSkill(speaking);

    if (!playable.isEmpty()) {
        std::optional<MasteryItem> computer;
        for (const QString &category : computerCategories()) {
            const auto item =
                std::find_if(d.mastery.cbegin(), d.mastery.cend(),
                             [&](const MasteryItem &m) { return m.category == category; });
            if (item == d.mastery.cend())
                continue;
            // A skill needs a mastery item and also a playable set that lists it. This is what
            // guarantees computerBranch a candidate.
            const bool covered =
                std::any_of(playable.cbegin(), playable.cend(),
                            [&](const SetSummary &s) { return s.categories.contains(category); });
            if (!covered)
                continue;
            if (!computer || item->percent < computer->percent)
                computer = *item;
        }
        // A speaking skill that ties with the computer skill loses.
        if (!skill || (computer && skill->percent >= computer->percent)) {
            // Neither kind of skill was found: the playable sets match no computer category with a
            // mastery item, and no speaking skill is available.
            if (!computer)
                return std::nullopt;
            return computerBranch(d, post, playable, *computer);
        }
        // Here the speaking skill is strictly weaker than the computer skill, or there is no
        // computer skill. Interview 39 against word 40 arrives here; 40 against 40 went to
        // computerBranch.
        const QString tail = skill->category == kDiscussion
                                 ? QStringLiteral("Practise a group discussion.")
                                 : QStringLiteral("Practise with the mock panel.");
        return speakingAction(skill->category,
                              QStringLiteral("Your ") + skill->label +
                                  QStringLiteral(" score is ") + percentLabel(skill->percent) +
                                  QStringLiteral(". ") + tail,
                              post);
    }

    // From here on no set is playable. A post with a computer test gets no suggestion, even if
    // speaking credits remain.
    if (!post.interviewOnly)
        return std::nullopt;
    if (skill && post.hasDiscussion) {
        return speakingAction(skill->category,
                              post.name +
                                  QStringLiteral(" is tested by group discussion and interview. "
                                                 "Your ") +
                                  skill->label + QStringLiteral(" score is ") +
                                  percentLabel(skill->percent) + QLatin1Char('.'),
                              post);
    }
    if (d.interviews.remaining > 0) {
        // Also for a post with a discussion: it gets here only without speaking items.
        return speakingAction(
            kInterview,
            post.name + QStringLiteral(" is tested by interview only. Practise with a mock panel."),
            post);
    }
    // Interview credits are gone at this point, and no discussion skill was found above, so the
    // message names no score.
    if (post.hasDiscussion && d.discussions.remaining > 0) {
        return speakingAction(kDiscussion,
                              post.name + QStringLiteral(" is tested by group discussion and "
                                                         "interview. Practise a group discussion."),
                              post);
    }
    // Both speaking credits are used up here, since either one left would have returned above; the
    // text can speak of both.
    if (post.hasDiscussion) {
        return topUp(QStringLiteral("Practice rounds used up"),
                     QStringLiteral("All mock interviews and group discussions are used. Top up "
                                    "to add more."),
                     post, kInterview);
    }
    return topUp(QStringLiteral("Mock interviews used up"),
                 QStringLiteral("All mock interviews are used. Top up to add more."), post,
                 kInterview);
}

QString planKindName(PlanKind kind)
{
    switch (kind) {
    case PlanKind::practical:
        return QStringLiteral("practical");
    case PlanKind::typing:
        return QStringLiteral("typing");
    case PlanKind::discussion:
        return QStringLiteral("discussion");
    case PlanKind::interview:
        return QStringLiteral("interview");
    }
    // The switch has no default, so a compiler can warn when a new kind is not handled; this line
    // covers values outside the enum.
    return {};
}

namespace {

QString practicalIcon(const QString &category)
{
    if (category == u"word")
        return QStringLiteral("description");
    if (category == u"excel")
        return QStringLiteral("table_chart");
    if (category == u"powerpoint")
        return QStringLiteral("slideshow");
    if (category == u"windows")
        return QStringLiteral("desktop_windows");
    return QStringLiteral("settings");
}

// A test without a best mark counts as 0, so untried tests tend to be picked as weakest. The check
// for 0 marks avoids a division by zero.
double typingRatio(const TypingProgress &t)
{
    if (t.maxMarks == 0)
        return 0.0;
    return t.bestMarks.value_or(0.0) / t.maxMarks;
}

} // namespace

// Builds at most four items in a fixed order: practical, typing, discussion, interview. Typing is
// the one kind that gets no minutes, which planSummary has to allow for.
QList<PlanItem> todaysPlan(const Dashboard &d, const std::optional<NextAction> &action)
{
    QList<PlanItem> plan;
    const PostPackage *post = d.activePost();
    if (!post)
        return plan;

    // Only the two kinds made from a set give a practical item; top-up and speaking actions add
    // nothing here.
    if (action && action->set &&
        (action->kind == NextKind::practiceSet || action->kind == NextKind::keepSharp)) {
        const QString category = action->category.value_or(QString());
        PlanItem item;
        item.kind = PlanKind::practical;
        item.icon = practicalIcon(category);
        const auto mastery =
            std::find_if(d.mastery.cbegin(), d.mastery.cend(),
                         [&](const MasteryItem &m) { return m.category == category; });
        item.title = mastery != d.mastery.cend() ? mastery->label : categoryShort(category);
        item.subtitle = action->set->title;
        // Seconds become whole minutes: a limit of 900 gives 15.
        item.minutes = roundWhole(double(action->set->timeLimitSeconds) / 60.0);
        item.action = action;
        plan.append(item);
    }

    if (!d.typing.isEmpty()) {
        // Compares shares of the maximum, not raw marks: 12 of 30 (0.4) is weaker than 10 of 20
        // (0.5). On a tie the earlier test stays. The pointer refers into d.typing, which is not
        // changed here.
        const TypingProgress *weakest = &d.typing.constFirst();
        for (const TypingProgress &t : d.typing) {
            if (typingRatio(t) < typingRatio(*weakest))
                weakest = &t;
        }
        PlanItem item;
        item.kind = PlanKind::typing;
        item.icon = QStringLiteral("keyboard");
        item.title = weakest->label;
        // No attempts is tested first, so a test never taken gets the invitation even if a next
        // speed is set.
        if (weakest->attempts == 0)
            item.subtitle = QStringLiteral("Take your first test");
        else if (weakest->nextWpm)
            item.subtitle = QStringLiteral("Aim for ") + formatScore(weakest->nextWpm) +
                            QStringLiteral(" words/min");
        else
            item.subtitle = QStringLiteral("Keep your speed up");
        item.typing = *weakest;
        plan.append(item);
    }

    if (d.discussions.remaining > 0 && post->hasDiscussion) {
        PlanItem item;
        item.kind = PlanKind::discussion;
        // The icon font has no "groups_2"; "groups" is its nearest glyph.
        item.icon = QStringLiteral("groups");
        item.title = QStringLiteral("Group discussion");
        item.subtitle = QStringLiteral("Speak with three other candidates");
        item.minutes = 15;
        plan.append(item);
    }

    // Depends on the credits alone, unlike the discussion, which the post must also include.
    if (d.interviews.remaining > 0) {
        PlanItem item;
        item.kind = PlanKind::interview;
        item.icon = QStringLiteral("record_voice_over");
        item.title = QStringLiteral("Mock interview");
        item.subtitle = QStringLiteral("Face a panel of three");
        item.minutes = 22;
        plan.append(item);
    }
    return plan;
}

// Items with 15, no, 15 and 22 minutes read "4 tasks · about 52 min"; a single typing item reads
// just "1 task", and an empty plan "0 tasks".
QString planSummary(const QList<PlanItem> &items)
{
    QString text = QString::number(items.size()) + QStringLiteral(" task");
    if (items.size() != 1)
        text += QLatin1Char('s');
    // Kept apart from the sum, so that known minutes adding up to 0 still show, while a plan
    // without any minutes leaves the time out.
    bool anyMinutes = false;
    qint64 sum = 0;
    for (const PlanItem &item : items) {
        if (item.minutes) {
            anyMinutes = true;
            sum += *item.minutes;
        }
    }
    if (anyMinutes)
        text += QStringLiteral(" · about ") + QString::number(sum) + QStringLiteral(" min");
    return text;
}

} // namespace zp
