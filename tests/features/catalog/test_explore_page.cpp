// The explore page against the development backend, signed in and signed out: what shows while
// the catalogue loads or fails, the search and the filters with their stored and effective
// values, the post cards, and where a card leads.
#include "catalog_fixture.h"

#include "features/catalog/explore_page.h"
#include "features/catalog/post_detail_screen.h"
#include "features/dashboard/dashboard_body.h"
#include "features/shell/section_pages.h"
#include "features/shell/shell_state.h"
#include "kit/widgets/tag_badge.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

// Builds one post as the backend sends it. A missing level or commission becomes a JSON null and
// not a missing key, and the nullptr is tested before Json sees it. Tests change other keys
// afterwards with update().
Json postJson(qint64 id, const char *name, const char *level, const char *commission)
{
    Json post{{"id", id},
              {"slug", "post-" + std::to_string(id)},
              {"name", name},
              {"description", ""},
              {"level", level ? Json(level) : Json(nullptr)},
              {"commission", commission ? Json(commission) : Json(nullptr)},
              {"interview_only", false},
              {"has_discussion", true},
              {"from_price_npr", nullptr},
              {"plan_count", 1}};
    return post;
}

// Two posts of the central commission, one of Koshi without a level, one without a commission.
Json fourPosts()
{
    return Json::array({postJson(1, "Computer Operator", "Fifth", "Central"),
                        postJson(2, "Kharidar", nullptr, "Koshi"),
                        postJson(3, "Nayab Subba", "Non-gazetted first class", nullptr),
                        postJson(4, "Section Officer", "Officer", "Central")});
}

// Reads object names and not texts: the names carry the plain value, while the texts are what the
// user reads, such as "Central PSC".
QStringList actionNames(QMenu *menu)
{
    QStringList names;
    for (QAction *a : menu->actions())
        names.append(a->objectName());
    return names;
}

} // namespace

// Each test gets a new fixture with a development backend. A test sets m_catalogue or scripts an
// answer, starts the fixture, places the page and then looks for widgets by object name. Changes
// that come through the backend arrive later, so the checks after them wait, with QTRY macros or
// waitForVisible().
class TestExplorePage : public QObject {
    Q_OBJECT

    std::unique_ptr<CatalogFixture> m_f;
    // The answer to the catalogue request. The handler set in init() reads it at each request, so
    // a change counts from the next fetch on.
    Json m_catalogue;

    // Call it after start(). Tests that script an answer for the first load do so before this
    // call, because placing the page sets off the fetches.
    ExplorePage *page() { return m_f->place(new ExplorePage(m_f->home)); }
    // Gives nullptr when the fixture does not start or the page is not visible within 5 seconds,
    // so callers check the result before they use it.
    ExplorePage *shownPage(bool signedIn = false)
    {
        if (!m_f->start(signedIn))
            return nullptr;
        ExplorePage *p = page();
        return waitForVisible(u"explore-page"_s, 5000, p) ? p : nullptr;
    }
    // The new list has to be in place before the provider is invalidated, or the fetch could still
    // bring the old one. The page changes later, so callers wait for the result.
    void serveAgain(Json list)
    {
        m_catalogue = std::move(list);
        m_f->c().invalidate(catalogProvider);
    }
    // The cards shown, in the order they stand.
    QList<qint64> shownIds(ExplorePage *p)
    {
        // Pairs of height on the page and id. Sorting the pairs puts the cards from top to bottom,
        // and by id where two stand at the same height.
        QList<std::pair<int, qint64>> found;
        for (QWidget *w : p->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            // 13 is the length of "explore-post-", so "explore-post-12" gives 12. The position is
            // mapped to the page because a card's own y counts from its direct parent.
            if (name.startsWith(u"explore-post-"_s) && w->isVisible())
                found.append({w->mapTo(p, QPoint()).y(), name.mid(13).toLongLong()});
        }
        std::sort(found.begin(), found.end());
        QList<qint64> ids;
        for (const auto &f : found)
            ids.append(f.second);
        return ids;
    }
    // Triggers the menu item without opening the menu. An empty value picks the item that ends in
    // "-all".
    static void choose(ExplorePage *p, const QString &menu, const QString &value)
    {
        auto *m = p->findChild<QMenu *>(u"explore-"_s + menu + u"-menu"_s);
        QVERIFY(m);
        for (QAction *a : m->actions())
            if (a->objectName() ==
                u"explore-"_s + menu + (value.isEmpty() ? u"-all"_s : u"-"_s + value))
                return a->trigger();
        // Reached only when no item carries the value, because the loop returns on the first
        // match.
        QFAIL(qPrintable(u"no item "_s + value));
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Runs before each test and each data row, so request counts, scripted answers and the state
    // of the providers do not carry over.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_catalogue = fourPosts();
        m_f = std::make_unique<CatalogFixture>();
        // The handler captures this and not a copy of the list, which is what lets serveAgain()
        // change the answer of a running backend.
        m_f->backend->server.on("GET", u"/catalog/posts"_s, [this](const dev::Request &) {
            return dev::Response::json(m_catalogue);
        });
    }
    // Also runs after a failed test, so the old window and backend are gone before init() makes
    // new ones.
    void cleanup() { m_f.reset(); }

    void skeletonOnlyOnTheFirstLoad();
    void noticesComeWithTheFirstList();
    void failureShowsOnlyTheErrorAndRetries();
    void searchAndFilters_data();
    void searchAndFilters();
    void storedFilterOutlivesACatalogueWithoutIt();
    void menusOfferWhatTheCatalogueHas();
    void emptyCatalogue();
    void cards_data();
    void cards();
    void ownPostGoesToTheDashboard();
    void otherPostOpensThePostPage_data();
    void otherPostOpensThePostPage();
    void searchBarLayout_data();
    void searchBarLayout();
    void shellAndGuestHomeShowThisPage();
    void ownPostFromTheDashboardInItsPlace();
    void screenshots();
};

void TestExplorePage::skeletonOnlyOnTheFirstLoad()
{
    QVERIFY(m_f->start(false));
    dev::Response held = dev::Response::json(fourPosts());
    // An answer with a tag is kept back by the server until release() is called with that tag,
    // which makes the loading state last long enough to check.
    held.holdTag = u"catalogue"_s;
    m_f->backend->server.script("GET", u"/catalog/posts"_s, held);
    ExplorePage *p = page();
    QVERIFY(waitForVisible(u"explore-skeleton"_s, 5000, p));
    QVERIFY(!findVisible(u"explore-page"_s, p));
    // Waits until the request has arrived at the server, so that the release finds an answer to
    // let go.
    QTRY_COMPARE(m_f->backend->server.heldCount(u"catalogue"_s), 1);
    m_f->backend->server.release(u"catalogue"_s);
    QVERIFY(waitForVisible(u"explore-page"_s, 5000, p));
    QVERIFY(!findVisible(u"explore-skeleton"_s, p));
    QCOMPARE(textOf(u"explore-count"_s, p), u"4 preparation posts"_s);

    // A fetch again keeps the list on screen until the answer is there.
    Json three = fourPosts();
    // One post fewer makes the second answer visible in the count line, 3 in place of 4.
    three.erase(three.begin());
    held = dev::Response::json(three);
    held.holdTag = u"again"_s;
    m_f->backend->server.script("GET", u"/catalog/posts"_s, held);
    m_f->c().invalidate(catalogProvider);
    // The second request is now open and unanswered, so the next two checks see the page in the
    // middle of a fetch.
    QTRY_COMPARE(m_f->backend->server.heldCount(u"again"_s), 1);
    QVERIFY(findVisible(u"explore-page"_s, p));
    QVERIFY(!findVisible(u"explore-skeleton"_s, p));
    m_f->backend->server.release(u"again"_s);
    QTRY_COMPARE(textOf(u"explore-count"_s, p), u"3 preparation posts"_s);
    QVERIFY(!findVisible(u"explore-skeleton"_s, p));
}

// The notices are asked for beside the catalogue: the first list shows with its notice in place,
// instead of moving down when it comes.
void TestExplorePage::noticesComeWithTheFirstList()
{
    QVERIFY(m_f->start(false));
    dev::Response held = dev::Response::json(fourPosts());
    held.holdTag = u"catalogue"_s;
    m_f->backend->server.script("GET", u"/catalog/posts"_s, held);
    ExplorePage *p = page();
    // The catalogue answer is still held when the notices are asked for, which proves that the
    // second request does not wait for the first.
    QTRY_COMPARE(m_f->backend->server.heldCount(u"catalogue"_s), 1);
    QTRY_COMPARE(m_f->requests(u"/catalog/notices"_s), 1);
    m_f->backend->server.release(u"catalogue"_s);
    QVERIFY(waitForVisible(u"explore-page"_s, 5000, p));
    // Looks once and does not wait: the notice has to be there at the moment the list appears.
    QVERIFY(findVisible(u"notice-1"_s, p));
    // Still one request, so showing the list did not ask for the notices again.
    QCOMPARE(m_f->requests(u"/catalog/notices"_s), 1);
}

void TestExplorePage::failureShowsOnlyTheErrorAndRetries()
{
    QVERIFY(m_f->start(false));
    // A scripted answer serves one request. The retry below gets the list from the handler of
    // init() again.
    m_f->backend->server.script("GET", u"/catalog/posts"_s,
                                dev::Response::error(500, u"The catalogue is down"_s));
    ExplorePage *p = page();
    QVERIFY(waitForVisible(u"explore-error"_s, 5000, p));
    // The message from the backend's answer is shown word for word.
    QCOMPARE(textOf(u"backend-error-text"_s, p), u"The catalogue is down"_s);
    QVERIFY(!findVisible(u"explore-page"_s, p));
    QVERIFY(!findVisible(u"explore-skeleton"_s, p));
    QVERIFY(findVisible(u"backend-error-sign-out"_s, p));

    // Taken before the click, so the comparison below proves that one retry makes exactly one
    // request.
    const qsizetype fetches = m_f->requests(u"/catalog/posts"_s);
    QVERIFY(click(u"backend-error-retry"_s, p));
    QVERIFY(waitForVisible(u"explore-page"_s, 5000, p));
    QCOMPARE(m_f->requests(u"/catalog/posts"_s), fetches + 1);
    QVERIFY(!findVisible(u"explore-error"_s, p));

    // A failure after a list: the error alone, and the search typed before comes back with the
    // list.
    QVERIFY(typeInto(u"explore-search"_s, u"kharidar"_s, p));
    m_f->backend->server.script("GET", u"/catalog/posts"_s, dev::Response::error(503, u"Busy"_s));
    m_f->c().invalidate(catalogProvider);
    QVERIFY(waitForVisible(u"explore-error"_s, 5000, p));
    QVERIFY(!findVisible(u"explore-page"_s, p));
    dev::Response held = dev::Response::json(fourPosts());
    // Holding the retry shows the state in between: the error stays until the answer is there, and
    // the skeleton does not come back.
    held.holdTag = u"retry"_s;
    m_f->backend->server.script("GET", u"/catalog/posts"_s, held);
    QVERIFY(click(u"backend-error-retry"_s, p));
    QTRY_COMPARE(m_f->backend->server.heldCount(u"retry"_s), 1);
    QVERIFY(findVisible(u"explore-error"_s, p));
    QVERIFY(!findVisible(u"explore-skeleton"_s, p));
    m_f->backend->server.release(u"retry"_s);
    QVERIFY(waitForVisible(u"explore-page"_s, 5000, p));
    // Post 2 alone is shown because "kharidar" is still in the search field; the page kept it
    // through the error.
    QCOMPARE(shownIds(p), (QList<qint64>{2}));
}

// An empty query, psc or level means that the test leaves that control alone. The psc column holds
// the bare commission, without the PSC that the button adds.
void TestExplorePage::searchAndFilters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("psc");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QString>("count");
    QTest::newRow("nothing chosen") << QString() << QString() << QString()
                                    << QList<qint64>{1, 2, 3, 4} << u"4 preparation posts"_s;
    // The typed text goes through the same search as in filterPosts(): the blanks at the ends are
    // dropped, and both posts of Central match.
    QTest::newRow("commission and PSC typed")
        << u" Central PSC "_s << QString() << QString() << QList<qint64>{1, 4}
        << u"2 of 4 preparation posts"_s;
    QTest::newRow("commission menu") << QString() << u"Koshi"_s << QString() << QList<qint64>{2}
                                     << u"1 of 4 preparation posts"_s;
    QTest::newRow("level menu") << QString() << QString() << u"Officer"_s << QList<qint64>{4}
                                << u"1 of 4 preparation posts"_s;
    QTest::newRow("both menus") << QString() << u"Central"_s << u"Fifth"_s << QList<qint64>{1}
                                << u"1 of 4 preparation posts"_s;
    // The menu leaves posts 1 and 4, and the search then keeps the one with "officer" in it.
    QTest::newRow("menu and search") << u"officer"_s << u"Central"_s << QString()
                                     << QList<qint64>{4} << u"1 of 4 preparation posts"_s;
    QTest::newRow("no match") << u"zzz"_s << QString() << QString() << QList<qint64>{}
                              << u"0 of 4 preparation posts"_s;
}

void TestExplorePage::searchAndFilters()
{
    QFETCH(QString, query);
    QFETCH(QString, psc);
    QFETCH(QString, level);
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, count);
    ExplorePage *p = shownPage();
    QVERIFY(p);
    // With nothing chosen there is nothing to clear, so the button is absent at first.
    QVERIFY(!findVisible(u"explore-clear"_s, p));
    if (!query.isEmpty())
        QVERIFY(typeInto(u"explore-search"_s, query, p));
    if (!psc.isEmpty())
        choose(p, u"psc"_s, psc);
    if (!level.isEmpty())
        choose(p, u"level"_s, level);
    // Waits for the cards to settle; the checks after it look once.
    QTRY_COMPARE(shownIds(p), ids);
    QCOMPARE(textOf(u"explore-count"_s, p), count);
    const bool filtered = !query.isEmpty() || !psc.isEmpty() || !level.isEmpty();
    QCOMPARE(findVisible(u"explore-clear"_s, p) != nullptr, filtered);
    // The message for no match comes exactly when no card is left.
    QCOMPARE(findVisible(u"explore-none"_s, p) != nullptr, ids.isEmpty());
    // The button shows the choice itself, with PSC added to a commission. The level in the next
    // line is shown as it is.
    QCOMPARE(textOf(u"explore-psc"_s, p), psc.isEmpty() ? u"All PSC"_s : psc + u" PSC"_s);
    QCOMPARE(textOf(u"explore-level"_s, p), level.isEmpty() ? u"All levels"_s : level);
    if (!filtered)
        return;

    // Clear empties the search and both menus at once.
    QVERIFY(click(ids.isEmpty() ? u"explore-none-clear"_s : u"explore-clear"_s, p));
    // All four posts are back whichever button was clicked: the one in the message for no match,
    // when the list was empty, or the one beside the results.
    QTRY_COMPARE(shownIds(p), (QList<qint64>{1, 2, 3, 4}));
    QCOMPARE(textOf(u"explore-search"_s, p), QString());
    QCOMPARE(textOf(u"explore-psc"_s, p), u"All PSC"_s);
    QCOMPARE(textOf(u"explore-level"_s, p), u"All levels"_s);
    QCOMPARE(textOf(u"explore-count"_s, p), u"4 preparation posts"_s);
    QVERIFY(!findVisible(u"explore-clear"_s, p));
    QVERIFY(!findVisible(u"explore-none"_s, p));
}

// The page keeps the level the user chose apart from the level in effect. When the catalogue no
// longer has the chosen one, the list is unfiltered, and the choice takes effect again once it
// returns.
void TestExplorePage::storedFilterOutlivesACatalogueWithoutIt()
{
    ExplorePage *p = shownPage();
    QVERIFY(p);
    choose(p, u"level"_s, u"Officer"_s);
    QCOMPARE(shownIds(p), (QList<qint64>{4}));

    Json without = fourPosts();
    // Index 3 is post 4, the one post with the level Officer.
    without.erase(without.begin() + 3);
    serveAgain(without);
    QTRY_COMPARE(shownIds(p), (QList<qint64>{1, 2, 3}));
    // The button shows the level in effect, while levelFilter() in the next line still returns the
    // stored one.
    QCOMPARE(textOf(u"explore-level"_s, p), u"All levels"_s);
    QCOMPARE(p->levelFilter(), u"Officer"_s);
    // The stored choice is not empty, so Clear stays.
    QVERIFY(findVisible(u"explore-clear"_s, p));
    // No level is in effect, so all three posts match and the line has no "of" part.
    QCOMPARE(textOf(u"explore-count"_s, p), u"3 preparation posts"_s);

    // Nothing is chosen again here. The stored level alone narrows the list to post 4 once more.
    serveAgain(fourPosts());
    QTRY_COMPARE(shownIds(p), (QList<qint64>{4}));
    QCOMPARE(textOf(u"explore-level"_s, p), u"Officer"_s);
}

void TestExplorePage::menusOfferWhatTheCatalogueHas()
{
    // Set before shownPage(), so the first fetch already brings this list. The commissions are out
    // of order on purpose, and none of the posts has a level.
    m_catalogue =
        Json::array({postJson(1, "A", nullptr, "Lumbini"), postJson(2, "B", nullptr, "Central"),
                     postJson(3, "C", nullptr, "abc"), postJson(4, "D", nullptr, "Zed"),
                     postJson(5, "E", nullptr, "Koshi")});
    ExplorePage *p = shownPage();
    QVERIFY(p);
    // No post has a level: no level menu.
    QVERIFY(findVisible(u"explore-psc"_s, p));
    QVERIFY(!findVisible(u"explore-level"_s, p));
    auto *menu = p->findChild<QMenu *>(u"explore-psc-menu"_s);
    QVERIFY(menu);
    // The item for all comes first, then the commissions with a fixed place, then the others by
    // character code, "Zed" before "abc".
    QCOMPARE(actionNames(menu),
             (QStringList{u"explore-psc-all"_s, u"explore-psc-Central"_s, u"explore-psc-Koshi"_s,
                          u"explore-psc-Lumbini"_s, u"explore-psc-Zed"_s, u"explore-psc-abc"_s}));
    // The shown text has PSC added, while the object name ends in the bare commission that
    // choose() looks for.
    QCOMPARE(menu->actions().at(0)->text(), u"All PSC"_s);
    QCOMPARE(menu->actions().at(1)->text(), u"Central PSC"_s);
    QVERIFY(menu->actions().at(0)->isChecked());
    choose(p, u"psc"_s, u"Zed"_s);
    QCOMPARE(shownIds(p), (QList<qint64>{4}));
    QVERIFY(!menu->actions().at(0)->isChecked());
    // Index 4 is Zed, after the item for all, Central, Koshi and Lumbini. The tick has moved there
    // from index 0.
    QVERIFY(menu->actions().at(4)->isChecked());

    // The face opens the menu under itself, the list at least as wide as the face.
    QVERIFY(click(u"explore-psc"_s, p));
    QTRY_VERIFY(menu->isVisible());
    QWidget *face = findVisible(u"explore-psc"_s, p);
    // The menu is a window of its own, so the top of the button is turned into screen coordinates
    // before the two are compared.
    QVERIFY(menu->geometry().top() >= face->mapToGlobal(QPoint(0, 0)).y());
    QVERIFY2(menu->width() >= face->width(),
             qPrintable(u"menu %1, face %2"_s.arg(menu->width()).arg(face->width())));
    // The menu is closed before the next catalogue takes its button away.
    menu->close();

    // The opposite case: one post with a level and no commission. The level menu appears and the
    // commission menu goes.
    serveAgain(Json::array({postJson(9, "Only", "Fifth", nullptr)}));
    QTRY_VERIFY(findVisible(u"explore-level"_s, p));
    QVERIFY(!findVisible(u"explore-psc"_s, p));
}

// An empty catalogue is an answer and not an error: title, tiles and search field stay, and a
// message stands where the cards would be.
void TestExplorePage::emptyCatalogue()
{
    m_catalogue = Json::array();
    ExplorePage *p = shownPage();
    QVERIFY(p);
    QCOMPARE(textOf(u"explore-title"_s, p), u"Explore posts"_s);
    QVERIFY(findVisible(u"explore-tiles"_s, p));
    QVERIFY(findVisible(u"explore-search"_s, p));
    QVERIFY(!findVisible(u"explore-psc"_s, p));
    QVERIFY(!findVisible(u"explore-level"_s, p));
    QCOMPARE(textOf(u"explore-count"_s, p), u"0 preparation posts"_s);
    QCOMPARE(textOf(u"explore-empty"_s, p), u"No posts are available yet."_s);
    QVERIFY(!findVisible(u"explore-clear"_s, p));
    // Typing brings the button to clear, but the message remains the one for an empty catalogue,
    // because no search could match here.
    QVERIFY(typeInto(u"explore-search"_s, u"x"_s, p));
    QVERIFY(findVisible(u"explore-clear"_s, p));
    QVERIFY(findVisible(u"explore-empty"_s, p));
    QVERIFY(!findVisible(u"explore-none"_s, p));
}

// Each row gives one post and what its card shows. The post travels as JSON text, which cards()
// parses back into the catalogue.
void TestExplorePage::cards_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    // "key=text" of what shows, and the keys that must not.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    // The extra keys replace those of postJson(), so a price given here takes the place of its
    // null.
    const auto with = [](qint64 id, const char *level, const char *commission, Json extra) {
        Json post = postJson(id, "Computer Operator", level, commission);
        post.update(extra);
        return QByteArray::fromStdString(post.dump());
    };
    // A guest sees "View" and the price, with 1500 written as 1,500. The discussion and the
    // interview belong to the format line, but without dates they get no badge.
    QTest::newRow("guest: a skill test soon and a price")
        << false
        << with(12, "Fifth", "Lok Sewa",
                {{"computer_test_date", dayFromToday(3)}, {"from_price_npr", 1500}})
        << qint64(12)
        << QStringList{u"explore-facts-12=Fifth · Lok Sewa PSC"_s,
                       u"explore-format-12=Computer test, group discussion and interview"_s,
                       u"explore-skill-12=Skill test starts in 3 days"_s,
                       u"explore-price-12=From NPR 1,500"_s, u"explore-open-12=View"_s}
        << QStringList{u"explore-yours-12"_s, u"explore-discussion-12"_s,
                       u"explore-interview-12"_s};
    // Post 12 is in the fixture's dashboard, so the card says "Yours" and "Open", and the price is
    // left out although the post has one. Without a commission the facts are the level alone, with
    // no dot.
    QTest::newRow("signed in: one's own post")
        << true << with(12, "Fifth", nullptr, {{"from_price_npr", 1500}}) << qint64(12)
        << QStringList{u"explore-facts-12=Fifth"_s, u"explore-yours-12=Yours"_s,
                       u"explore-open-12=Open"_s}
        << QStringList{u"explore-price-12"_s};
    QTest::newRow("signed in: another post")
        << true
        << with(7, nullptr, "Koshi",
                {{"from_price_npr", 1000}, {"interview_only", true}, {"has_discussion", false}})
        << qint64(7)
        << QStringList{u"explore-facts-7=Koshi PSC"_s, u"explore-format-7=Interview only"_s,
                       u"explore-price-7=From NPR 1,000"_s, u"explore-open-7=View"_s}
        << QStringList{u"explore-yours-7"_s};
    // The interview ran from yesterday to tomorrow, so it counts as running. There is no level,
    // commission, price or test date, and the card leaves out each of those lines.
    QTest::newRow("phases in order: running interview, discussion far off")
        << false
        << with(5, nullptr, nullptr,
                {{"interview_date", dayFromToday(-1)},
                 {"interview_end_date", dayFromToday(1)},
                 {"discussion_date", dayFromToday(10)}})
        << qint64(5)
        << QStringList{u"explore-discussion-5=Group discussion starts in 10 days"_s,
                       u"explore-interview-5=Interview is running"_s}
        << QStringList{u"explore-facts-5"_s, u"explore-price-5"_s, u"explore-skill-5"_s};
    // The test was nine days ago and is over, so no badge is left and the row for badges goes too.
    // The format line still names the test, because it does not depend on the dates.
    QTest::newRow("nothing to badge: no badge row")
        << false
        << with(6, "Officer", nullptr,
                {{"computer_test_date", dayFromToday(-9)}, {"has_discussion", false}})
        << qint64(6) << QStringList{u"explore-format-6=Computer test and interview"_s}
        << QStringList{u"explore-badges-6"_s, u"explore-skill-6"_s};
}

void TestExplorePage::cards()
{
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    m_catalogue = Json::array({Json::parse(json.toStdString())});
    ExplorePage *p = shownPage(signedIn);
    QVERIFY(p);
    // Whether a post is one's own comes from the dashboard, which loads apart from the catalogue.
    // Without this wait the checks for absent parts could look too early.
    if (signedIn)
        QTRY_VERIFY(m_f->c().read(dashboardProvider).hasValue());
    QVERIFY(findVisible(u"explore-post-"_s + QString::number(id), p));
    for (const QString &pair : shown) {
        // Splits at the first "=": the key is before it, and the text is all that follows, so the
        // text may contain the sign itself.
        const QString key = pair.section(u'=', 0, 0);
        const QString text = pair.section(u'=', 1);
        QWidget *w = findVisible(key, p);
        QVERIFY2(w, qPrintable(key));
        // A badge gives its text through label(), so it is read apart from the other widgets.
        if (auto *badge = qobject_cast<TagBadge *>(w))
            QTRY_COMPARE(badge->label(), text);
        else
            QTRY_COMPARE(textOf(w), text);
    }
    // Comes last, when the waits above have let the card settle, because these checks look once.
    for (const QString &key : absent)
        QVERIFY2(!findVisible(key, p), qPrintable(key));
}

void TestExplorePage::ownPostGoesToTheDashboard()
{
    m_catalogue = Json::array({postJson(12, "Computer Operator", "Fifth", "Lok Sewa"),
                               postJson(7, "Nayab Subba", nullptr, "Lok Sewa")});
    QVERIFY(m_f->start(true));
    // Until the dashboard is there no post is one's own.
    dev::Response held = dev::Response::raw(500, R"({"detail":"down"})", "application/json");
    // The failure is held so that two states can be checked one after the other: a dashboard that
    // is still loading and one that failed.
    held.holdTag = u"dashboard"_s;
    m_f->backend->server.script("GET", u"/me/dashboard"_s, held);
    ExplorePage *p = page();
    QVERIFY(waitForVisible(u"explore-page"_s, 5000, p));
    QTRY_COMPARE(m_f->backend->server.heldCount(u"dashboard"_s), 1);
    QCOMPARE(textOf(u"explore-open-12"_s, p), u"View"_s);
    m_f->backend->server.release(u"dashboard"_s);
    // A failed dashboard leaves every post another's.
    QTRY_VERIFY(m_f->c().read(dashboardProvider).hasError());
    QCOMPARE(textOf(u"explore-open-12"_s, p), u"View"_s);
    // The failure was scripted for one request, so this fetch gets the fixture's own dashboard. It
    // has post 12 and not post 7.
    m_f->c().invalidate(dashboardProvider);
    QTRY_COMPARE(textOf(u"explore-open-12"_s, p), u"Open"_s);
    QCOMPARE(textOf(u"explore-open-7"_s, p), u"View"_s);

    // Starts from the explore section, so the change to the dashboard below can only come from the
    // click.
    m_f->c().read(shellProvider.notifier()).go(Section::explore);
    QVERIFY(click(u"explore-open-12"_s, p));
    QCOMPARE(m_f->c().read(activePostIdProvider), std::optional<qint64>(12));
    QCOMPARE(m_f->c().read(shellProvider).section, Section::dashboard);
    // Still one screen deep: one's own post switches the section of the shell and does not open a
    // screen on top.
    QCOMPARE(m_f->nav->depth(), 1);
}

// The card and its button lead to the same page. Signed out, post 12 is like the others, although
// it is one's own in the signed-in rows.
void TestExplorePage::otherPostOpensThePostPage_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<qint64>("postId");
    QTest::newRow("signed in, another's post, the card")
        << true << u"explore-post-7"_s << qint64(7);
    QTest::newRow("signed in, another's post, its button")
        << true << u"explore-open-7"_s << qint64(7);
    QTest::newRow("signed out, every post") << false << u"explore-open-12"_s << qint64(12);
}

void TestExplorePage::otherPostOpensThePostPage()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, clicked);
    QFETCH(qint64, postId);
    m_catalogue = Json::array({postJson(12, "Computer Operator", "Fifth", "Lok Sewa"),
                               postJson(7, "Nayab Subba", nullptr, "Lok Sewa")});
    ExplorePage *p = shownPage(signedIn);
    QVERIFY(p);
    // Once post 12 says "Open", the dashboard has been fetched and used, so the request counts
    // taken below do not move because of a late first load.
    if (signedIn)
        QTRY_COMPARE(textOf(u"explore-open-12"_s, p), u"Open"_s);
    // Both names contain an "a", so the card to be clicked stays in the list while the search has
    // something to keep.
    QVERIFY(typeInto(u"explore-search"_s, u"a"_s, p));
    const qsizetype catalogueFetches = m_f->requests(u"/catalog/posts"_s);
    const qsizetype dashboardFetches = m_f->requests(u"/me/dashboard"_s);
    QVERIFY(click(clicked, p));
    // The post page lies on top of the home screen, and the explore page stays alive under it.
    QTRY_COMPARE(m_f->nav->depth(), 2);
    auto *screen = qobject_cast<PostDetailScreen *>(m_f->nav->top());
    QVERIFY(screen);
    QCOMPARE(screen->postId(), postId);
    QVERIFY(waitForVisible(u"post-detail"_s, 5000, screen));
    // Looking at a post does not make it the active one; a click on one's own post does, as
    // ownPostGoesToTheDashboard() checks.
    QCOMPARE(m_f->c().read(activePostIdProvider), std::nullopt);

    // Back on the page: the same search, nothing fetched again.
    QVERIFY(click(u"post-back"_s, screen));
    // The same page object is used again from here, so its search text and request counts can be
    // compared with those from before.
    QTRY_COMPARE(m_f->nav->depth(), 1);
    QVERIFY(waitForVisible(u"explore-page"_s, 5000, p));
    QCOMPARE(textOf(u"explore-search"_s, p), u"a"_s);
    QCOMPARE(m_f->requests(u"/catalog/posts"_s), catalogueFetches);
    QCOMPARE(m_f->requests(u"/me/dashboard"_s), dashboardFetches);
}

// The rows stand on both sides of the limit: a bar of 719 px breaks into two lines, and one of 720
// px does not. The width is that of the bar and not of the window.
void TestExplorePage::searchBarLayout_data()
{
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<bool>("oneRow");
    QTest::addColumn<bool>("withLevels");
    QTest::newRow("719: the field alone on its line") << 719 << false << true;
    QTest::newRow("720: one row") << 720 << true << true;
    QTest::newRow("719 with one menu: the menu takes the row") << 719 << false << false;
    QTest::newRow("900 with one menu: one row") << 900 << true << false;
}

void TestExplorePage::searchBarLayout()
{
    QFETCH(int, barWidth);
    QFETCH(bool, oneRow);
    QFETCH(bool, withLevels);
    // Posts without a level leave the page with the commission menu alone.
    if (!withLevels)
        m_catalogue =
            Json::array({postJson(1, "A", nullptr, "Central"), postJson(2, "B", nullptr, "Koshi")});
    ExplorePage *p = shownPage();
    QVERIFY(p);
    QWidget *bar = findVisible(u"explore-search-bar"_s, p);
    QVERIFY(bar);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    // What the window needs beyond the bar. If the window were 1000 px wide and the bar 900, extra
    // would be 100, and a bar of 720 would need a window of 820.
    const int extra = m_f->window->width() - bar->width();
    m_f->window->resize(barWidth + extra, 800);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    // Confirms that the resize gave the bar its exact width; on the other side of the limit the
    // checks below would test the wrong layout.
    QCOMPARE(bar->width(), barWidth);
    QWidget *field = findVisible(u"explore-search"_s, p);
    QWidget *psc = findVisible(u"explore-psc"_s, p);
    QWidget *level = findVisible(u"explore-level"_s, p);
    QVERIFY(field && psc);
    QCOMPARE(level != nullptr, withLevels);
    QCOMPARE(field->height(), 44);
    QCOMPARE(psc->height(), 44);
    if (oneRow) {
        QCOMPARE(psc->y(), field->y());
        // right() is the last pixel of the field, so one is added to reach its edge, and then the
        // 12-px gap.
        QCOMPARE(psc->x(), field->geometry().right() + 1 + 12);
        // At 720 px the two gaps leave 696: the field gets 402 by whole-number division and each
        // menu about 146. Small differences are allowed for rounding.
        if (level) {
            // 11 : 4 : 4 of what the two 12-px gaps leave.
            QVERIFY(std::abs(field->width() - (barWidth - 24) * 11 / 19) <= 2);
            QVERIFY(std::abs(psc->width() - level->width()) <= 1);
        }
        return;
    }
    // From here on the bar has two lines: the field takes the first whole, and the menus share the
    // second.
    QCOMPARE(field->width(), barWidth);
    // The lines stand 10 px apart, while menus beside each other have 12 px between them.
    QCOMPARE(psc->y(), field->geometry().bottom() + 1 + 10);
    QCOMPARE(psc->x(), 0);
    if (level) {
        QCOMPARE(level->y(), psc->y());
        QVERIFY(std::abs(psc->width() - level->width()) <= 1);
        QCOMPARE(level->x(), psc->geometry().right() + 1 + 12);
    } else {
        // A single menu takes the whole second line and leaves no empty half beside it.
        QCOMPARE(psc->width(), barWidth);
    }
}

// The guest home and the shell each have a function that makes their page. Both have to give an
// ExplorePage, so the two places cannot drift apart.
void TestExplorePage::shellAndGuestHomeShowThisPage()
{
    QVERIFY(m_f->start(false));
    QWidget *guest = m_f->place(makeExplorePage(m_f->home));
    QVERIFY(qobject_cast<ExplorePage *>(guest));
    QWidget *section = m_f->place(makeSectionPage(Section::explore, m_f->home));
    QVERIFY(qobject_cast<ExplorePage *>(section));
    // Searched inside section, because both pages stand in the same window and use the same object
    // names.
    QVERIFY(waitForVisible(u"explore-page"_s, 5000, section));
    // Both pages are removed here, while the fixture they were placed in still stands.
    delete guest;
    delete section;
}

void TestExplorePage::ownPostFromTheDashboardInItsPlace()
{
    m_catalogue = Json::array({postJson(12, "Computer Operator", "Fifth", "Lok Sewa")});
    QVERIFY(m_f->start(true));
    // The candidate holds the post, but no post is active yet: the dashboard shows this page.
    const Json quota{{"total", 0}, {"used", 0}, {"remaining", 0}};
    // Scripted for one request: post 12 is among the posts, but active_post_id is null. The next
    // dashboard request gets the fixture's usual answer.
    m_f->backend->server.script(
        "GET", u"/me/dashboard"_s,
        dev::Response::json({{"user",
                              {{"id", 1},
                               {"email", "sita.sharma@example.com"},
                               {"full_name", "Sita Sharma"},
                               {"role", "student"}}},
                             {"active_post_id", nullptr},
                             {"subscriptions", Json::array()},
                             {"upcoming", Json::array()},
                             {"interviews", quota},
                             {"practicals", quota},
                             {"discussions", quota},
                             {"mastery", Json::array()},
                             {"posts", Json::array({{{"id", 12},
                                                     {"slug", "computer-operator"},
                                                     {"name", "Computer Operator"},
                                                     {"subscribed", true},
                                                     {"plans", Json::array()},
                                                     {"sets", Json::array()}}})},
                             {"recent", Json::array()}}));
    auto *body = m_f->place(new DashboardBody(m_f->home));
    // On failure the message carries the text of the backend error, which shows whether the
    // scripted dashboard was refused.
    QVERIFY2(waitForVisible(u"explore-page"_s, 5000, body),
             qPrintable(textOf(u"backend-error-text"_s, body)));
    // The post in the scripted dashboard is enough to make the card one's own, even with no post
    // active.
    QTRY_COMPARE(textOf(u"explore-open-12"_s, body), u"Open"_s);
    QVERIFY(click(u"explore-open-12"_s, body));
    QCOMPARE(m_f->c().read(activePostIdProvider), std::optional<qint64>(12));
    // The dashboard of that post, fetched for it, takes the page's place.
    QTRY_COMPARE(textOf(u"dashboard-post"_s, body), u"Computer Operator"_s);
    // The body replaced the explore page by itself; the test did not navigate.
    QVERIFY(!findVisible(u"explore-page"_s, body));
    // The last dashboard request names the post in its query, so the dashboard on screen was
    // fetched for post 12 and is not the first answer used again.
    QCOMPARE(m_f->backend->server.log("GET", u"/me/dashboard"_s)
                 .constLast()
                 .query.queryItemValue(u"post_id"_s),
             u"12"_s);
}

// Puts cards of different kinds on one page and saves pictures of it. The pictures are not
// compared with anything; the test fails only if a step on the way does or a picture is not saved.
void TestExplorePage::screenshots()
{
    m_catalogue = Json::array();
    // All three phases lie ahead, in 5, 20 and 34 days, and this is the post the signed-in
    // candidate holds.
    Json co = postJson(12, "Computer Operator", "Fifth", "Lok Sewa");
    co.update({{"computer_test_date", dayFromToday(5)},
               {"discussion_date", dayFromToday(20)},
               {"interview_date", dayFromToday(34)},
               {"from_price_npr", 1500}});
    Json ns = postJson(7, "Nayab Subba", "Non-gazetted first class", "Bagmati");
    // An interview that runs from yesterday to the day after tomorrow, on a post without a skill
    // test.
    ns.update({{"interview_only", true},
               {"interview_date", dayFromToday(-1)},
               {"interview_end_date", dayFromToday(2)},
               {"from_price_npr", 1000}});
    // A name in Devanagari, a test 60 days away, and no price, since postJson() leaves that null.
    Json kh = postJson(15, "खरिदार", "Non-gazetted second class", "Koshi");
    kh.update({{"computer_test_date", dayFromToday(60)}, {"has_discussion", false}});
    m_catalogue = Json::array({co, ns, kh});
    ExplorePage *p = shownPage(true);
    QVERIFY(p);
    // Waits for the dashboard, so that the picture shows the candidate's own post as such.
    QTRY_COMPARE(textOf(u"explore-open-12"_s, p), u"Open"_s);
    for (const int width : {1280, 900}) {
        m_f->window->resize(width, 900);
        // The picture is taken after the layout has followed the new width, or it would show the
        // old one.
        QVERIFY(waitUntilLaidOut(m_f->window.get()));
        QVERIFY(!saveScreenshot(m_f->window.get(), u"explore-page-"_s + QString::number(width))
                     .isEmpty());
    }
    // Of the three posts just the one of Koshi is left, so this picture shows the page with a
    // filter set.
    choose(p, u"psc"_s, u"Koshi"_s);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QVERIFY(!saveScreenshot(m_f->window.get(), u"explore-page-filtered"_s).isEmpty());
}

QTEST_MAIN(TestExplorePage)
#include "test_explore_page.moc"
