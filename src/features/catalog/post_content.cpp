/*
 * Builds a post's page once, from a finished record, and carries out its actions. Whether the
 * candidate holds the post decides the layout: a holder gets a card with credits and tiles that
 * start practice, anyone else gets plans and tiles that scroll down to them. Holder actions set
 * the active post, open a section and then go back to the bottom page through popToShell().
 * Purchases of plans and top-ups both go through buyLater() into the coroutine buy(), which asks
 * for sign-in before it opens the checkout.
 */
#include "features/catalog/post_content.h"

#include "core/async.h"
#include "core/format.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/catalog/catalog_parts.h"
#include "features/catalog/post_exam_block.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/back_pill.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/service_tiles.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "state/container.h"
#include "ui/notice_strip.h"
#include "ui/screen_providers.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcPostContent, "zp.catalog.post")

constexpr int kPostMaxWidth = 1180;
constexpr int kSeePlansMs = 250;

// The cast is unchecked, so this is only for widgets whose layout is a box layout, such as those
// from bareBox().
QBoxLayout *boxOf(QWidget *widget)
{
    return static_cast<QBoxLayout *>(widget->layout());
}

TextStyle headingStyle()
{
    return TextStyles::body().withSize(24).withWeight(QFont::DemiBold);
}

// A rounded panel with a 1-px outline and a fill that fades diagonally from `tint` (top left)
// into the panel colour.
class TintedPanel final : public QWidget {
public:
    TintedPanel(QColor tint, QColor outline, QWidget *parent)
        : QWidget(parent), m_tint(std::move(tint)), m_outline(std::move(outline))
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1-px pen is centred on its path, so the path is moved in by half a pixel: for a width
        // of 300 it runs from 0.5 to 299.5 and the outline covers whole pixels inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, theme::kProminentRadius, theme::kProminentRadius);
        QLinearGradient fill(r.topLeft(), r.bottomRight());
        // The tint may be translucent, as the green at 0.12 in addYouCard(), so it is mixed with
        // the panel colour first. Plan cards pass the panel colour itself, which gives a flat
        // fill.
        fill.setColorAt(0, painting::blend(Palette::panel, m_tint));
        fill.setColorAt(1, Palette::panel);
        p.fillPath(path, fill);
        p.setPen(QPen(m_outline, 1));
        p.drawPath(path);
    }

private:
    QColor m_tint;
    QColor m_outline;
};

// No day count gives the plain title without a number. Only exactly 1 takes the singular, so 0
// reads "0 days left".
QString youTitle(const CatalogYou &you)
{
    if (!you.daysLeft)
        return QStringLiteral("You have this post");
    return QStringLiteral("You have this post · ") + QString::number(*you.daysLeft) +
           (*you.daysLeft == 1 ? QStringLiteral(" day left") : QStringLiteral(" days left"));
}

// Practical sets and discussions are listed only if the post offers them, while interviews are
// listed in any case, so the line is not empty. Three practicals and one interview, without
// discussions, read "3 practical sets · 1 mock interviews".
QString youCredits(const CatalogPostDetail &post, const CatalogYou &you)
{
    // The plural words stand for every count, one included: it reads as a tally.
    QStringList parts;
    if (post.offers(ServiceKind::Practical))
        parts.append(QString::number(you.practicals) + QStringLiteral(" practical sets"));
    if (post.offers(ServiceKind::Discussion))
        parts.append(QString::number(you.discussions) + QStringLiteral(" group discussions"));
    parts.append(QString::number(you.interviews) + QStringLiteral(" mock interviews"));
    return parts.join(QStringLiteral(" · "));
}

// The second sentence is added only when the post has top-ups. It lists each one as its label and
// price, joined by dots and closed with a full stop.
QString creditNoteText(const CatalogPostDetail &post)
{
    QString text = QStringLiteral(
        "A credit is used each time you take a practice test, a discussion or an interview.");
    if (post.topups.isEmpty())
        return text;
    QStringList offers;
    for (const TopupOffer &offer : post.topups)
        offers.append(credit_kind::singularLabel(offer.kind) + QLatin1Char(' ') +
                      npr(offer.priceNpr));
    return text + QStringLiteral(" More credits later, each: ") +
           offers.join(QStringLiteral(" · ")) + QLatin1Char('.');
}

// One line of a plan card before it becomes a widget. The pointers are meant for string literals,
// which live as long as the program. An empty count means unlimited, whereas a count of zero means
// that the plan does not include the service and planCard() skips the line.
struct PlanRowSpec {
    const char *key;
    const char *label;
    std::optional<qint64> count;
};

// An empty count gives a green "Unlimited" badge, a number gives a blue one. The badge's object
// name is derived from the key, so keys have to differ within the page.
QWidget *planRow(const QString &key, const QString &label, const std::optional<qint64> &count,
                 QWidget *parent)
{
    auto *row = bareBox(QBoxLayout::LeftToRight, 8, parent);
    row->setObjectName(key);
    boxOf(row)->addWidget(
        new IconGlyph(QStringLiteral("check_circle_outline"), Palette::green, 18, row), 0,
        Qt::AlignVCenter);
    boxOf(row)->addWidget(styledText(label, TextStyles::body(), row), 1, Qt::AlignVCenter);
    auto *badge = new TagBadge(count ? QString::number(*count) : QStringLiteral("Unlimited"),
                               count ? Palette::blue : Palette::green, {}, true, row);
    badge->setObjectName(key + QStringLiteral("-count"));
    boxOf(row)->addWidget(badge, 0, Qt::AlignVCenter);
    return row;
}

// The lines depend on two things: the post must offer the service, and the plan must include it.
// The plan id goes into each object name, which keeps the cards of several plans apart.
QWidget *planCard(const PlanOffer &plan, const CatalogPostDetail &post,
                  std::function<void()> onChoose, QWidget *parent)
{
    const QString id = QString::number(plan.id);
    auto *card = new TintedPanel(Palette::panel, withAlpha(Palette::blue, 0.5), parent);
    card->setObjectName(QStringLiteral("plan-") + id);
    // A fixed width lets the flow layout in addPlans() decide how many cards fit in a row; with
    // the margins of 24 it leaves 252 for the content.
    card->setFixedWidth(300);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addWidget(styledText(plan.name,
                                 TextStyles::body().withSize(18).withWeight(QFont::DemiBold), card,
                                 QStringLiteral("plan-name-") + id));
    column->addWidget(styledText(npr(plan.priceNpr),
                                 TextStyles::body().withSize(30).withWeight(QFont::Bold), card,
                                 QStringLiteral("plan-price-") + id));
    column->addSpacing(4);
    // Typing has no count, so it appears as unlimited on every plan of a post that has it.
    QList<PlanRowSpec> rows;
    if (post.hasNepaliTyping())
        rows.append({"nepali", "Nepali Typing", std::nullopt});
    if (post.hasEnglishTyping())
        rows.append({"english", "English Typing", std::nullopt});
    if (post.offers(ServiceKind::Practical))
        rows.append({"practical", "Computer Skill Test", plan.practicals});
    if (post.offers(ServiceKind::Discussion))
        rows.append({"discussion", "Group Discussion", plan.discussions});
    if (post.offers(ServiceKind::Interview))
        rows.append({"interview", "Mock Interview", plan.interviews});
    for (const PlanRowSpec &row : rows) {
        // With 5 practicals, 0 discussions and 2 interviews, on a post that offers all three, the
        // card shows the lines for 5 and 2 only.
        if (row.count && *row.count == 0)
            continue;
        column->addWidget(
            planRow(QStringLiteral("plan-") + id + QLatin1Char('-') + QString::fromLatin1(row.key),
                    QString::fromLatin1(row.label), row.count, card));
    }
    // Takes up the extra height when the card is stretched to match a taller one in its row, which
    // keeps the button at the bottom.
    column->addStretch(1);
    column->addSpacing(8);
    auto *choose = new AppButton(QStringLiteral("Choose plan"), card);
    choose->setObjectName(QStringLiteral("plan-choose-") + id);
    choose->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    choose->setOnPressed(std::move(onChoose));
    column->addWidget(choose);
    return card;
}

} // namespace

// m_holding is read from m_post, not from the parameter, which has been moved from by then. A
// record with `you` set but `holding` false counts as not held. The flag is fixed here, so a
// change of ownership needs a new PostContent.
PostContent::PostContent(CatalogPostDetail post, QWidget *parent)
    : KeyboardScrollArea(parent), m_post(std::move(post)),
      m_holding(m_post.you && m_post.you->holding)
{
    setObjectName(QStringLiteral("post-scroll"));
    auto *page = new QWidget(this);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(32, 24, 32, 48);
    auto *list = new QWidget(page);
    list->setObjectName(QStringLiteral("post-detail"));
    list->setMaximumWidth(kPostMaxWidth);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    centre->addWidget(list, 1, Qt::AlignTop);

    auto *back = new BackPill(
        QStringLiteral("All posts"),
        [this] {
            if (Navigator *nav = Navigator::of(this))
                nav->pop();
        },
        list);
    back->setObjectName(QStringLiteral("post-back"));
    m_list->addWidget(back, 0, Qt::AlignLeft);
    m_list->addSpacing(16);
    m_list->addWidget(makeNoticeStrip(QStringLiteral("post"), m_post.id, list));
    addHero(list);
    // The holder's card and the plans exclude each other; addPracticeModes() in between picks tile
    // actions that match whichever of them is present.
    if (m_holding)
        addYouCard(list);
    m_list->addSpacing(24);
    m_list->addWidget(new PostExamBlock(m_post, m_holding, list));
    m_list->addSpacing(32);
    addPracticeModes(list);
    if (!m_holding)
        addPlans(list);
    // Gathers any spare height at the end, so that the sections keep their own spacing.
    m_list->addStretch(1);
    setChild(page);
}

// Format and name are present for each post, commission and level only if the record has them. The
// gap above the level is added along with it, so a post without one has no blank space there.
void PostContent::addHero(QWidget *list)
{
    auto *badges = new QWidget(list);
    badges->setObjectName(QStringLiteral("post-badges"));
    auto *flow = new FlowLayout(badges, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *format = new TagBadge(m_post.formatLabel(), Palette::blue, {}, true, badges);
    format->setObjectName(QStringLiteral("post-format"));
    flow->addWidget(format);
    if (const auto commission = m_post.commissionLabel()) {
        auto *psc = new TagBadge(*commission, Palette::green, {}, true, badges);
        psc->setObjectName(QStringLiteral("post-commission"));
        flow->addWidget(psc);
    }
    m_list->addWidget(badges);
    m_list->addSpacing(12);
    auto *name = styledText(m_post.name, TextStyles::body().withSize(30).withWeight(QFont::Bold),
                            list, QStringLiteral("post-name"));
    // Narrower than the column, so that a long name wraps into lines that are easier to read.
    name->setMaximumWidth(900);
    m_list->addWidget(name);
    if (m_post.level) {
        m_list->addSpacing(4);
        m_list->addWidget(styledText(*m_post.level,
                                     TextStyles::body().withSize(16).withColour(Palette::muted),
                                     list, QStringLiteral("post-level")));
    }
}

// Only for a holder: m_holding implies that m_post.you has a value, and it is dereferenced here
// without a check.
void PostContent::addYouCard(QWidget *list)
{
    const CatalogYou &you = *m_post.you;
    m_list->addSpacing(20);
    auto *card =
        new TintedPanel(withAlpha(Palette::green, 0.12), withAlpha(Palette::green, 0.6), list);
    card->setObjectName(QStringLiteral("post-you"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new IconGlyph(QStringLiteral("verified"), Palette::green, 22, card), 0,
                     Qt::AlignVCenter);
    title->addWidget(
        styledText(youTitle(you), TextStyles::title(), card, QStringLiteral("post-you-title")), 1,
        Qt::AlignVCenter);
    column->addLayout(title);
    column->addWidget(styledText(youCredits(m_post, you), TextStyles::mutedBody(), card,
                                 QStringLiteral("post-you-credits")));
    auto *buttons = new QWidget(card);
    auto *flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 6, 0, 0);
    auto *open = new AppButton(QStringLiteral("Open"), buttons);
    open->setObjectName(QStringLiteral("post-open"));
    open->setIconName(QStringLiteral("arrow_forward"));
    open->setIconAtEnd(true);
    open->setOnPressed([this] { openHeld(); });
    flow->addWidget(open);
    // The button needs a kind of credit to start from, which is that of the first top-up offer;
    // without offers there is nothing to buy and no button.
    if (!m_post.topups.isEmpty()) {
        auto *topUp = new AppButton(QStringLiteral("Top up credits"), buttons);
        topUp->setObjectName(QStringLiteral("post-topup"));
        topUp->setVariant(AppButtonVariant::outline);
        topUp->setIconName(QStringLiteral("add"));
        // Copied out as a value, so the callback does not depend on a reference into the list.
        const CreditKind kind = m_post.topups.constFirst().kind;
        topUp->setOnPressed([this, kind] { buyLater(std::nullopt, kind); });
        flow->addWidget(topUp);
    }
    column->addWidget(buttons);
    m_list->addWidget(card);
}

// Shows the post's services as tiles whose action depends on the candidate. A post without
// services gets a single card of text and returns early. Card and tiles carry the same object
// name, which is no clash because only one of them is made.
void PostContent::addPracticeModes(QWidget *list)
{
    const QList<ServiceKind> services = m_post.services();
    if (services.isEmpty()) {
        auto *card = new AppCard(list);
        card->setObjectName(QStringLiteral("post-contents"));
        card->setPadding(QMargins(20, 20, 20, 20));
        card->setChild(styledText(QStringLiteral("The contents of this post are being prepared."),
                                  TextStyles::mutedBody(), card,
                                  QStringLiteral("post-contents-text")));
        m_list->addWidget(card);
        return;
    }
    auto *headRow = bareBox(QBoxLayout::LeftToRight, 12, list);
    auto *heading = styledText(QStringLiteral("Practise before the real exam"), headingStyle(),
                               headRow, QStringLiteral("post-headline"));
    boxOf(headRow)->addWidget(heading, 0, Qt::AlignVCenter);
    const qsizetype n = services.size();
    auto *count = new TagBadge(QString::number(n) + (n == 1 ? QStringLiteral(" practice mode")
                                                            : QStringLiteral(" practice modes")),
                               Palette::blue, {}, true, headRow);
    count->setObjectName(QStringLiteral("post-mode-count"));
    boxOf(headRow)->addWidget(count, 0, Qt::AlignVCenter);
    boxOf(headRow)->addStretch(1);
    m_list->addWidget(headRow);
    m_list->addSpacing(6);
    m_list->addWidget(styledText(QStringLiteral("Rehearse each round again and again, and "
                                                "walk in ahead of every other candidate."),
                                 TextStyles::mutedBody(), list, QStringLiteral("post-modes-hint")));
    m_list->addSpacing(16);
    // Both stay empty when the post is not held and has no plans: the tiles then get neither an
    // action nor a badge, as there would be nothing to start and nothing to scroll to.
    ServiceTiles::OnOpen onOpen;
    ServiceTiles::BadgeFor badgeFor;
    if (m_holding) {
        onOpen = [this](ServiceKind kind) { start(kind); };
        badgeFor = [](ServiceKind) {
            return std::optional<QString>(QStringLiteral("Start practice"));
        };
    } else if (!m_post.plans.isEmpty()) {
        // The kind does not matter here, since the plans cover the post as a whole and not a
        // single service.
        onOpen = [this](ServiceKind) { seePlans(); };
        badgeFor = [](ServiceKind) { return std::optional<QString>(QStringLiteral("See plans")); };
    }
    auto *tiles = new ServiceTiles(services, onOpen, badgeFor, list);
    tiles->setObjectName(QStringLiteral("post-contents"));
    m_list->addWidget(tiles);
}

// Called only when the post is not held. The heading and hint appear even if no plan is on sale,
// followed by a card that says so; the credit note comes only with real plans.
void PostContent::addPlans(QWidget *list)
{
    // Serves both as the 40-px gap above the heading and as the target of seePlans(): scrolling to
    // its top leaves that gap above the title.
    m_anchor = new QWidget(list);
    m_anchor->setObjectName(QStringLiteral("post-plans-anchor"));
    m_anchor->setFixedHeight(40);
    m_list->addWidget(m_anchor);
    m_list->addWidget(styledText(QStringLiteral("Choose your practice plan"), headingStyle(), list,
                                 QStringLiteral("post-plans-title")));
    m_list->addSpacing(6);
    m_list->addWidget(
        styledText(m_post.topups.isEmpty()
                       ? QStringLiteral("Start with a plan and use its credits to practise.")
                       : QStringLiteral("Start with a plan. You can top up credits any time."),
                   TextStyles::mutedBody(), list, QStringLiteral("post-basic-hint")));
    m_list->addSpacing(16);
    if (m_post.plans.isEmpty()) {
        auto *card = new AppCard(list);
        card->setObjectName(QStringLiteral("post-no-plans"));
        card->setPadding(QMargins(20, 20, 20, 20));
        card->setChild(styledText(QStringLiteral("Plans for this post are not on sale yet."),
                                  TextStyles::mutedBody(), card,
                                  QStringLiteral("post-no-plans-text")));
        m_list->addWidget(card);
        return;
    }
    auto *plans = new QWidget(list);
    plans->setObjectName(QStringLiteral("post-plans"));
    auto *flow = new FlowLayout(plans, 16, 16);
    flow->setContentsMargins(0, 0, 0, 0);
    // The cards of a row end together, so their "Choose plan" buttons line up.
    flow->setFillsRuns(true);
    for (const PlanOffer &plan : m_post.plans) {
        // The callback outlives this loop, so it keeps the id by value instead of a reference to
        // the plan.
        const qint64 planId = plan.id;
        flow->addWidget(planCard(
            plan, m_post, [this, planId] { buyLater(planId, std::nullopt); }, plans));
    }
    m_list->addWidget(plans);
    m_list->addSpacing(20);
    auto *note = bareBox(QBoxLayout::LeftToRight, 8, list);
    note->setObjectName(QStringLiteral("post-credit-note"));
    boxOf(note)->addWidget(new IconGlyph(QStringLiteral("info_outline"), Palette::muted, 16, note),
                           0, Qt::AlignTop);
    boxOf(note)->addWidget(styledText(creditNoteText(m_post),
                                      TextStyles::smallText().withColour(Palette::muted), note,
                                      QStringLiteral("post-credit-note-text")),
                           1);
    m_list->addWidget(note);
}

// Removes every page except the one at index 0, from the top down: with three pages, 2 goes first
// and then 1. The loop runs over its own copy of the list, so removals do not shift the indexes.
// The page that holds this content may be among those removed, which is why start() and openHeld()
// call this last and touch no member afterwards.
void PostContent::popToShell()
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    const QList<QWidget *> pages = nav->pages();
    for (qsizetype i = pages.size() - 1; i >= 1; --i)
        nav->remove(pages.at(i));
}

// Makes this post the one the other sections work on. Callers do it before they open a section, so
// that the section does not come up with the previously active post.
void PostContent::makeActive()
{
    Container::of(this).read(activePostIdProvider.notifier()).set(m_post.id);
}

// Reached from the tiles of a held post. Sets the active post, opens the section for the kind,
// then closes the pages on top so that the section can be seen.
void PostContent::start(ServiceKind kind)
{
    makeActive();
    Container &c = Container::of(this);
    switch (kind) {
    case ServiceKind::Typing:
        // Typing has a tab per language and the tile does not say which. English comes first: a
        // post with both opens English, one with Nepali alone opens Nepali.
        openSection(c, Section::computer,
                    m_post.hasEnglishTyping() ? ComputerTab::english : ComputerTab::nepali);
        break;
    case ServiceKind::Practical:
        openSection(c, Section::computer, ComputerTab::practical);
        break;
    case ServiceKind::Discussion:
        openSection(c, Section::discussion);
        break;
    case ServiceKind::Interview:
        openSection(c, Section::interview);
        break;
    }
    popToShell();
}

// Follows the same order as start(), with the dashboard as the target.
void PostContent::openHeld()
{
    makeActive();
    openSection(Container::of(this), Section::dashboard);
    popToShell();
}

// Scrolls smoothly to the plans. Without an anchor, as on the page of a held post, it does
// nothing.
void PostContent::seePlans()
{
    if (!m_anchor)
        return;
    QScrollBar *bar = verticalScrollBar();
    // Measured against the scrolled widget, so the result does not depend on the present scroll
    // position. The bar's maximum caps it: with a maximum of 700, an anchor at 900 gives 700 and
    // one at 500 gives 500.
    const int target = std::clamp(m_anchor->mapTo(widget(), QPoint(0, 0)).y(), 0, bar->maximum());
    // Made at the first use and kept, so repeated presses steer one animation instead of several
    // that pull the same bar in different directions.
    if (!m_scroll) {
        m_scroll = new QPropertyAnimation(bar, "value", this);
        m_scroll->setDuration(kSeePlansMs);
        m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    }
    // A press during a running scroll stops it and starts again from where the bar is now, so the
    // page does not jump.
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

// Callers set exactly one of the two: a plan card passes its plan id, the top-up button a kind of
// credit. Returns at once, while the purchase goes on by itself.
void PostContent::buyLater(std::optional<qint64> planId, std::optional<CreditKind> topup)
{
    startDetached(buy(this, m_post.id, planId, topup), lcPostContent(), "Buying for a post");
}

// Signs in if need be, then opens the checkout. It suspends while the candidate acts, and the page
// can be closed meanwhile, so it takes its arguments by value, uses no members, and reaches the
// page and the navigator through guarded pointers.
QCoro::Task<void> PostContent::buy(QWidget *context, qint64 postId, std::optional<qint64> planId,
                                   std::optional<CreditKind> topup)
{
    const QPointer<QWidget> self(context);
    const QPointer<Navigator> nav(Navigator::of(context));
    if (!nav)
        co_return;
    Container &container = Container::of(context);
    // Both are copied out before the first wait, so the container is not needed after it. If
    // either is not set, the purchase ends before the candidate is asked to sign in.
    const SignInPrompt signIn = container.read(signInPromptProvider);
    const CheckoutScreenFactory checkout = container.read(checkoutScreenProvider);
    if (!signIn || !checkout)
        co_return;
    const bool signedIn = co_await signIn(context);
    // Tested again after the wait: the candidate may have declined, or the page or the navigator
    // may be gone, and the checkout needs both of them.
    if (!signedIn || !nav || !self)
        co_return;
    (void)co_await nav->push(checkout(self.data(), postId, planId, topup));
}

} // namespace zp
