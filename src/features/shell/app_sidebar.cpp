/*
 * Builds the sidebar once and then adapts it to the model, the fold state and the width. The build
 * methods create the widgets; refresh() runs the update methods, which set texts, selection and
 * visibility from m_model and m_compact. Clicks on sections, posts and the toggle do not change
 * the widgets directly: they go to the providers, and the result comes back through setModel() and
 * setFolded(). Compact is not the same as folded, since an unfolded bar is compact too while it is
 * still narrow.
 */
#include "features/shell/app_sidebar.h"

#include "core/async.h"
#include "core/build_settings.h"
#include "core/config.h"
#include "data/auth_provider.h"
#include "data/providers.h"
#include "features/shell/nav_item.h"
#include "kit/icons.h"
#include "kit/navigation/open_link.h"
#include "kit/theme.h"
#include "kit/widgets/brand_logo.h"
#include "kit/widgets/divider.h"
#include "kit/widgets/face_menu.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tap_button.h"
#include "ui/support_dialog.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace zp {

Q_LOGGING_CATEGORY(lcSidebar, "zp.shell.sidebar")

namespace {

const QString kTitle = QStringLiteral("Zorim Pelvar Skill Test & Interview");

// Menu texts treat "&" as a mnemonic marker.
QString menuText(const QString &text)
{
    // "Typing & Office" becomes "Typing && Office", which the menu shows with a single "&".
    // Unescaped, the sign would vanish and mark the next character as a shortcut.
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Lets a press on a text or icon reach the button around it. It affects the children that exist at
// the time of the call, so it has to run after the content is built.
void passClicksThrough(QWidget *root)
{
    for (QWidget *child : root->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The fixed 44 px square of the compact header, or free to fill the column.
void setSquare(QWidget *box, bool square)
{
    if (square) {
        box->setFixedSize(44, 44);
    } else {
        // setFixedSize() sets both the minimum and the maximum, so both must be undone; otherwise
        // the box would stay 44 px wide after the bar unfolds.
        box->setMinimumSize(0, 0);
        box->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

// A flat frame with an outline, for the post header and the account tile; lit while hovered or
// held down.
class OutlinedButton final : public TapButton {
public:
    explicit OutlinedButton(bool outlined, QWidget *parent)
        : TapButton(parent), m_outlined(outlined)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // A button does not take its size from a layout inside it, so both hints ask the layout.
    // Margins and visibility changed by the update methods thus change the button's height.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

    // `menu` opens below on the press, and the button stays down while it is open. The press that
    // closes it over the button only closes it.
    void setMenu(QMenu *menu)
    {
        // Opens on the press, not on the click, and the menu serves as the context, so the
        // connection ends with it.
        connect(this, &QAbstractButton::pressed, menu,
                [this, menu] { popUpFrom(menu, this, QPoint(0, height())); });
        connect(menu, &QMenu::aboutToHide, this, [this, menu] {
            // Qt can replay the press that closes a popup to the widget beneath. Over this button
            // that would open the menu again at once, so replay is turned off there; a press
            // elsewhere still reaches its target. The attribute is set anew at each closing, as
            // the pointer may be elsewhere next time.
            menu->setAttribute(Qt::WA_NoMouseReplay,
                               rect().contains(mapFromGlobal(QCursor::pos())));
            // The open menu receives the mouse release, so the button has to be let up here or it
            // would stay lit.
            setDown(false);
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool lit = isHovered() || isDown();
        painting::roundedBox(p, rect(), theme::kRadius,
                             lit ? std::optional<QColor>(Palette::panel) : std::nullopt,
                             m_outlined ? std::optional<QColor>(Palette::border) : std::nullopt);
        if (hasFocus())
            NavItem::paintFocusRing(p, QRectF(rect()));
    }

private:
    bool m_outlined;
};

} // namespace

AppSidebar::AppSidebar(QWidget *parent)
    : QFrame(parent), m_widthAnimation(new QPropertyAnimation(this, "barWidth", this))
{
    setObjectName(QStringLiteral("sidebar"));
    setAutoFillBackground(false);
    m_widthAnimation->setDuration(kWidthMs);
    m_widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
    auto *layout = new QVBoxLayout(this);
    // The right margin of 1 px keeps the content off the border line that paintEvent() draws in
    // the last pixel column.
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);
    setFixedWidth(kSidebarUnfolded);

    auto *content = new QWidget(this);
    layout->addWidget(content);
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(6);
    // The order of these calls is the order from top to bottom. They leave texts and visibility
    // open, which the first refresh() fills in.
    buildBrand(m_column);
    buildPostHeader(m_column);
    buildNav(m_column);
    buildAccount(m_column);
}

// Fixes minimum and maximum alike, so the surrounding layout can neither stretch nor squeeze the
// bar. The changed width leads to resizeEvent(), where the compact state is checked again.
void AppSidebar::setBarWidth(int width)
{
    setFixedWidth(width);
}

void AppSidebar::setFolded(bool folded)
{
    const int target = folded ? kSidebarFolded : kSidebarUnfolded;
    const bool changed = folded != m_folded || !m_built;
    m_folded = folded;
    // refresh() sets m_built, so this path is taken when no model has been set yet. There is
    // nothing on show to animate, and the width is set at once.
    if (!m_built) {
        setFixedWidth(target);
        refresh();
        return;
    }
    // AppShell calls this on each of its resizes, mostly with the same value. Going on would
    // restart a running animation each time.
    if (!changed)
        return;
    m_widthAnimation->stop();
    // Starting from the present width lets a toggle in mid-animation turn round where the bar is,
    // without a jump to the other end.
    m_widthAnimation->setStartValue(width());
    m_widthAnimation->setEndValue(target);
    m_widthAnimation->start();
    // Folding turns compact at once, before the bar has shrunk, so the full texts are not
    // squeezed. Unfolding stays compact until the width reaches kSidebarCompactBelow;
    // resizeEvent() then makes the switch.
    const bool compact = m_folded || width() < kSidebarCompactBelow;
    if (compact != m_compact)
        refresh();
}

void AppSidebar::setModel(SidebarModel model)
{
    m_model = std::move(model);
    refresh();
}

void AppSidebar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const bool compact = m_folded || width() < kSidebarCompactBelow;
    // Resizes come in numbers while the width is animated, so the full update runs just when the
    // compact state flips, and not before the first refresh().
    if (compact != m_compact && m_built)
        refresh();
}

void AppSidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::ink);
    p.fillRect(QRect(width() - 1, 0, 1, height()), Palette::border);
}

// Creates one entry, unselected and in the present compact state; updateNav() sets both again
// later. The key becomes the object name, and the action is copied into the connection, so callers
// may pass a temporary.
NavItem *AppSidebar::addNav(QVBoxLayout *layout, QWidget *parent, const QString &key,
                            const QString &icon, const QString &label, bool subItem,
                            const std::function<void()> &action)
{
    // The icon font lacks some of the newer names; their nearest glyph stands in.
    const QString glyph =
        icons::codepoint(icon) ? icon : QString(icon).remove(QStringLiteral("_2"));
    // If the font has no "groups_2_outlined", for example, the entry gets "groups_outlined".
    auto *item = new NavItem(glyph, label, false, m_compact, subItem, parent);
    item->setObjectName(key);
    connect(item, &NavItem::clicked, this, action);
    layout->addWidget(item);
    return item;
}

void AppSidebar::buildBrand(QVBoxLayout *column)
{
    auto *brand = new QWidget(column->parentWidget());
    // A plain QBoxLayout, because updateBrand() turns its direction between a row and a column.
    m_brandRow = new QBoxLayout(QBoxLayout::LeftToRight, brand);
    m_brandRow->setContentsMargins(0, 0, 0, 4);
    m_logo = new BrandLogo(32, brand);
    m_title = styledText(kTitle, TextStyles::label().withSize(13), brand);
    m_title->setMaxLines(2);
    m_toggle = new IconButton(QStringLiteral("keyboard_double_arrow_left"), brand);
    m_toggle->setObjectName(QStringLiteral("sidebar-toggle"));
    // The button reports the present fold state and leaves the decision to the shell state. The
    // bar itself moves when the new state comes back through setFolded().
    connect(m_toggle, &IconButton::clicked, this,
            [this] { Container::of(this).read(shellProvider.notifier()).toggleMenu(m_folded); });
    m_brandRow->addWidget(m_logo);
    m_brandRow->addWidget(m_title);
    m_brandRow->addWidget(m_toggle);
    column->addWidget(brand);
}

// Makes two forms of the same post: a single letter for the compact bar, and name over level for
// the wide one. updatePostTexts() shows one and hides the other. The unfold icon exists just for
// the switchable box, so its pointer is checked before use.
AppSidebar::PostTexts AppSidebar::buildPostTexts(QWidget *box, bool switchable)
{
    PostTexts t;
    t.row = new QHBoxLayout(box);
    t.letter = changingText({}, TextStyles::label(), box, QStringLiteral("post-name"));
    t.letter->setWordWrap(false);
    t.letter->setAlignment(Qt::AlignCenter);
    t.row->addWidget(t.letter);
    t.texts = new QVBoxLayout;
    t.texts->setSpacing(2);
    t.name = changingText({}, TextStyles::label(), box, QStringLiteral("post-name"));
    t.name->setWordWrap(false);
    t.texts->addWidget(t.name);
    t.level = changingText({}, TextStyles::smallText().withColour(Palette::muted), box);
    t.level->setWordWrap(false);
    t.texts->addWidget(t.level);
    t.row->addLayout(t.texts, 1);
    if (switchable) {
        t.unfold = new IconGlyph(QStringLiteral("unfold_more"), Palette::muted, 18, box);
        t.row->addWidget(t.unfold);
    }
    return t;
}

// Builds two boxes for the same spot, a button with a menu and a plain frame. updatePostHeader()
// shows at most one of them, depending on how many posts the user has.
void AppSidebar::buildPostHeader(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    auto *button = new OutlinedButton(true, parent);
    button->setObjectName(QStringLiteral("post-switcher"));
    button->setToolTip(QStringLiteral("Switch post"));
    m_switcherTexts = buildPostTexts(button, true);
    passClicksThrough(button);
    m_postMenu = new QMenu(button);
    // Kept as the marker before which updatePostMenu() inserts the posts, so "Explore posts" stays
    // below them however often the list is rebuilt.
    m_postMenuEnd = m_postMenu->addSeparator();
    QAction *explore = m_postMenu->addAction(QStringLiteral("Explore posts"));
    explore->setObjectName(QStringLiteral("switch-post-explore"));
    connect(explore, &QAction::triggered, this,
            [this] { Container::of(this).read(shellProvider.notifier()).go(Section::explore); });
    button->setMenu(m_postMenu);
    m_switcher = button;
    column->addWidget(button);

    // The post header's outline when it cannot switch.
    m_postFrame = new RoundedPanel({std::nullopt, Palette::border, theme::kRadius}, parent);
    m_frameTexts = buildPostTexts(m_postFrame, false);
    column->addWidget(m_postFrame);
}

void AppSidebar::buildNav(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    // Returns a click handler with section and tab held by value, since it runs long after
    // buildNav() has returned. It asks the shell state to move; the highlight follows with the
    // next model.
    auto go = [this](Section section, std::optional<ComputerTab> tab = std::nullopt) {
        return [this, section, tab] {
            Container::of(this).read(shellProvider.notifier()).go(section, tab);
        };
    };

    // The section entries scroll on their own, so in a low window the entries below the divider
    // and the account tile keep their place.
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(0, 4, 0, 4);
    items->setSpacing(2);
    m_dashboardItem = addNav(items, list, QStringLiteral("nav-dashboard"),
                             QStringLiteral("space_dashboard_outlined"),
                             QStringLiteral("Dashboard"), false, go(Section::dashboard));
    m_computerItem =
        addNav(items, list, QStringLiteral("nav-computer"), QStringLiteral("computer_outlined"),
               QStringLiteral("Computer test"), false, go(Section::computer));
    const std::pair<ComputerTab, QString> tabs[] = {
        {ComputerTab::english, QStringLiteral("English typing")},
        {ComputerTab::nepali, QStringLiteral("Nepali typing")},
        {ComputerTab::practical, QStringLiteral("Practical sets")}};
    for (const auto &[tab, label] : tabs) {
        // Each entry is stored with its tab, so that updateNav() can match it against the tab of
        // the shell state.
        m_tabItems.append({tab, addNav(items, list, QStringLiteral("nav-") + computerTabName(tab),
                                       QStringLiteral("subdirectory_arrow_right"), label, true,
                                       go(Section::computer, tab))});
    }
    m_discussionItem =
        addNav(items, list, QStringLiteral("nav-discussion"), QStringLiteral("groups_2_outlined"),
               QStringLiteral("Group discussion"), false, go(Section::discussion));
    m_interviewItem = addNav(items, list, QStringLiteral("nav-interview"),
                             QStringLiteral("record_voice_over_outlined"),
                             QStringLiteral("Mock interview"), false, go(Section::interview));
    items->addStretch(1);
    scroll->setWidget(list);
    // Has to follow setWidget(), which switches the list's background filling on. With both off,
    // the colour painted by the sidebar shows through.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    column->addWidget(new Divider(parent));

    auto *fixed = new QVBoxLayout;
    fixed->setSpacing(2);
    m_exploreItem =
        addNav(fixed, parent, QStringLiteral("nav-explore"), QStringLiteral("explore_outlined"),
               QStringLiteral("Explore posts"), false, go(Section::explore));
    // Opens a link and not a section, so it is not given a selected state. It is built for
    // everyone, and updateNav() shows it to admins.
    m_adminItem = addNav(
        fixed, parent, QStringLiteral("nav-admin"), QStringLiteral("admin_panel_settings_outlined"),
        QStringLiteral("Admin panel"), false, [this] {
            Container &c = Container::of(this);
            openLink(this, c.read(urlOpenerProvider), c.read(appConfigProvider).adminPanelUri());
        });
    m_supportItem = addNav(
        fixed, parent, QStringLiteral("nav-support"), QStringLiteral("support_agent_outlined"),
        QStringLiteral("Help: ") + QString::fromUtf8(build::kSupportPhone), false,
        [this] { startDetached(showSupport(this), lcSidebar(), "showing help"); });
    column->addLayout(fixed);
}

void AppSidebar::buildAccount(QVBoxLayout *column)
{
    auto *tile = new OutlinedButton(false, column->parentWidget());
    tile->setObjectName(QStringLiteral("account-tile"));
    tile->setToolTip(QStringLiteral("Account"));
    m_accountRow = new QHBoxLayout(tile);
    m_accountRow->setSpacing(8);
    m_initialsText = changingText(
        {}, TextStyles::smallText().withWeight(QFont::DemiBold).withColour(Palette::white), tile,
        QStringLiteral("account-initials"));
    m_initialsText->setWordWrap(false);
    m_initialsText->setAlignment(Qt::AlignCenter);
    // A square of 32 with a corner radius of 16 makes a disc behind the initials.
    m_initialsText->setFixedSize(32, 32);
    setBackdrop(*m_initialsText, {Palette::blue, std::nullopt, 16});
    m_accountRow->addWidget(m_initialsText);
    m_accountTexts = new QWidget(tile);
    auto *texts = new QVBoxLayout(m_accountTexts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_accountName = changingText({}, TextStyles::label().withSize(13), m_accountTexts,
                                 QStringLiteral("account-name"));
    m_accountName->setWordWrap(false);
    m_accountContact = changingText({}, TextStyles::smallText().withColour(Palette::muted),
                                    m_accountTexts, QStringLiteral("account-contact"));
    m_accountContact->setWordWrap(false);
    texts->addWidget(m_accountName);
    texts->addWidget(m_accountContact);
    m_accountRow->addWidget(m_accountTexts, 1);
    m_accountUnfold = new IconGlyph(QStringLiteral("unfold_more"), Palette::muted, 18, tile);
    m_accountRow->addWidget(m_accountUnfold);
    // Has to come after the tile's content is complete. The menu is built later and so keeps its
    // mouse input.
    passClicksThrough(tile);

    auto *menu = new QMenu(tile);
    menu->setObjectName(QStringLiteral("account-menu"));
    // Name and contact head the menu as an ordinary widget; the disabled action keeps this heading
    // from being chosen like an entry.
    auto *who = new QWidgetAction(menu);
    auto *whoBox = new QWidget(menu);
    auto *whoLayout = new QVBoxLayout(whoBox);
    whoLayout->setContentsMargins(12, 6, 12, 6);
    m_menuName = new PlainLabel(whoBox);
    m_menuName->setTextStyle(TextStyles::label());
    m_menuContact = new PlainLabel(whoBox);
    m_menuContact->setTextStyle(TextStyles::smallText().withColour(Palette::muted));
    whoLayout->addWidget(m_menuName);
    whoLayout->addWidget(m_menuContact);
    who->setDefaultWidget(whoBox);
    who->setEnabled(false);
    menu->addAction(who);
    menu->addSeparator();
    QAction *signOut = menu->addAction(QStringLiteral("Sign out"));
    signOut->setObjectName(QStringLiteral("account-sign-out"));
    connect(signOut, &QAction::triggered, this, [this] {
        // Fire and forget: logout() ends the session whatever the server says.
        startDetached(Container::of(this).read(authProvider.notifier()).logout(), lcSidebar(),
                      "signing out");
    });
    // The offset is the tile's height minus the menu's: 44 - 130 = -86 lifts the menu so that its
    // lower edge meets that of the tile. The size hint is taken at each click, as the name and
    // contact in the menu can change its height.
    connect(tile, &QAbstractButton::clicked, menu, [tile, menu] {
        // Over the tile, not below it.
        popUpFrom(menu, tile, QPoint(0, tile->height() - menu->sizeHint().height()));
    });
    m_account = tile;
    column->addWidget(tile);
}

// Brings all the widgets in line with the model and the width. It creates no sections of its own,
// so it can run as often as needed.
void AppSidebar::refresh()
{
    // From here on setFolded() animates and resizeEvent() may refresh.
    m_built = true;
    // Has to be settled before the update methods run, because each of them reads it.
    m_compact = m_folded || width() < kSidebarCompactBelow;
    m_column->setContentsMargins(m_compact ? 8 : 12, 12, m_compact ? 8 : 12, 12);
    updateBrand();
    updatePostHeader();
    updateNav();
    updateAccount();
}

void AppSidebar::updateBrand()
{
    // The button follows m_folded, not m_compact: while the bar is still unfolding and compact, it
    // already offers to collapse it again.
    const bool expand = m_folded;
    m_toggle->setIconName(expand ? QStringLiteral("keyboard_double_arrow_right")
                                 : QStringLiteral("keyboard_double_arrow_left"));
    m_toggle->setToolTip(expand ? QStringLiteral("Expand the menu")
                                : QStringLiteral("Collapse the menu"));
    // Compact: the logo over the toggle; else logo, title and toggle in a row.
    m_brandRow->setDirection(m_compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_brandRow->setSpacing(m_compact ? 6 : 8);
    const Qt::Alignment along = m_compact ? Qt::AlignHCenter : Qt::AlignVCenter;
    m_brandRow->setAlignment(m_logo, along);
    m_brandRow->setAlignment(m_title, along);
    m_brandRow->setAlignment(m_toggle, along);
    // The hidden title gives up its stretch, so it claims no share of the space in the column.
    m_brandRow->setStretchFactor(m_title, m_compact ? 0 : 1);
    m_title->setVisible(!m_compact);
}

void AppSidebar::updatePostHeader()
{
    const Dashboard *dashboard = m_model.dashboard ? &*m_model.dashboard : nullptr;
    const PostPackage *active = dashboard ? dashboard->activePost() : nullptr;
    const QList<PostPackage> mine = active ? dashboard->myPosts() : QList<PostPackage>{};
    // With a single post there is nothing to switch to, so the plain frame takes the button's
    // place.
    const bool switchable = mine.size() >= 2;
    m_switcher->setVisible(active && switchable);
    m_postFrame->setVisible(active && !switchable);
    // Without an active post both boxes are hidden and their old texts are left as they are; the
    // next active post overwrites them.
    if (!active)
        return;
    if (switchable) {
        updatePostTexts(m_switcher, m_switcherTexts, *active, true);
        updatePostMenu(mine, *active);
    } else {
        updatePostTexts(m_postFrame, m_frameTexts, *active, false);
    }
}

void AppSidebar::updatePostTexts(QWidget *box, const PostTexts &texts, const PostPackage &active,
                                 bool switchable)
{
    texts.letter->setText(firstGrapheme(active.name));
    texts.name->setText(active.name);
    texts.level->setText(active.level.value_or(QString()));
    texts.letter->setVisible(m_compact);
    texts.name->setVisible(!m_compact);
    // A post without a level gets no empty second line, so its name stands alone in the box.
    texts.level->setVisible(!m_compact && active.level);
    if (texts.unfold)
        texts.unfold->setVisible(!m_compact);
    // The compact box is just 44 px wide, so the margins go and the letter is centred in the full
    // square.
    texts.row->setContentsMargins(m_compact ? QMargins() : QMargins(10, 8, 8, 8));
    // Hidden, the texts would still take their stretch and push the letter aside.
    texts.row->setStretchFactor(texts.texts, m_compact ? 0 : 1);
    setSquare(box, m_compact);
    // In the compact frame the tooltip is the place to read the full name. The button keeps its
    // own "Switch post", set when it was built.
    if (!switchable)
        box->setToolTip(m_compact ? plainToolTip(active.name) : QString());
}

void AppSidebar::updatePostMenu(const QList<PostPackage> &mine, const PostPackage &active)
{
    // Compares ids position by position, so the same posts in another order count as a new list. A
    // changed name does not, since the names are set again below in either case.
    bool sameList = m_postActions.size() == mine.size();
    for (qsizetype i = 0; sameList && i < mine.size(); ++i)
        sameList = m_postActions[i]->data().toLongLong() == mine[i].id;
    if (!sameList) {
        // A new list of posts: the entries are made again; one of them may be the action that
        // led here, so they go later.
        for (QAction *action : std::as_const(m_postActions)) {
            m_postMenu->removeAction(action);
            action->deleteLater();
        }
        m_postActions.clear();
        for (const PostPackage &post : mine) {
            auto *action = new QAction(m_postMenu);
            action->setObjectName(QStringLiteral("switch-post-%1").arg(post.id));
            action->setData(post.id);
            // The handler needs its own copy of the id, as the loop's post refers into a list that
            // may be gone when the entry is chosen.
            const qint64 id = post.id;
            connect(action, &QAction::triggered, this, [this, id] {
                Container &c = Container::of(this);
                c.read(activePostIdProvider.notifier()).set(id);
                // Choosing a post while exploring leads to its dashboard. From other sections the
                // user stays where they are and just the active post changes.
                if (c.read(shellProvider).section == Section::explore)
                    c.read(shellProvider.notifier()).go(Section::dashboard);
            });
            m_postMenu->insertAction(m_postMenuEnd, action);
            m_postActions.append(action);
        }
    }
    // By now both lists have the same length and order, so one index serves both. This runs
    // without a rebuild too, because the active post may have changed while the list did not.
    for (qsizetype i = 0; i < mine.size(); ++i) {
        QAction *action = m_postActions[i];
        action->setText(menuText(mine[i].name));
        action->setIcon(mine[i].id == active.id ? icons::icon(u"check", Palette::blue, 18)
                                                : QIcon());
    }
}

void AppSidebar::updateNav()
{
    const Dashboard *dashboard = m_model.dashboard ? &*m_model.dashboard : nullptr;
    const PostPackage *active = dashboard ? dashboard->activePost() : nullptr;
    const ShellState &shell = m_model.shell;
    // While no dashboard is there yet, the entries are shown, so the menu does not start out
    // empty. They go once a dashboard is present and has no active post.
    const bool postItems = !dashboard || active;
    const bool interviewOnly = active && active->interviewOnly;
    const bool computer = postItems && !interviewOnly;
    // The three tabs need the room of the wide bar and appear just while the computer section is
    // open.
    const bool tabsShown = computer && shell.section == Section::computer && !m_compact;

    const std::pair<NavItem *, bool> sections[] = {
        {m_dashboardItem, shell.section == Section::dashboard},
        {m_computerItem, shell.section == Section::computer},
        {m_discussionItem, shell.section == Section::discussion},
        {m_interviewItem, shell.section == Section::interview},
    };
    for (const auto &[item, selected] : sections) {
        item->setSelected(selected);
        // A post with interviews only loses the computer entry, and with it the tabs; dashboard,
        // discussion and interview stay.
        item->setVisible(item == m_computerItem ? computer : postItems);
    }
    for (const auto &[tab, item] : std::as_const(m_tabItems)) {
        // Set even while the tab is hidden, so the right one is highlighted as soon as the tabs
        // appear.
        item->setSelected(shell.computerTab == tab);
        item->setVisible(tabsShown);
    }
    m_exploreItem->setSelected(shell.section == Section::explore);
    m_adminItem->setVisible(m_model.user && m_model.user->isAdmin());

    // Finds the entries through the widget tree, so those outside the table above, such as help
    // and the tabs, are covered, and a newly added one would be as well.
    for (NavItem *item : findChildren<NavItem *>())
        item->setCompact(m_compact);
}

void AppSidebar::updateAccount()
{
    // Without a user the tile is hidden and the rest is skipped, so the texts are filled again
    // when somebody signs in.
    m_account->setVisible(m_model.user.has_value());
    if (!m_model.user)
        return;
    const AuthUser &user = *m_model.user;
    m_initialsText->setText(initialsOf(user.fullName));
    m_accountName->setText(user.fullName);
    m_accountContact->setText(user.contact());
    m_menuName->setText(user.fullName);
    m_menuContact->setText(user.contact());
    m_accountTexts->setVisible(!m_compact);
    m_accountUnfold->setVisible(!m_compact);
    // As in the post header, the hidden texts must not keep their stretch, or the initials would
    // be pushed off centre.
    m_accountRow->setStretchFactor(m_accountTexts, m_compact ? 0 : 1);
    // Compact, the left margin equals the right one, so the disc sits in the middle: 6 + 32 + 6
    // makes a width of 44.
    m_accountRow->setContentsMargins(m_compact ? 6 : 8, 6, 6, 6);
    m_accountRow->setAlignment(m_initialsText, m_compact ? Qt::AlignHCenter : Qt::AlignVCenter);
}

} // namespace zp
