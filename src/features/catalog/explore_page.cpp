/*
 * Shows the searchable list of posts and keeps it in step with the catalogue, the signed-in
 * candidate's own posts, and the search text with its two filters. A catalogue value passes
 * through takeCatalogue(), which works out search texts and filter options; then rebuildCards()
 * drops the old cards and refresh() picks the ids to show. Session changes reach the cards through
 * followSession() and setOwnPosts(). Skeleton, error and content share one column, where
 * showOnly() leaves one of them visible. buildContent() has to run before rebuildCards(), because
 * it makes the widgets that the later calls update in place.
 */
#include "features/catalog/explore_page.h"

#include "core/async.h"
#include "core/format.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/catalog/catalog_parts.h"
#include "features/catalog/explore_filter_menu.h"
#include "features/catalog/explore_filters.h"
#include "features/catalog/explore_search_bar.h"
#include "features/catalog/post_detail_screen.h"
#include "kit/icons.h"
#include "kit/keyboard_scroll.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/equal_height_grid.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/lazy_column.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/service_tiles.h"
#include "kit/widgets/skeleton_block.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "state/container.h"
#include "ui/backend_error.h"
#include "ui/how_it_works.h"
#include "ui/notice_strip.h"
#include "ui/screen_providers.h"
#include "ui/upcoming_exams.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcExplore, "zp.catalog.explore")

constexpr int kExploreMaxWidth = 1240;
// The screen the backend keys the catalogue's notices by.
const QString kNoticeScreen = QStringLiteral("posts");

// A centred column at most kExploreMaxWidth wide with the page's margins, inside the page scroll.
struct Frame {
    KeyboardScrollArea *scroll;
    // Lies in the inner list widget, not in the scroll area itself; callers take
    // column->parentWidget() as the parent for what they add.
    QVBoxLayout *column;
};

// The key names the inner list widget; the scroll area is left for the caller to name. The side
// margins come off first, then the width limit applies: a 1600-wide page leaves 1536, so the 1240
// column gets 148 more on each side, while an 800-wide page gives a column of 736.
Frame makeFrame(QWidget *parent, const QString &key)
{
    auto *scroll = new KeyboardScrollArea(parent);
    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 28, 32, 40);
    auto *list = new QWidget(page);
    list->setObjectName(key);
    list->setMaximumWidth(kExploreMaxWidth);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Top alignment keeps a short list at its own height instead of stretching it down the whole
    // viewport.
    centre->addWidget(list, 1, Qt::AlignTop);
    scroll->setChild(page);
    return {scroll, column};
}

// Mirrors the shape of the real content (title, subtitle, four tiles, search field, cards 16
// apart), so that little moves when the list takes its place.
QWidget *skeleton(QWidget *parent)
{
    Frame frame = makeFrame(parent, QStringLiteral("explore-skeleton"));
    QWidget *list = frame.column->parentWidget();
    frame.column->addWidget(new SkeletonBlock(220, 34, 6, list));
    frame.column->addSpacing(10);
    frame.column->addWidget(new SkeletonBlock(420, 16, 6, list));
    frame.column->addSpacing(24);
    auto *tiles = new EqualHeightGrid(230, 400, 16, 4, list);
    for (int i = 0; i < 4; ++i)
        tiles->addWidget(new SkeletonBlock(std::nullopt, 180, 14, tiles));
    frame.column->addWidget(tiles);
    frame.column->addSpacing(24);
    // The same height constant as the real search field in buildContent().
    frame.column->addWidget(new SkeletonBlock(std::nullopt, explore::kFieldHeight, 6, list));
    frame.column->addSpacing(24);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            frame.column->addSpacing(16);
        frame.column->addWidget(new SkeletonBlock(std::nullopt, 140, 14, list));
    }
    frame.column->addStretch(1);
    return frame.scroll;
}

// The texts take all the spare width, which pushes the button to the right edge; its top alignment
// keeps it level with the title when the subtitle wraps.
QWidget *header(QWidget *parent)
{
    auto *row = bareBox(QBoxLayout::LeftToRight, 16, parent);
    row->setObjectName(QStringLiteral("explore-header"));
    auto *texts = bareBox(QBoxLayout::TopToBottom, 4, row);
    texts->layout()->addWidget(styledText(QStringLiteral("Explore posts"), TextStyles::pageTitle(),
                                          texts, QStringLiteral("explore-title")));
    texts->layout()->addWidget(styledText(
        QStringLiteral(
            "Pick a post and start preparing for your next PSC skill test or interview."),
        TextStyles::mutedBody(), texts, QStringLiteral("explore-subtitle")));
    static_cast<QBoxLayout *>(row->layout())->addWidget(texts, 1);
    static_cast<QBoxLayout *>(row->layout())->addWidget(new HowItWorksButton(row), 0, Qt::AlignTop);
    return row;
}

// Built once with the content and then only shown or hidden by refresh(), so onClear must stay
// callable for as long as the card exists.
QWidget *noMatch(std::function<void()> onClear, QWidget *parent)
{
    auto *card = new AppCard(parent);
    card->setObjectName(QStringLiteral("explore-none"));
    card->setPadding(QMargins(24, 28, 24, 28));
    auto *body = bareBox(QBoxLayout::TopToBottom, 8, card);
    auto *layout = static_cast<QBoxLayout *>(body->layout());
    layout->addWidget(new IconGlyph(QStringLiteral("search_off"), Palette::muted, 36, body), 0,
                      Qt::AlignHCenter);
    auto *title = styledText(QStringLiteral("No preparation posts found"), TextStyles::title(),
                             body, QStringLiteral("explore-none-title"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *hint = styledText(QStringLiteral("Try changing your search or filters."),
                            TextStyles::mutedBody(), body, QStringLiteral("explore-none-hint"));
    hint->setAlignment(Qt::AlignHCenter);
    layout->addWidget(hint);
    layout->addSpacing(4);
    auto *clear = new AppButton(QStringLiteral("Clear filters"), body);
    clear->setObjectName(QStringLiteral("explore-none-clear"));
    clear->setVariant(AppButtonVariant::outline);
    clear->setOnPressed(std::move(onClear));
    layout->addWidget(clear, 0, Qt::AlignHCenter);
    card->setChild(body);
    return card;
}

// `own` changes two things: the button reads "Open" instead of "View", and a "Yours" badge takes
// the place of the price. What a press does is left to onOpen, which serves both the card and its
// button.
QWidget *postCard(const CatalogPost &post, bool own, std::function<void()> onOpen, QWidget *parent)
{
    const QString id = QString::number(post.id);
    auto *card = new HoverCard(parent);
    card->setObjectName(QStringLiteral("explore-post-") + id);
    card->setPadding(QMargins(20, 18, 20, 18));
    // Copied here and moved into the button further down; moving it first would leave the card
    // with a moved-from function.
    card->setOnTap(onOpen);
    auto *body = bareBox(QBoxLayout::LeftToRight, 16, card);
    auto *row = static_cast<QBoxLayout *>(body->layout());
    auto *texts = bareBox(QBoxLayout::TopToBottom, 6, body);
    auto *column = static_cast<QBoxLayout *>(texts->layout());
    column->addWidget(
        styledText(post.name, TextStyles::title(), texts, QStringLiteral("explore-name-") + id));
    // Level and commission are both optional. With both, the line joins them with a dot; with one,
    // it shows that one alone; with neither, no label is added and no gap is left.
    QStringList facts;
    if (post.level)
        facts.append(*post.level);
    if (const auto commission = post.commissionLabel())
        facts.append(*commission);
    if (!facts.isEmpty())
        column->addWidget(styledText(facts.join(QStringLiteral(" · ")), TextStyles::mutedBody(),
                                     texts, QStringLiteral("explore-facts-") + id));
    auto *format = bareBox(QBoxLayout::LeftToRight, 6, texts);
    auto *formatRow = static_cast<QBoxLayout *>(format->layout());
    formatRow->addWidget(new IconGlyph(QStringLiteral("layers"), Palette::muted, 16, format), 0,
                         Qt::AlignVCenter);
    formatRow->addWidget(styledText(post.formatLabel(),
                                    TextStyles::body().withColour(Palette::muted), format,
                                    QStringLiteral("explore-format-") + id),
                         1);
    column->addWidget(format);

    // Collected without a parent, because the wrapping widget is made only when there is at least
    // one badge; until setParent() below, nothing owns them.
    QList<QWidget *> badges;
    if (const auto phase = post.computerPhase())
        badges.append(
            examBadge(QStringLiteral("Skill test"), *phase, QStringLiteral("explore-skill-") + id));
    if (const auto phase = post.discussionPhase())
        badges.append(examBadge(QStringLiteral("Group discussion"), *phase,
                                QStringLiteral("explore-discussion-") + id));
    if (const auto phase = post.interviewPhase())
        badges.append(examBadge(QStringLiteral("Interview"), *phase,
                                QStringLiteral("explore-interview-") + id));
    // Ownership wins over price: an own post with a price shows "Yours" alone, and a post that is
    // neither owned nor priced gets no badge from this step.
    if (own) {
        auto *yours =
            new TagBadge(QStringLiteral("Yours"), Palette::green, QStringLiteral("check"), true);
        yours->setObjectName(QStringLiteral("explore-yours-") + id);
        badges.append(yours);
    } else if (post.fromPriceNpr) {
        auto *price = new TagBadge(QStringLiteral("From ") + npr(*post.fromPriceNpr), Palette::blue,
                                   {}, true);
        price->setObjectName(QStringLiteral("explore-price-") + id);
        badges.append(price);
    }
    // Without this check an empty wrapper would still add the column's spacing and its own top
    // margin of 4 under the format line.
    if (!badges.isEmpty()) {
        auto *wrap = new QWidget(texts);
        wrap->setObjectName(QStringLiteral("explore-badges-") + id);
        auto *flow = new FlowLayout(wrap, 8, 8);
        flow->setContentsMargins(0, 4, 0, 0);
        for (QWidget *badge : badges) {
            badge->setParent(wrap);
            flow->addWidget(badge);
        }
        column->addWidget(wrap);
    }
    row->addWidget(texts, 1);

    auto *button = new AppButton(own ? QStringLiteral("Open") : QStringLiteral("View"), body);
    button->setObjectName(QStringLiteral("explore-open-") + id);
    button->setVariant(AppButtonVariant::outline);
    button->setIconName(QStringLiteral("arrow_forward"));
    button->setIconAtEnd(true);
    button->setOnPressed(std::move(onOpen));
    row->addWidget(button, 0, Qt::AlignVCenter);
    card->setChild(body);
    return card;
}

} // namespace

// showCatalogue() adds to m_column and starts m_revealTimer, so both are made before the watches
// are set up.
ExplorePage::ExplorePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page-explore"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_revealTimer = new QTimer(this);
    m_revealTimer->setSingleShot(true);
    // A zero interval fires once the events already waiting have been handled, which lets painting
    // and input in between two reveal steps.
    m_revealTimer->setInterval(0);
    connect(m_revealTimer, &QTimer::timeout, this, [this] { revealStep(); });
    Container &c = Container::of(parent ? parent : this);
    c.watch(authProvider, this, [this](const AuthState &state) { followSession(state); });
    c.watch(catalogProvider, this,
            [this](const AsyncValue<QList<CatalogPost>> &catalogue) { showCatalogue(catalogue); });
    // The notices over the cards are asked for beside the cards, not once they have come: the
    // list then shows with its notices at once instead of moving down when they arrive.
    c.listen(noticesProvider(NoticeQuery{std::nullopt, kNoticeScreen}), this,
             [](const auto &, const auto &) {});
}

ExplorePage::~ExplorePage()
{
    // The dashboard callback writes m_own and can rebuild cards, so it is ended before the members
    // it uses are destroyed.
    m_dashboard.cancel();
}

bool ExplorePage::isFiltered() const
{
    // m_search is null until buildContent() has run; before that only the stored filters count.
    // Text made of spaces alone is not a search, which agrees with the trimming in refresh().
    const bool searching = m_search && !m_search->text().trimmed().isEmpty();
    return searching || !m_levelFilter.isEmpty() || !m_commissionFilter.isEmpty();
}

// Runs for each change of session. The old dashboard watch is dropped first, so that a late result
// for the previous session cannot overwrite the own posts of the new one.
void ExplorePage::followSession(const AuthState &state)
{
    m_dashboard.cancel();
    if (!std::holds_alternative<SignedIn>(state)) {
        setOwnPosts({});
        return;
    }
    Container &c = Container::of(this);
    // Only a signed-in candidate has a dashboard; while it loads or after a failure no post is
    // anyone's own, so every card opens the post page.
    m_dashboard = c.watch(dashboardProvider, this, [this](const AsyncValue<Dashboard> &d) {
        QSet<qint64> ids;
        // A value that comes together with an error is not used either; the set then stays empty
        // and is passed on as such.
        if (d.hasValue() && !d.hasError())
            for (const PostPackage &post : d.value().myPosts())
                ids.insert(post.id);
        setOwnPosts(std::move(ids));
    });
}

void ExplorePage::setOwnPosts(QSet<qint64> ids)
{
    // A dashboard that loads again with the same posts ends here; otherwise each reload would
    // throw away and remake the cards in view.
    if (ids == m_own)
        return;
    m_own = std::move(ids);
    // Before the content exists the set is only stored; makeCard() reads it when the first cards
    // are made.
    if (m_content)
        rebuildCards();
}

// `shown` must not be null, while the three members may be. The others are hidden before it is
// shown, so two of them do not share the column's height even briefly.
void ExplorePage::showOnly(QWidget *shown)
{
    for (QWidget *w : {m_skeleton, m_error, m_content})
        if (w && w != shown)
            w->hide();
    shown->show();
}

// Tests loading before error and error before value, so a reload does not disturb what is on
// screen. A value is stored first, then shown in one of three ways: into existing content, at once
// when no skeleton was ever made, or step by step behind the skeleton.
void ExplorePage::showCatalogue(const AsyncValue<QList<CatalogPost>> &catalogue)
{
    Container &c = Container::of(this);
    if (catalogue.isLoading()) {
        // Only the very first load shows the skeleton; a list or an error stays meanwhile.
        if (m_content || m_error)
            return;
        if (!m_skeleton) {
            m_skeleton = skeleton(this);
            m_column->addWidget(m_skeleton, 1);
        }
        showOnly(m_skeleton);
        return;
    }
    if (catalogue.hasError()) {
        // A list still being built for its first showing stays hidden under the error.
        m_reveal = Reveal::none;
        // Each failure gets a new error widget, so the one before leaves the column first;
        // otherwise a second failure would stack under it.
        removeFromLayout(m_column, m_error);
        // The retry only invalidates the provider; the new result comes back through the watch set
        // up in the constructor. The container is captured by reference and has to outlive this
        // widget.
        m_error = new BackendError(
            catalogue.error(), c, [&c] { c.invalidate(catalogProvider); }, this);
        m_error->setObjectName(QStringLiteral("explore-error"));
        m_column->addWidget(m_error, 1);
        showOnly(m_error);
        return;
    }
    takeCatalogue(catalogue.value());
    if (m_content) {
        // Content may exist but still be hidden, halfway through its first showing. It is shown
        // right now, and a timer step still pending finds `none` and returns.
        m_reveal = Reveal::none;
        rebuildCards();
        showOnly(m_content);
        return;
    }
    if (!m_skeleton) {
        // Already loaded when the page came: nothing else to show meanwhile.
        buildContent();
        rebuildCards();
        showOnly(m_content);
        return;
    }
    // The first list is built and laid out over a few turns of the event loop, so that painting
    // and input go on meanwhile; the skeleton stays until the whole list can be shown.
    if (m_reveal == Reveal::none) {
        m_reveal = Reveal::build;
        m_revealTimer->start();
    }
}

// One step per timer shot: build, polish, show. The first two start the timer again for the next,
// while `show` and `none` return without doing so, which ends the sequence. Later steps rely on
// m_content, which the build step sets.
void ExplorePage::revealStep()
{
    switch (m_reveal) {
    case Reveal::none:
        return;
    case Reveal::build:
        buildContent();
        rebuildCards();
        m_reveal = Reveal::polish;
        break;
    case Reveal::polish:
        // Applies the style to the content and its children while they are still hidden, so that
        // this cost does not fall on the turn that shows them.
        m_content->ensurePolished();
        m_reveal = Reveal::show;
        break;
    case Reveal::show:
        m_reveal = Reveal::none;
        showOnly(m_content);
        return;
    }
    m_revealTimer->start();
}

// Runs once per page, while m_content is still null: showCatalogue() takes existing content as the
// sign to update instead of building. The labels and menus are left without data here, so a call
// to rebuildCards() has to follow.
void ExplorePage::buildContent()
{
    Frame frame = makeFrame(this, QStringLiteral("explore-page"));
    m_content = frame.scroll;
    m_content->setObjectName(QStringLiteral("explore-scroll"));
    QWidget *list = frame.column->parentWidget();
    QVBoxLayout *column = frame.column;

    column->addWidget(makeNoticeStrip(kNoticeScreen, std::nullopt, list));
    column->addWidget(header(list));
    column->addSpacing(24);
    // Checked before use in the tiles' callback, which then does nothing if the page is already
    // gone.
    const QPointer<ExplorePage> self(this);
    auto *tiles = new ServiceTiles(
        {ServiceKind::Typing, ServiceKind::Practical, ServiceKind::Discussion,
         ServiceKind::Interview},
        [self](ServiceKind) {
            if (self)
                startDetached(showHowItWorks(self), lcExplore(), "Showing how it works");
        },
        {}, list);
    tiles->setObjectName(QStringLiteral("explore-tiles"));
    column->addWidget(tiles);
    column->addSpacing(28);

    // Field and menus are made without a parent because the search bar, which adopts them in its
    // constructor, needs them as arguments.
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("explore-search"));
    m_search->setFixedHeight(explore::kFieldHeight);
    m_search->setPlaceholderText(QStringLiteral("Search posts by name, level or PSC"));
    m_search->addAction(icons::icon(u"search", Palette::muted, 20), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(false);
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    m_pscMenu = new explore::FilterMenu(
        QStringLiteral("psc"), QStringLiteral("Filter by PSC"), QStringLiteral("All PSC"),
        // A declared QString: a deduced one would be a string builder over the dead literal.
        [](const QString &value) -> QString { return value + QStringLiteral(" PSC"); },
        [this](const QString &value) {
            m_commissionFilter = value;
            refresh();
        },
        nullptr);
    m_levelMenu = new explore::FilterMenu(
        QStringLiteral("level"), QStringLiteral("Filter by level"), QStringLiteral("All levels"),
        [](const QString &value) { return value; },
        [this](const QString &value) {
            m_levelFilter = value;
            refresh();
        },
        nullptr);
    m_searchBar = new explore::SearchBar(m_search, m_pscMenu, m_levelMenu, list);
    column->addWidget(m_searchBar);
    column->addSpacing(16);

    auto *countRow = bareBox(QBoxLayout::LeftToRight, 8, list);
    auto *countLayout = static_cast<QBoxLayout *>(countRow->layout());
    m_count =
        styledText(QString(), TextStyles::mutedBody(), countRow, QStringLiteral("explore-count"));
    m_count->setWordWrap(false);
    countLayout->addWidget(m_count, 0, Qt::AlignVCenter);
    m_clear = new AppButton(QStringLiteral("Clear filters"), countRow);
    m_clear->setObjectName(QStringLiteral("explore-clear"));
    m_clear->setVariant(AppButtonVariant::ghost);
    m_clear->setOnPressed([this] { clear(); });
    countLayout->addWidget(m_clear, 0, Qt::AlignVCenter);
    countLayout->addStretch(1);
    column->addWidget(countRow);
    column->addSpacing(12);

    m_empty = styledText(QStringLiteral("No posts are available yet."), TextStyles::mutedBody(),
                         list, QStringLiteral("explore-empty"));
    column->addWidget(m_empty);
    m_noMatch = noMatch([this] { clear(); }, list);
    column->addWidget(m_noMatch);
    // Only the cards in and near the view are made: a catalogue of thousands costs a screenful.
    m_cards = new LazyColumn(
        16 - HoverCard::kShadowMargin.top() - HoverCard::kShadowMargin.bottom(),
        [this](qint64 postId, QWidget *parent) { return makeCard(postId, parent); }, list);
    m_cards->setObjectName(QStringLiteral("explore-posts"));
    column->addWidget(m_cards);
    column->addStretch(1);
    // Shown once laid out: the layout would otherwise show it on the next turn.
    m_content->hide();
    m_column->addWidget(m_content, 1);
}

// Replaces the posts and what is derived from them in one go. m_haystacks runs parallel to
// m_posts, one text per entry, and refresh() reads both by the same index. No widget is touched
// here, so the caller has to rebuild the cards afterwards.
void ExplorePage::takeCatalogue(QList<CatalogPost> posts)
{
    m_posts = std::move(posts);
    m_hasPosts = true;
    m_haystacks.clear();
    m_haystacks.reserve(m_posts.size());
    m_indexOf.clear();
    // Ids 5, 8, 5 give three search texts but the index {5: 0, 8: 1}.
    for (qsizetype i = 0; i < m_posts.size(); ++i) {
        m_haystacks.append(searchTextOf(m_posts.at(i)));
        // A post listed twice has one card, the first.
        if (!m_indexOf.contains(m_posts.at(i).id))
            m_indexOf.insert(m_posts.at(i).id, i);
    }
    m_levels = levelsOf(m_posts);
    m_commissions = commissionsOf(m_posts);
}

// Called by the lazy column for a key it wants to show. The id must belong to the current
// catalogue: value() gives 0 for an unknown id, which would yield the first post's card.
QWidget *ExplorePage::makeCard(qint64 postId, QWidget *parent)
{
    const CatalogPost &post = m_posts.at(m_indexOf.value(postId));
    const QPointer<ExplorePage> self(this);
    return postCard(
        post, m_own.contains(post.id),
        [self, post] {
            if (self)
                self->openPost(post);
        },
        parent);
}

// Needs the content: callers either check m_content or have just run buildContent(). The keys
// alone cannot tell that a post's data or ownership changed, hence the clearing.
void ExplorePage::rebuildCards()
{
    // A new catalogue or another set of own posts: new cards; a search only picks other keys.
    m_cards->clear();
    refresh();
}

// The one place where search text, filters and posts turn into what is visible. It runs for a
// keystroke, a menu choice, a clear and new data, and works out everything afresh from the
// members, so calling it once too often does no harm.
void ExplorePage::refresh()
{
    if (!m_content)
        return;
    // The filter applied is worked out from the stored one and the present options; the stored one
    // is left unchanged. isFiltered() looks at the stored ones, and so does the clear button
    // below.
    const QString level = effectiveFilter(m_levelFilter, m_levels);
    const QString commission = effectiveFilter(m_commissionFilter, m_commissions);
    m_pscMenu->setState(m_commissions, commission);
    m_levelMenu->setState(m_levels, level);
    m_searchBar->arrange(!m_commissions.isEmpty(), !m_levels.isEmpty());

    // As filterPosts, over the texts worked out with the catalogue.
    const QString needle = m_search->text().trimmed().toLower();
    qsizetype matching = 0;
    QList<qint64> keys;
    QSet<qint64> seen;
    for (qsizetype i = 0; i < m_posts.size(); ++i) {
        const CatalogPost &post = m_posts.at(i);
        if (!needle.isEmpty() && !m_haystacks.at(i).contains(needle))
            continue;
        // The level is optional, and an empty optional differs from any text: a post without a
        // level drops out as soon as a level filter applies.
        if (!level.isEmpty() && post.level != level)
            continue;
        if (!commission.isEmpty() && post.commission != commission)
            continue;
        // Counts entries, not cards, to go with m_posts.size() in the count line: if ids 7, 7 and
        // 9 all match, matching is 3 and the keys are 7 and 9, in catalogue order.
        ++matching;
        if (!seen.contains(post.id)) {
            seen.insert(post.id);
            keys.append(post.id);
        }
    }
    m_cards->setKeys(std::move(keys));

    m_count->setText(postCountLine(matching, m_posts.size()));
    m_clear->setVisible(isFiltered());
    // An empty catalogue shows only the "no posts" text; twelve posts with no match show only the
    // "not found" card; one match or more shows the cards.
    m_empty->setVisible(m_posts.isEmpty());
    m_noMatch->setVisible(!m_posts.isEmpty() && matching == 0);
    m_cards->setVisible(matching > 0);
}

void ExplorePage::clear()
{
    m_levelFilter.clear();
    m_commissionFilter.clear();
    {
        // One change: the text change must not refresh with the old filters first.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    // Called explicitly, since the blocked field sends no change and cleared filters have no
    // signal of their own.
    refresh();
}

// Ownership is looked up at the press, not taken from when the card was made, so the action
// follows the latest dashboard.
void ExplorePage::openPost(const CatalogPost &post)
{
    if (!m_own.contains(post.id)) {
        viewPost(post.id);
        return;
    }
    Container &c = Container::of(this);
    // Set before the section opens, so that the dashboard comes up with this post as the active
    // one.
    c.read(activePostIdProvider.notifier()).set(post.id);
    openSection(c, Section::dashboard);
}

void ExplorePage::viewPost(qint64 postId)
{
    Navigator *nav = Navigator::of(this);
    // Without a navigator above the page there is nowhere to show the post, and the press does
    // nothing.
    if (!nav)
        return;
    // Nothing is fetched again when the post page closes.
    startDetached(nav->push(new PostDetailScreen(this, postId)), lcExplore(),
                  "Showing a post's page");
}

} // namespace zp
