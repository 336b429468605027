/*
 * Builds the cards for the dashboard's mastery, recent-activity and about-post sections out of
 * plain records. The mastery and about cards are laid out once in their constructors, while the
 * recent card keeps its inputs and runs again whenever the discussion history or the dashboard's
 * entries change. There the data goes from the watched history through markedDiscussions and
 * recentItems to a list of items, which is compared with the one on show before rows are rebuilt.
 * Taps travel back from a row to the callbacks given to the card. Object names carry the category
 * or position, so single widgets can be found.
 */
#include "features/dashboard/dashboard_column_cards.h"

#include "core/format.h"
#include "core/theme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/share_bar.h"
#include "core/widgets/styled_text.h"
#include "data/list_providers.h"
#include "features/dashboard/marked_discussions.h"
#include "features/dashboard/readiness.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zp {

namespace {

// Paints one filled circle. The fixed 8 by 8 size makes rect() a square, so the ellipse drawn into
// it comes out round.
class Dot final : public QWidget {
public:
    Dot(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // QPainter starts with a thin black pen, which would outline the dot if it were left on.
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

} // namespace

// The colour goes to the painted Dot and is also kept in m_colour, so colour() answers without
// asking the child.
LegendDot::LegendDot(const QColor &colour, const QString &text, QWidget *parent)
    : QWidget(parent), m_colour(colour)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Dot(colour, this), 0, Qt::AlignVCenter);
    auto *label = styledText(text, TextStyles::smallText(), this);
    label->setWordWrap(false);
    row->addWidget(label, 0, Qt::AlignVCenter);
}

// Band text, percentage and bar all take their colour from the one ReadinessBand worked out first,
// so they cannot disagree within a row.
MasteryRow::MasteryRow(const MasteryItem &item, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mastery-row-") + item.category);
    // Passing whether there were attempts lets a skill that was never tried be told apart from one
    // tried and scored at 0 percent.
    const ReadinessBand band = readinessBand(item.attempts > 0, item.percent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    auto *label = styledText(item.label, TextStyles::body(), this);
    label->setWordWrap(false);
    // Stretch 1 gives the label the spare width, which pushes the status and the percentage to the
    // right edge.
    line->addWidget(label, 1, Qt::AlignVCenter);
    auto *status = styledText(band.label, TextStyles::smallText().withColour(band.colour), this);
    status->setObjectName(QStringLiteral("mastery-status-") + item.category);
    status->setWordWrap(false);
    line->addWidget(status, 0, Qt::AlignVCenter);
    line->addSpacing(10);
    auto *percent =
        styledText(percentLabel(item.percent), TextStyles::label().withColour(band.colour), this);
    percent->setObjectName(QStringLiteral("mastery-percent-") + item.category);
    percent->setWordWrap(false);
    line->addWidget(percent, 0, Qt::AlignVCenter);
    column->addLayout(line);
    // ShareBar takes a fraction, so 62 percent becomes 0.62. NaN or infinity becomes 0.0, an empty
    // bar, instead of reaching the widget.
    const double share = std::isfinite(item.percent) ? item.percent / 100.0 : 0.0;
    auto *bar = new ShareBar(share, band.colour, this, 6);
    bar->setObjectName(QStringLiteral("mastery-") + item.category);
    column->addWidget(bar);
}

// The list is moved into m_items before the body runs, so the loop has to read m_items; the items
// parameter has been moved from by then.
MasteryCard::MasteryCard(QList<MasteryItem> items, QWidget *parent)
    : AppCard(parent), m_items(std::move(items))
{
    setObjectName(QStringLiteral("mastery"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = styledText(QStringLiteral("Syllabus mastery"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("mastery-title"));
    column->addWidget(title);
    column->addSpacing(12);
    for (const MasteryItem &item : m_items)
        column->addWidget(new MasteryRow(item, content));
    auto *legend = new QWidget(content);
    legend->setObjectName(QStringLiteral("mastery-legend"));
    auto *flow = new FlowLayout(legend, 16, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    // These limits are fixed texts, while the row colours come from readinessBand. If the limits
    // there change, the legend has to be changed with them.
    flow->addWidget(new LegendDot(Palette::red, QStringLiteral("under 40%"), legend));
    flow->addWidget(new LegendDot(Palette::amber, QStringLiteral("40 – 74%"), legend));
    flow->addWidget(new LegendDot(Palette::green, QStringLiteral("75% and up"), legend));
    column->addWidget(legend);
    setChild(content);
}

// Turns both sources into the same item type first and sorts afterwards, so neither source takes
// precedence except at equal times. An item gets either an activity or a discussionId, never both,
// and RecentCard::refresh picks the tap action by which one is set.
QList<RecentItem> recentItems(const QList<RecentActivity> &recent,
                              const QList<DiscussionRecord> &marked, qsizetype limit)
{
    QList<RecentItem> items;
    for (const RecentActivity &entry : recent) {
        RecentItem item;
        // Any kind other than "interview" falls through to the computer icon, so a new kind needs
        // its own case here to look different.
        item.icon = entry.kind == u"interview" ? QStringLiteral("record_voice_over")
                                               : QStringLiteral("computer");
        item.title = entry.title;
        item.at = entry.at;
        item.score = entry.score;
        item.activity = entry;
        // An entry without an attempt has nothing to open; it is still listed, but its row takes
        // no taps.
        item.tappable = entry.attemptId.has_value();
        items.append(item);
    }
    for (const DiscussionRecord &record : marked) {
        RecentItem item;
        item.icon = QStringLiteral("groups");
        item.title = record.topicTitle.value_or(QStringLiteral("Group discussion"));
        // A discussion with no end time is placed, and shown, by its start time.
        item.at = record.endedAt.value_or(record.startedAt);
        item.score = record.overallScore;
        item.discussionId = record.id;
        item.tappable = true;
        items.append(item);
    }
    // The comparison has to stay strict: with >= two equal times would each come before the other,
    // which std::stable_sort does not allow.
    std::stable_sort(items.begin(), items.end(),
                     [](const RecentItem &a, const RecentItem &b) { return a.at > b.at; });
    // Cutting after the sort keeps the newest of both sources together: 5 entries and 4
    // discussions make 9, and with a limit of 6 the 3 oldest go. The size check matters because
    // resize would pad a shorter list with blank items.
    if (items.size() > limit)
        items.resize(limit);
    return items;
}

RecentRow::RecentRow(const RecentItem &item, std::function<void()> onTap, QWidget *parent)
    : TapButton(parent)
{
    // An item that is not tappable gets an empty function whatever the caller passed. This comes
    // before the isTappable() test further down, which decides on the chevron.
    setOnTap(item.tappable ? std::move(onTap) : std::function<void()>());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(new IconGlyph(item.icon, Palette::muted, 18, this), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = styledText(item.title, TextStyles::label(), this);
    title->setObjectName(QStringLiteral("recent-title"));
    title->setWordWrap(false);
    texts->addWidget(title);
    auto *when = styledText(timeAgo(item.at), TextStyles::smallText(), this);
    when->setObjectName(QStringLiteral("recent-time"));
    when->setWordWrap(false);
    texts->addWidget(when);
    row->addLayout(texts, 1);
    auto *score = styledText(formatScore(item.score), TextStyles::label(), this);
    score->setObjectName(QStringLiteral("recent-score"));
    score->setWordWrap(false);
    row->addWidget(score, 0, Qt::AlignVCenter);
    if (isTappable()) {
        auto *chevron = new IconGlyph(QStringLiteral("chevron_right"), Palette::muted, 18, this);
        chevron->setObjectName(QStringLiteral("recent-chevron"));
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    // The visible texts are child labels, so the row itself needs a name for screen readers.
    setAccessibleName(item.title);
}

// Draws a background only for a tappable row under the pointer or with keyboard focus; the child
// labels paint over it. The box is inset by 1 on each side to leave room for the ring inside the
// widget.
void RecentRow::paintEvent(QPaintEvent *)
{
    if (!isTappable() || (!isHovered() && !hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The focused row carries a ring, as the sidebar's rows do.
    painting::roundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), theme::kRadius,
                         Palette::hoverTint,
                         hasFocus() ? std::optional<QColor>(Palette::blue) : std::nullopt);
}

// Builds the frame of the card with an empty text and an empty row layout, and leaves filling it
// to refresh().
RecentCard::RecentCard(QList<RecentActivity> recent, std::optional<qint64> postId,
                       std::function<void(const RecentActivity &)> onOpenActivity,
                       std::function<void(const DiscussionRecord &)> onOpenDiscussion,
                       QWidget *parent)
    : AppCard(parent), m_recent(std::move(recent)), m_postId(postId),
      m_onOpenActivity(std::move(onOpenActivity)), m_onOpenDiscussion(std::move(onOpenDiscussion))
{
    setObjectName(QStringLiteral("recent"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = styledText(QStringLiteral("Recent activity"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("recent-heading"));
    column->addWidget(title);
    m_empty = styledText(QStringLiteral("Nothing yet. Start a set to see results here."),
                         TextStyles::mutedBody(), content);
    m_empty->setObjectName(QStringLiteral("recent-empty"));
    column->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    setChild(content);
    // The subscription comes last because its callback runs refresh(), which uses m_empty, m_rows
    // and child(). The constructor does not call refresh() itself, so the first rows come through
    // this callback.
    zp::Container::of(parent ? parent : this)
        .watch(discussionHistoryProvider, this,
               [this](const zp::AsyncValue<QList<DiscussionRecord>> &history) {
                   // A refetch keeps the list it had; a first load or a failure counts as none.
                   if (history.hasValue() && !history.hasError())
                       m_history = history.value();
                   else
                       m_history.clear();
                   refresh();
               });
}

// Both values are replaced before the single refresh, so entries of one post are never combined
// with discussions picked for another. The history is kept and filtered again for the new post.
void RecentCard::setRecent(QList<RecentActivity> recent, std::optional<qint64> postId)
{
    m_recent = std::move(recent);
    m_postId = postId;
    refresh();
}

void RecentCard::refresh()
{
    // Renewed even when the rows below are kept, because a tap on a discussion looks up its record
    // in m_marked.
    m_marked = markedDiscussions(m_history, m_postId);
    QList<RecentItem> items = recentItems(m_recent, m_marked);
    // An empty list equals the initial m_items, so without m_shown a first run with no items would
    // return before the empty text is set.
    if (m_shown && items == m_items)
        return;
    m_shown = true;
    m_items = std::move(items);
    m_empty->setVisible(m_items.isEmpty());
    zp::clearLayout(m_rows);
    QWidget *content = child();
    for (int i = 0; i < m_items.size(); ++i) {
        const RecentItem &item = m_items.at(i);
        std::function<void()> tap;
        if (item.activity) {
            // The closure takes its own copy, since item refers into m_items, which a later
            // refresh replaces.
            const RecentActivity activity = *item.activity;
            tap = [this, activity] {
                if (m_onOpenActivity)
                    m_onOpenActivity(activity);
            };
        } else if (item.discussionId) {
            const qint64 id = *item.discussionId;
            // Holds just the id and searches at the time of the tap, so a kept row opens the
            // current record. If the discussion is no longer among the marked ones, the tap does
            // nothing.
            tap = [this, id] {
                for (const DiscussionRecord &record : m_marked)
                    if (record.id == id && m_onOpenDiscussion) {
                        m_onOpenDiscussion(record);
                        return;
                    }
            };
        }
        auto *row = new RecentRow(item, std::move(tap), content);
        row->setObjectName(QStringLiteral("recent-") + QString::number(i));
        m_rows->addWidget(row);
    }
}

// A missing value adds no entry, so the list has 0 to 2 facts, with the qualification first when
// there is one. AboutPost relies on that order for its object names.
QList<std::pair<QString, QString>> aboutFacts(const PostPackage &post)
{
    QList<std::pair<QString, QString>> facts;
    if (post.minQualification)
        facts.append({QStringLiteral("Minimum qualification"), *post.minQualification});
    if (post.jobDetails)
        facts.append({QStringLiteral("The job"), *post.jobDetails});
    return facts;
}

AboutPost::AboutPost(const PostPackage &post, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("about-post-slot"));
    auto *outer = new QVBoxLayout(this);
    // The gap below the card belongs to this wrapper, so it disappears together with the card when
    // there are no facts.
    outer->setContentsMargins(0, 0, 0, 16);
    const auto facts = aboutFacts(post);
    if (facts.isEmpty()) {
        // No facts: no card, and no room kept for it.
        setVisible(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = styledText(QStringLiteral("About this post"), TextStyles::title(), content);
    column->addWidget(title);
    for (int i = 0; i < facts.size(); ++i) {
        column->addSpacing(12);
        auto *label = styledText(facts.at(i).first, TextStyles::smallText(), content);
        column->addWidget(label);
        const QString &value = facts.at(i).second;
        TextStyle style = TextStyles::body();
        // Devanagari has marks above and below the letters and needs more room between lines than
        // the body style gives.
        if (hasDevanagari(value))
            style.lineHeight = 1.7;
        auto *text = new PlainLabel(value, content);
        text->setTextStyle(style);
        // setTextStyle raises Devanagari by its own rule; this card asks for 1.7 exactly.
        text->setLineHeight(style.effectiveLineHeight());
        text->setMaxLines(6);
        // Index 0 alone does not identify the qualification: with just job details, that fact is
        // at index 0 and still has to be named about-job.
        text->setObjectName(i == 0 && post.minQualification ? QStringLiteral("about-qualification")
                                                            : QStringLiteral("about-job"));
        column->addWidget(text);
    }
    auto *card = new AppCard(content, this);
    card->setObjectName(QStringLiteral("about-post"));
    outer->addWidget(card);
}

} // namespace zp
