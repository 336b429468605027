/*
 * Runs the signed-in window against a backend with a canned dashboard and checks the shell around
 * the pages: section choice, sidebar, account menu and history loading. A test picks a board,
 * which fills one global dashboard, then starts the window, whose dashboard provider is overridden
 * to read that global. From there it drives the shell through its controller or through clicks and
 * keys, and waits for the widgets to catch up. The board has to be set before the window starts,
 * since nothing here tells a running window that the global changed. A few tests need no window
 * and check the state and text rules directly.
 */
#include "app/auth_gate.h"
#include "app_fixture.h"
#include "features/live/live_section_page.h"
#include "features/shell/app_shell.h"
#include "features/shell/app_sidebar.h"
#include "features/shell/nav_item.h"
#include "features/shell/shell_state.h"
#include "kit/theme.h"
#include "ui_kit.h"

#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using namespace zp;

using namespace zp::test;

namespace {

// The dashboard the shell sees; none makes the fetch fail.
std::optional<Dashboard> g_dashboard;

// Stands in for the dashboard fetch. The throw happens inside a coroutine, so it is kept in the
// task and reaches whoever awaits it, which the provider then shows as an error.
QCoro::Task<Dashboard> cannedDashboard(zp::Ref)
{
    if (!g_dashboard)
        throw std::runtime_error("no dashboard");
    // Gives out a copy, so a repeated fetch finds the same dashboard in the global.
    co_return *g_dashboard;
}

// Every post made here is subscribed and has the same level; the boards differ only by id, name
// and the interview-only mark.
PostPackage post(qint64 id, const QString &name, bool interviewOnly = false)
{
    PostPackage p;
    p.id = id;
    p.name = name;
    p.level = QStringLiteral("Level 5");
    p.interviewOnly = interviewOnly;
    p.subscribed = true;
    return p;
}

// The active id is taken as given and not checked against the list, so callers have to pass the id
// of a post they put in.
Dashboard dashboardWith(QList<PostPackage> posts, std::optional<qint64> active)
{
    Dashboard d;
    d.posts = std::move(posts);
    d.activePostId = active;
    return d;
}

// The dashboards the tests choose from. The data tables carry these names instead of whole
// dashboards, and setBoard turns them into one.
enum class Board { failed, noActivePost, onePost, twoPosts, interviewOnly };

// Replaces the global as a whole, so nothing is left over from the test before. Call it before
// startSignedIn, because the dashboard is read when the provider fetches.
void setBoard(Board board)
{
    switch (board) {
    case Board::failed:
        g_dashboard.reset();
        break;
    case Board::noActivePost:
        g_dashboard = dashboardWith({}, std::nullopt);
        break;
    case Board::onePost:
        g_dashboard = dashboardWith({post(7, QStringLiteral("Computer Operator"))}, 7);
        break;
    // Two posts bring up the switcher. The ids 7 and 8 come back in the names of the menu actions,
    // and the "&" in the second name is there to test the escaping in the menu.
    case Board::twoPosts:
        g_dashboard = dashboardWith({post(7, QStringLiteral("Computer Operator")),
                                     post(8, QStringLiteral("Nayab Subba & Kharidar"))},
                                    7);
        break;
    case Board::interviewOnly:
        g_dashboard = dashboardWith({post(9, QStringLiteral("Section Officer"), true)}, 9);
        break;
    }
}

// Gives false both for a widget that does not exist and for one that is hidden; the tests treat
// the two alike.
bool visible(const QString &key, QWidget *root)
{
    return findVisible(key, root) != nullptr;
}

} // namespace

// QTest::addColumn and QFETCH carry values in QVariant, so the enums used as columns need a
// metatype.
Q_DECLARE_METATYPE(Board)
Q_DECLARE_METATYPE(Section)

class TestShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The pattern matches any text, so a single Qt
    // warning fails the test even when its checks pass.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Qt Test runs these slots in the order declared, and a slot ending in _data supplies the rows
    // for the one named before the suffix. The order matters for nepaliAccountNameKeepsItsWeight,
    // whose theme stays on the application for the tests after it.
    void stateChanges();
    void shownSectionRule_data();
    void shownSectionRule();
    void initials_data();
    void initials();

    void sidebarItems_data();
    void sidebarItems();
    void foldByWidth_data();
    void foldByWidth();
    void explicitFoldStaysAtEveryWidth();
    void focusedItemKeepsFocusAcrossSections();
    void postSwitcherChoosesPost();
    void signOutFromAccountMenu();
    void stateSurvivesSignOut();
    void nepaliAccountNameKeepsItsWeight();
    void historyFetchedAgainOnReturn_data();
    void historyFetchedAgainOnReturn();

private:
    // Members are destroyed in reverse order, so the window goes before the backend whose
    // container it was built on. Keep app below backend. The shell pointer owns nothing: it points
    // into the window's widget tree.
    struct Running {
        std::unique_ptr<AppBackend> backend;
        std::unique_ptr<MavrelApp> app;
        AppShell *shell = nullptr;
    };
    // The default width of 1280 is above the 1100 from which the sidebar stays open, so tests that
    // do not care about folding see it unfolded.
    Running startSignedIn(int width = 1280, qint64 userId = dev::SeedStore::kCandidateId,
                          const QString &fullName = {});
};

void TestShell::stateChanges()
{
    // A bare container with no window: only the controller and its state are checked here.
    zp::Container c;
    ShellController &shell = c.read(shellProvider.notifier());
    QCOMPARE(c.read(shellProvider), (ShellState{Section::dashboard, ComputerTab::practical, {}}));

    shell.go(Section::computer, ComputerTab::nepali);
    shell.go(Section::explore);
    // Without a tab the stored one stays.
    QCOMPARE(shell.go(Section::computer).computerTab, ComputerTab::nepali);
    // An empty value means the user has not chosen, which leaves the fold to the window's width.
    QVERIFY(!c.read(shellProvider).menuCollapsed.has_value());

    // The argument is the fold as it is on screen now, and the opposite is stored: false gives
    // true. The stored value alone would not do, as it can be empty while the width has folded the
    // bar.
    QCOMPARE(shell.toggleMenu(false).menuCollapsed, std::optional<bool>(true));
    QCOMPARE(shell.toggleMenu(true).menuCollapsed, std::optional<bool>(false));
    // go never touches the fold.
    QCOMPARE(shell.go(Section::interview).menuCollapsed, std::optional<bool>(false));

    // An argument left out keeps the stored value, while an empty optional passed for the fold
    // clears it. The two must stay distinct, or a choice could never be taken back.
    const ShellState s = c.read(shellProvider);
    QCOMPARE(s.copyWith().menuCollapsed, std::optional<bool>(false));
    QCOMPARE(s.copyWith(std::nullopt, std::nullopt, std::optional<bool>()).menuCollapsed,
             std::optional<bool>());
}

// The stored section is what was asked for, the shown one is what the dashboard allows. A section
// that is not allowed falls back to the dashboard, while the stored value is left to the caller.
void TestShell::shownSectionRule_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<Section>("stored");
    QTest::addColumn<Section>("shown");
    // Until the dashboard has loaded nothing is known about the posts, so the stored section
    // passes through unchanged.
    QTest::newRow("not loaded keeps computer")
        << Board::onePost << false << Section::computer << Section::computer;
    QTest::newRow("no active post, interview")
        << Board::noActivePost << true << Section::interview << Section::dashboard;
    QTest::newRow("no active post, explore")
        << Board::noActivePost << true << Section::explore << Section::explore;
    QTest::newRow("active post, discussion")
        << Board::onePost << true << Section::discussion << Section::discussion;
    // An interview-only post has no computer section, so that one falls back while interview, in
    // the next row, stays.
    QTest::newRow("interview only, computer")
        << Board::interviewOnly << true << Section::computer << Section::dashboard;
    QTest::newRow("interview only, interview")
        << Board::interviewOnly << true << Section::interview << Section::interview;
}

void TestShell::shownSectionRule()
{
    QFETCH(Board, board);
    QFETCH(bool, loaded);
    QFETCH(Section, stored);
    QFETCH(Section, shown);
    setBoard(board);
    // A null pointer stands for a dashboard not loaded yet. Taking the address needs a filled
    // global, so a row with loaded set to true must not use Board::failed.
    QCOMPARE(shownSection(stored, loaded ? &*g_dashboard : nullptr), shown);
}

// At most two words count, so "Ram Bahadur Thapa" gives RB, and tabs and repeated spaces separate
// words like a single space does.
void TestShell::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("two words") << QStringLiteral("sita sharma") << QStringLiteral("SS");
    QTest::newRow("three words, runs of space")
        << QStringLiteral("  Ram  Bahadur\tThapa ") << QStringLiteral("RB");
    QTest::newRow("one word") << QStringLiteral("Gita") << QStringLiteral("G");
    QTest::newRow("empty") << QStringLiteral("   ") << QString();
    // One visible letter can be several code points: the first cluster here has four. Cutting by
    // QChar would break it, so whole grapheme clusters are taken.
    QTest::newRow("Devanagari cluster") << QStringLiteral("क्षितिज राई") << QStringLiteral("क्षिरा");
}

void TestShell::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(initialsOf(name), initials);
    // Does not depend on the row. An empty text gives "?" here, whereas initialsOf gives an empty
    // string for a name of spaces only.
    QCOMPARE(firstGrapheme(QString()), QStringLiteral("?"));
}

// Builds backend, session and window in that order and returns once the gate shows the shell. The
// session is stored before the window exists, so the start finds the user signed in.
TestShell::Running TestShell::startSignedIn(int width, qint64 userId, const QString &fullName)
{
    Running r;
    // Only the dashboard provider is replaced; other requests, such as history and sign-out, still
    // go to the backend's server, where the tests count them.
    r.backend = std::make_unique<AppBackend>(
        std::vector<zp::Override>{dashboardProvider.overrideWith(&cannedDashboard)});
    if (!fullName.isEmpty())
        r.backend->store.user(userId)->fullName = fullName;
    r.backend->storeSessionOf(userId);
    r.app = std::make_unique<MavrelApp>(r.backend->c());
    r.app->resize(width, 800);
    r.app->show();
    // QVERIFY would expand to a bare return, which does not fit a function with a result, so a
    // failed start ends the whole run with qFatal.
    if (!QTest::qWaitForWindowExposed(r.app.get()))
        qFatal("window not exposed");
    if (!waitUntil([&r] { return r.app->gate()->shown() == AuthGate::Shown::shell; }))
        qFatal("not signed in");
    // Looked up only after the gate has switched to the shell; callers use the pointer without a
    // check.
    r.shell = r.app->findChild<AppShell *>();
    return r;
}

// The shown and hidden lists are partial: a key in neither is not checked. The highlighted list is
// complete, since every visible row missing from it must be unselected.
void TestShell::sidebarItems_data()
{
    QTest::addColumn<Board>("board");
    QTest::addColumn<Section>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("highlighted");
    QTest::addColumn<Section>("page");

    const QStringList postItems{QStringLiteral("nav-dashboard"), QStringLiteral("nav-computer"),
                                QStringLiteral("nav-discussion"), QStringLiteral("nav-interview")};
    const QStringList fixed{QStringLiteral("nav-explore"), QStringLiteral("nav-support")};
    QTest::newRow("failed dashboard: all post items, no header")
        << Board::failed << Section::dashboard << postItems + fixed
        << QStringList{QStringLiteral("post-name"), QStringLiteral("nav-admin")}
        << QStringList{QStringLiteral("nav-dashboard")} << Section::dashboard;
    // The stored section is discussion, but without an active post the shown one is the dashboard.
    // Nothing is highlighted, as the rows for both are hidden.
    QTest::newRow("no active post: explore page for any section")
        << Board::noActivePost << Section::discussion << fixed
        << postItems + QStringList{QStringLiteral("post-name")} << QStringList()
        << Section::dashboard;
    QTest::newRow("no active post, explore highlighted")
        << Board::noActivePost << Section::explore << fixed << postItems
        << QStringList{QStringLiteral("nav-explore")} << Section::explore;
    // The computer row and its open sub-item are highlighted together. The sub-item is practical
    // because that is the starting tab and the test goes to the section without naming one.
    QTest::newRow("one post: plain header, sub-items under computer")
        << Board::onePost << Section::computer
        << postItems + QStringList{QStringLiteral("post-name"), QStringLiteral("nav-english"),
                                   QStringLiteral("nav-nepali"), QStringLiteral("nav-practical")}
        << QStringList{QStringLiteral("post-switcher")}
        << QStringList{QStringLiteral("nav-computer"), QStringLiteral("nav-practical")}
        << Section::computer;
    QTest::newRow("two posts: switcher, no sub-items elsewhere")
        << Board::twoPosts << Section::interview
        << QStringList{QStringLiteral("post-switcher"), QStringLiteral("post-name")}
        << QStringList{QStringLiteral("nav-english")}
        << QStringList{QStringLiteral("nav-interview")} << Section::interview;
    // The highlight follows the stored section, not the shown one: the page falls back to the
    // dashboard, yet the visible dashboard row stays unselected.
    QTest::newRow("interview only: no computer, stored computer highlights nothing")
        << Board::interviewOnly << Section::computer
        << QStringList{QStringLiteral("nav-dashboard"), QStringLiteral("nav-interview")}
        << QStringList{QStringLiteral("nav-computer"), QStringLiteral("nav-practical")}
        << QStringList() << Section::dashboard;
}

void TestShell::sidebarItems()
{
    QFETCH(Board, board);
    QFETCH(Section, stored);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, highlighted);
    QFETCH(Section, page);
    setBoard(board);
    Running r = startSignedIn();
    r.backend->c().read(shellProvider.notifier()).go(stored);
    // Waits for the fetch to end one way or the other. While it is loading the sidebar has no
    // posts to go by, and the failed board never gets a value.
    QTRY_VERIFY(board == Board::failed ? r.backend->c().read(dashboardProvider).hasError()
                                       : r.backend->c().read(dashboardProvider).hasValue());
    QWidget *bar = findVisible(QStringLiteral("sidebar"), r.app.get());
    QVERIFY(bar);
    for (const QString &key : shown)
        QVERIFY2(visible(key, bar), qPrintable(key));
    for (const QString &key : hidden)
        QVERIFY2(!visible(key, bar), qPrintable(key));
    // Goes over the rows themselves rather than the expected names, so a row highlighted by
    // mistake is caught too.
    for (NavItem *item : bar->findChildren<NavItem *>()) {
        if (item->isVisibleTo(bar))
            QCOMPARE(item->isSelected(), highlighted.contains(item->objectName()));
    }
    QTRY_COMPARE(r.shell->shownSection(), page);
    QCOMPARE(textOf(QStringLiteral("nav-support"), bar), QStringLiteral("Help: +977 9801234567"));
}

// The limit lies between 1099 and 1100, so both sides of it are tested, with one width further out
// on each side.
void TestShell::foldByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("folded");
    QTest::newRow("960 folds") << 960 << true;
    QTest::newRow("1099 folds") << 1099 << true;
    QTest::newRow("1100 stays open") << 1100 << false;
    QTest::newRow("1600 stays open") << 1600 << false;
}

void TestShell::foldByWidth()
{
    QFETCH(int, width);
    QFETCH(bool, folded);
    setBoard(Board::onePost);
    Running r = startSignedIn(width);
    // Sub-items show only under the open computer section. Elsewhere nav-english would be missing
    // at any width, and the check below would prove nothing.
    r.backend->c().read(shellProvider.notifier()).go(Section::computer);
    AppSidebar *bar = r.shell->sidebar();
    QTRY_COMPARE(bar->width(), folded ? kSidebarFolded : kSidebarUnfolded);
    QCOMPARE(bar->isFolded(), folded);
    QCOMPARE(bar->isCompact(), folded);
    // Sub-items only while there is room for labels.
    QCOMPARE(visible(QStringLiteral("nav-english"), bar), !folded);
    // A folded row has no room for its label and gives it as a tooltip; unfolded, the tooltip has
    // to be empty.
    NavItem *item = findVisibleAs<NavItem>(QStringLiteral("nav-dashboard"), bar);
    QVERIFY(item);
    QCOMPARE(item->toolTip().isEmpty(), !folded);
    QCOMPARE(findVisible(QStringLiteral("sidebar-toggle"), bar)->toolTip(),
             folded ? QStringLiteral("Expand the menu") : QStringLiteral("Collapse the menu"));
    // Unfolded, by the width or by the arrow, every label shows whole, the help number too.
    if (folded) {
        // From here on the narrow rows are unfolded by the click and the wide ones by their width,
        // and the same label checks apply to both.
        QVERIFY(click(QStringLiteral("sidebar-toggle"), bar));
        QTRY_COMPARE(bar->width(), kSidebarUnfolded);
    }
    QVERIFY(!bar->isCompact());
    for (NavItem *row : bar->findChildren<NavItem *>()) {
        if (row->isVisibleTo(bar))
            QVERIFY2(!row->isLabelCut(), qPrintable(row->label()));
    }
    auto *help = findVisibleAs<NavItem>(QStringLiteral("nav-support"), bar);
    QVERIFY(help);
    QCOMPARE(help->label(), QStringLiteral("Help: +977 9801234567"));
    // The help row may be up to 2 pixels smaller than body text so that its number fits; an
    // ordinary row has exactly the body size.
    QVERIFY(help->labelStyle().pixelSize >= TextStyles::body().pixelSize - 2);
    QCOMPARE(item->labelStyle().pixelSize, TextStyles::body().pixelSize);
}

// A click on the arrow stores a choice that takes precedence over the width. At 1000 the bar folds
// by itself and the click opens it; folded again at 1300, it stays folded at 1500, where the width
// alone would leave it open.
void TestShell::explicitFoldStaysAtEveryWidth()
{
    setBoard(Board::onePost);
    Running r = startSignedIn(1000);
    AppSidebar *bar = r.shell->sidebar();
    QTRY_COMPARE(bar->width(), kSidebarFolded);
    QVERIFY(click(QStringLiteral("sidebar-toggle"), bar));
    QCOMPARE(r.backend->c().read(shellProvider).menuCollapsed, std::optional<bool>(false));
    QTRY_COMPARE(bar->width(), kSidebarUnfolded);
    r.app->resize(1300, 800);
    // The shell gets its new width through the layout, so the fold is checked only once the resize
    // has arrived.
    QTRY_COMPARE(r.shell->width(), 1300);
    QVERIFY(!bar->isFolded());
    QVERIFY(click(QStringLiteral("sidebar-toggle"), bar));
    QTRY_COMPARE(bar->width(), kSidebarFolded);
    r.app->resize(1500, 800);
    QTRY_COMPARE(r.shell->width(), 1500);
    QVERIFY(bar->isFolded());
}

void TestShell::focusedItemKeepsFocusAcrossSections()
{
    setBoard(Board::onePost);
    Running r = startSignedIn();
    // A widget reports focus only in the active window, so the window is activated before any
    // focus check.
    QApplication::setActiveWindow(r.app.get());
    QVERIFY(QTest::qWaitForWindowActive(r.app.get()));
    // The dashboard's arrival can change which rows the sidebar has, so the row is picked after
    // it.
    QTRY_VERIFY(r.backend->c().read(dashboardProvider).hasValue());
    AppSidebar *bar = r.shell->sidebar();
    // Turns null if the row is deleted. Together with the fresh lookup below it shows that the row
    // was updated in place, not replaced by a new one that would lack the focus.
    QPointer<NavItem> item = findVisibleAs<NavItem>(QStringLiteral("nav-interview"), bar);
    QVERIFY(item);
    item->setFocus(Qt::TabFocusReason);
    QTest::keyClick(item, Qt::Key_Return);
    // The shell opens the page and updates the sidebar; the row that was used keeps the keys.
    QTRY_COMPARE(r.shell->shownSection(), Section::interview);
    QCOMPARE(findVisibleAs<NavItem>(QStringLiteral("nav-interview"), bar), item.data());
    QVERIFY(item->isSelected());
    QVERIFY(item->hasFocus());
}

void TestShell::postSwitcherChoosesPost()
{
    setBoard(Board::twoPosts);
    Running r = startSignedIn();
    zp::Container &c = r.backend->c();
    // Starts outside the post's own sections: choosing a post from explore leads to the dashboard,
    // while choosing one from discussion, further down, keeps the section.
    c.read(shellProvider.notifier()).go(Section::explore);
    QWidget *switcher = waitForVisible(QStringLiteral("post-switcher"), 5000, r.app.get());
    QVERIFY(switcher);
    QCOMPARE(switcher->toolTip(), QStringLiteral("Switch post"));
    auto *menu = switcher->findChild<QMenu *>();
    QVERIFY(menu);
    QAction *second = menu->findChild<QAction *>(QStringLiteral("switch-post-8"));
    QVERIFY(second);
    // "&" is not taken for a mnemonic.
    QCOMPARE(second->text(), QStringLiteral("Nayab Subba && Kharidar"));
    // Triggers the action directly, so the menu need not be opened. The canned dashboard still
    // names post 7 as active, so the 8 read next can only come from this choice.
    second->trigger();
    QCOMPARE(c.read(activePostIdProvider), std::optional<qint64>(8));
    QCOMPARE(c.read(shellProvider).section, Section::dashboard);

    c.read(shellProvider.notifier()).go(Section::discussion);
    // Looked up again instead of reusing the earlier pointer, which may be stale after the post
    // and section changed.
    switcher = waitForVisible(QStringLiteral("post-switcher"), 5000, r.app.get());
    QVERIFY(switcher);
    QAction *first =
        switcher->findChild<QMenu *>()->findChild<QAction *>(QStringLiteral("switch-post-7"));
    first->trigger();
    QCOMPARE(c.read(activePostIdProvider), std::optional<qint64>(7));
    QCOMPARE(c.read(shellProvider).section, Section::discussion);
}

void TestShell::signOutFromAccountMenu()
{
    setBoard(Board::onePost);
    Running r = startSignedIn();
    QWidget *tile = findVisible(QStringLiteral("account-tile"), r.app.get());
    QVERIFY(tile);
    QCOMPARE(textOf(QStringLiteral("account-initials"), tile), QStringLiteral("SS"));
    auto *menu = tile->findChild<QMenu *>(QStringLiteral("account-menu"));
    // Over the tile and at least as wide as it.
    QVERIFY(click(tile));
    QTRY_VERIFY(menu->isVisible());
    // The menu's geometry is in screen coordinates because it is a window of its own, so the
    // tile's corner is mapped to the screen before comparing.
    QCOMPARE(menu->geometry().left(), tile->mapToGlobal(QPoint(0, 0)).x());
    QVERIFY2(menu->width() >= tile->width(),
             qPrintable(QStringLiteral("menu %1, tile %2").arg(menu->width()).arg(tile->width())));
    // The popup is closed first and the action triggered by hand, so the sign-out does not depend
    // on where the menu's rows lie.
    menu->close();
    QAction *signOut = menu->findChild<QAction *>(QStringLiteral("account-sign-out"));
    QVERIFY(signOut);
    signOut->trigger();
    QTRY_COMPARE(r.app->gate()->shown(), AuthGate::Shown::guest);
    QVERIFY(waitForVisible(QStringLiteral("guest-sign-in"), 5000, r.app.get()));
    // Signed out by choice: no notice.
    QVERIFY(!findVisible(QStringLiteral("guest-notice"), r.app.get()));
    // The gate may switch before the request reaches the server, hence the wait. Exactly one
    // logout is expected.
    QTRY_COMPARE(r.backend->server.log("POST", QStringLiteral("/auth/logout")).size(), 1);
}

// The shell state lives in the container, which outlasts the session, so section and tab are still
// there when the guest page shows. Both differ from the starting values, dashboard and practical,
// so a reset would be noticed.
void TestShell::stateSurvivesSignOut()
{
    setBoard(Board::onePost);
    Running r = startSignedIn();
    zp::Container &c = r.backend->c();
    c.read(shellProvider.notifier()).go(Section::computer, ComputerTab::english);
    auto out = start(c.read(authProvider.notifier()).logout());
    QTRY_VERIFY(out->done);
    QTRY_COMPARE(r.app->gate()->shown(), AuthGate::Shown::guest);
    QCOMPARE(c.read(shellProvider).computerTab, ComputerTab::english);
    QCOMPARE(c.read(shellProvider).section, Section::computer);
}

void TestShell::nepaliAccountNameKeepsItsWeight()
{
    // The program's fonts and look, as main() sets them (this suite runs last with them).
    applyTheme(*qApp);
    setBoard(Board::onePost);
    Running r = startSignedIn(1280, dev::SeedStore::kCandidateId, QStringLiteral("सीता शर्मा"));
    QWidget *name = findVisible(QStringLiteral("account-name"), r.app.get());
    QVERIFY(name);
    QCOMPARE(textOf(name), QStringLiteral("सीता शर्मा"));
    const QFont font = name->font();
    // The name must ask for more than normal weight, and the text must then be drawn in that one
    // weight. A second or different entry in the list would mean that part of the Devanagari text
    // came out lighter or heavier.
    QVERIFY(font.weight() > QFont::Normal);
    QCOMPARE(drawnWeights(textOf(name), font), QList<int>{font.weight()});
    QVERIFY(!saveScreenshot(r.app.get(), QStringLiteral("shell-account-nepali")).isEmpty());
}

// Each row enters a section, leaves by way of another and comes back. The dashboard rows matter
// most, because that page watches the same list and could keep the old one in use.
void TestShell::historyFetchedAgainOnReturn_data()
{
    QTest::addColumn<Section>("section");
    QTest::addColumn<Section>("via");
    QTest::addColumn<QString>("path");
    const QString interviews = QStringLiteral("/me/interview-sessions");
    const QString discussions = QStringLiteral("/me/discussion-sessions");
    QTest::newRow("interview, back from the computer section")
        << Section::interview << Section::computer << interviews;
    QTest::newRow("interview, back from the dashboard")
        << Section::interview << Section::dashboard << interviews;
    QTest::newRow("discussion, back from the computer section")
        << Section::discussion << Section::computer << discussions;
    QTest::newRow("discussion, back from explore")
        << Section::discussion << Section::explore << discussions;
    QTest::newRow("discussion, back from the dashboard")
        << Section::discussion << Section::dashboard << discussions;
}

// A section's history is fetched again each time it is entered, also while the dashboard,
// built first and kept while hidden, watches the same list.
void TestShell::historyFetchedAgainOnReturn()
{
    QFETCH(Section, section);
    QFETCH(Section, via);
    QFETCH(QString, path);
    setBoard(Board::onePost);
    Running r = startSignedIn();
    zp::Container &c = r.backend->c();
    QTRY_COMPARE(r.shell->shownSection(), Section::dashboard);
    const auto fetches = [&r, &path] { return r.backend->server.log("GET", path).size(); };
    c.read(shellProvider.notifier()).go(section);
    QTRY_COMPARE(r.shell->shownSection(), section);
    // At least one, not exactly one: the dashboard watches the list too and may have fetched it
    // already.
    QTRY_VERIFY(fetches() >= 1);
    // The list has come in (a read here would hold the provider alive).
    QVERIFY(waitUntil([&r] { return !findVisible(QStringLiteral("history-loading"), r.shell); }));
    // The baseline is taken after the list has come in, so a late first request is not mistaken
    // for the one made on return.
    const qsizetype before = fetches();
    // Turns null once the page is deleted. The wait below relies on this to know that the page no
    // longer watches the list.
    const QPointer<LiveSectionPage> left = r.shell->findChild<LiveSectionPage *>();
    QVERIFY(left);
    c.read(shellProvider.notifier()).go(via);
    QTRY_COMPARE(r.shell->shownSection(), via);
    QTRY_VERIFY(left.isNull());
    // A list no one watches any longer is dropped on a later turn of the loop, as between clicks.
    bool turned = false;
    // A queued call runs only when control is back in the event loop, so the flag shows that a
    // turn has passed.
    QMetaObject::invokeMethod(
        qApp, [&turned] { turned = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(turned);
    c.read(shellProvider.notifier()).go(section);
    QTRY_COMPARE(r.shell->shownSection(), section);
    // One more than the baseline, for example 3 after 2: the return fetches the list again, and
    // does it once.
    QTRY_COMPARE(fetches(), before + 1);
}

// Creates the application object and runs the slots. The moc include below is needed because a
// class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
