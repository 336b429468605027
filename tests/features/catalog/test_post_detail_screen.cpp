// The post page against the development backend: its states, each block for a held and a
// not-held post, the links, the exam block's layout, and the actions that leave the page.
#include "catalog_fixture.h"
#include "idle.h"

#include "features/catalog/exam_countdown_card.h"
#include "features/catalog/post_detail_screen.h"
#include "features/catalog/post_exam_block.h"
#include "features/catalog/post_info_panel.h"
#include "features/shell/shell_state.h"
#include "features/shop/checkout_screen.h"
#include "kit/keyboard_scroll.h"
#include "kit/widgets/tag_badge.h"
#include "kit/widgets/tap_button.h"
#include "task_outcome.h"
#include "ui/screen_providers.h"

#include <QScrollBar>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

// The key doubles as the label, because the tests find widgets by names built from the key and do
// not check the label text of these lines.
Json contentLine(const char *key)
{
    return Json{{"key", key}, {"label", key}};
}

// A post that is not held, with an exam round, a notice link, one syllabus file and two plans.
Json basePost()
{
    // Several tests use the id 7 directly, in catalogPostProvider(7), in the request path and in
    // the expected active post, so a new id has to be changed there too. Both dates count from
    // today, which keeps them ahead whenever the tests run. The order of the top-ups matters as
    // well: interview comes first, and the credit note and the top-up button follow that order.
    return Json{
        {"id", 7},
        {"slug", "so"},
        {"name", "Section Officer"},
        {"description", "Apply by the end of March. Notice: https://www.psc.gov.np/notice/7"},
        {"level", "Officer"},
        {"commission", "Central"},
        {"interview_only", false},
        {"has_discussion", true},
        {"computer_test_date", dayFromToday(12)},
        {"interview_date", dayFromToday(30)},
        {"has_syllabus", true},
        {"min_qualification", "Bachelor's degree"},
        {"job_details", "Files, letters and the office's accounts."},
        {"syllabus_files",
         Json::array({{{"label", "Paper I"}, {"url", "https://psc.gov.np/s1.pdf"}}})},
        {"contents", Json::array({contentLine("practical"), contentLine("interview"),
                                  contentLine("discussion"), contentLine("typing-english")})},
        {"plans", Json::array({{{"id", 3},
                                {"name", "Full prep"},
                                {"price_npr", 1500},
                                {"practicals", 2},
                                {"discussions", 0},
                                {"interviews", 1}},
                               {{"id", 4}, {"name", "Free trial"}, {"price_npr", 0}}})},
        {"topups", Json::array({{{"kind", "interview"}, {"price_npr", 300}, {"min_qty", 3}},
                                {{"kind", "practical"}, {"price_npr", 150}, {"min_qty", 5}}})},
        {"gateways", Json::array({"esewa", "khalti", "manual"})},
        {"you", {{"holding", false}}}};
}

// Works on copies, so the caller's post changes only when the result is assigned back. The whole
// "you" object is replaced, and the holding flag is set last so that it is true whatever the
// caller passed. An empty object gives a held post with no days and no credits.
Json held(Json post, Json you)
{
    you["holding"] = true;
    post["you"] = std::move(you);
    return post;
}

} // namespace

// QTest stores column values in QVariant, so startPractice_data() can only have a Section column
// once the type is known to the meta-type system. The macro must stand at global scope, outside
// any namespace.
Q_DECLARE_METATYPE(zp::Section)

class TestPostDetailScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<CatalogFixture> m_f;
    // The post the backend serves. The handler set in init() reads it when a request arrives, so a
    // test changes it before the page loads, or changes it and then invalidates the provider to
    // have it fetched again.
    Json m_post;

    // Needs a started fixture. The page goes on top of the home route, so the depth is 2
    // afterwards unless the test pushed something in between. It does not wait for the post, which
    // lets a test look at the loading and error states.
    PostDetailScreen *push()
    {
        auto *screen = new PostDetailScreen(m_f->home, m_post.at("id").get<qint64>());
        (void)m_f->nav->push(screen);
        return screen;
    }
    // Starts the fixture itself, so it stands in for start() and push(), and all changes to m_post
    // must be made before it. It returns null if the start fails or the content is not visible
    // within five seconds, so callers check the pointer first.
    PostDetailScreen *shown(bool signedIn = true)
    {
        if (!m_f->start(signedIn))
            return nullptr;
        PostDetailScreen *s = push();
        return waitForVisible(u"post-detail"_s, 5000, s) ? s : nullptr;
    }
    // A missing or hidden badge gives an empty string, which is why an empty cell in the data
    // tables can mean that no badge is shown.
    static QString badgeText(const QString &key, QWidget *root)
    {
        auto *badge = findVisibleAs<TagBadge>(key, root);
        return badge ? badge->label() : QString();
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // Qt drops this setting at the end of each test function, so it is made again here and not
        // once in initTestCase(). The pattern matches any text, so a single warning from Qt or
        // from the page fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_post = basePost();
        // init() runs before each data row too, so no row sees the post, the routes or the
        // provider state that another one left.
        m_f = std::make_unique<CatalogFixture>();
        m_f->backend->server.on("GET", u"/catalog/posts/{id}"_s, [this](const dev::Request &r) {
            // A page that asks for the wrong id gets an error and not this post, so the mistake
            // shows up as a failed wait. An id that is not a number converts to 0 and is refused
            // as well.
            if (r.params.value(u"id"_s).toLongLong() != m_post.at("id").get<qint64>())
                return dev::Response::error(404, u"Post not found"_s);
            return dev::Response::json(m_post);
        });
    }
    // QTest calls this even when a check has failed and the test has returned early, so the
    // fixture goes away before the next init().
    void cleanup() { m_f.reset(); }

    // QTest pairs a test with its table by name: hero() runs once for each row of hero_data().
    // Renaming one without the other would leave the test without its columns, and QFETCH would
    // fail.
    void spinnerThenPageAndReloadKeepsIt();
    void failureHasBackAndRetry();
    void hero_data();
    void hero();
    void youCard_data();
    void youCard();
    void facts_data();
    void facts();
    void links_data();
    void links();
    void practiceModes_data();
    void practiceModes();
    void plans_data();
    void plans();
    void examBlock_data();
    void examBlock();
    void examBlockTakesTheListWidth();
    void startPractice_data();
    void startPractice();
    void openHeldPost();
    void seePlansScrollsToThePlans();
    void buyAsksAGuestToSignIn();
    void buyPushesTheCheckout_data();
    void buyPushesTheCheckout();
    void otherFeaturesOpenThisPage();
    void screenshots();
};

void TestPostDetailScreen::spinnerThenPageAndReloadKeepsIt()
{
    QVERIFY(m_f->start(true));
    dev::Response answer = dev::Response::json(m_post);
    // The tag makes the server keep the answer back until release(). Without it the post could
    // arrive before the spinner is looked for.
    answer.holdTag = u"post"_s;
    m_f->backend->server.script("GET", u"/catalog/posts/{id}"_s, answer);
    PostDetailScreen *s = push();
    QVERIFY(waitForVisible(u"post-loading"_s, 5000, s));
    // Waits until the request is at the server, so that the release below has an answer to let go.
    QTRY_COMPARE(m_f->backend->server.heldCount(u"post"_s), 1);
    m_f->backend->server.release(u"post"_s);
    QVERIFY(waitForVisible(u"post-detail"_s, 5000, s));
    QVERIFY(!findVisible(u"post-loading"_s, s));
    QVERIFY(findVisible(u"plan-3"_s, s));

    // After a payment the post reloads: the page stays until the held post is there.
    m_post = held(m_post, {{"days_left", 30}, {"interviews", 1}});
    // The answer is built again because the first one holds a copy of the post as it was before it
    // became held.
    answer = dev::Response::json(m_post);
    answer.holdTag = u"again"_s;
    m_f->backend->server.script("GET", u"/catalog/posts/{id}"_s, answer);
    m_f->c().invalidate(catalogPostProvider(7));
    // From here to the release the reload is surely under way, so the next two checks see the page
    // during it: the old plans are still there and the spinner is not.
    QTRY_COMPARE(m_f->backend->server.heldCount(u"again"_s), 1);
    QVERIFY(findVisible(u"plan-3"_s, s));
    QVERIFY(!findVisible(u"post-loading"_s, s));
    m_f->backend->server.release(u"again"_s);
    // The "you" card exists only for a held post, so its arrival proves that the new answer is on
    // screen. Only then does it make sense to check that the plan is gone.
    QVERIFY(waitForVisible(u"post-you"_s, 5000, s));
    QVERIFY(!findVisible(u"plan-3"_s, s));
}

void TestPostDetailScreen::failureHasBackAndRetry()
{
    QVERIFY(m_f->start(true));
    // A scripted answer serves one request, and after that the handler from init() answers again.
    // That is why the retry below succeeds with nothing more set up.
    m_f->backend->server.script("GET", u"/catalog/posts/{id}"_s,
                                dev::Response::error(500, u"The post could not be read"_s));
    PostDetailScreen *s = push();
    QVERIFY(waitForVisible(u"post-error"_s, 5000, s));
    QCOMPARE(textOf(u"backend-error-text"_s, s), u"The post could not be read"_s);
    QVERIFY(findVisible(u"backend-error-sign-out"_s, s));
    QVERIFY(findVisible(u"post-back"_s, s));
    QVERIFY(click(u"backend-error-retry"_s, s));
    QVERIFY(waitForVisible(u"post-detail"_s, 5000, s));
    QVERIFY(!findVisible(u"post-error"_s, s));

    // This time the page already shows a post when the error comes. A reload that is still waiting
    // keeps the old content, but one that fails replaces it with the error, and the back button
    // must still work there.
    m_f->backend->server.script("GET", u"/catalog/posts/{id}"_s,
                                dev::Response::error(404, u"Post not found"_s));
    m_f->c().invalidate(catalogPostProvider(7));
    QVERIFY(waitForVisible(u"post-error"_s, 5000, s));
    QVERIFY(click(u"post-back"_s, s));
    QTRY_COMPARE(m_f->nav->depth(), 1);
}

void TestPostDetailScreen::hero_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("commission"); // empty: none shown
    QTest::addColumn<QString>("level");      // empty: none shown
    // The format text comes from the two flags: interview_only false and has_discussion true give
    // the three-part text. The commission "Central" is shown with "PSC" after it.
    QTest::newRow("full post") << QByteArray("{}")
                               << u"Computer test, group discussion and interview"_s
                               << u"Central PSC"_s << u"Officer"_s;
    // A null stays in the post as a null, so this row also covers a backend that sends the fields
    // without a value.
    QTest::newRow("interview only, no commission, no level")
        << QByteArray(R"({"interview_only":true,"has_discussion":false,"commission":null,)"
                      R"("level":null})")
        << u"Interview only"_s << QString() << QString();
    QTest::newRow("discussion and interview only")
        << QByteArray(R"({"interview_only":true,"has_discussion":true})")
        << u"Group discussion and interview only"_s << u"Central PSC"_s << u"Officer"_s;
}

void TestPostDetailScreen::hero()
{
    QFETCH(QByteArray, changes);
    QFETCH(QString, format);
    QFETCH(QString, commission);
    QFETCH(QString, level);
    // update() replaces whole top-level keys and does not merge inside them: a row that gives
    // "contents" sets the full list. Keys that are not named keep the values of basePost(), so
    // "{}" changes nothing.
    m_post.update(Json::parse(changes.toStdString()));
    PostDetailScreen *s = shown();
    QVERIFY(s);
    QCOMPARE(textOf(u"post-name"_s, s), u"Section Officer"_s);
    QCOMPARE(badgeText(u"post-format"_s, s), format);
    QCOMPARE(badgeText(u"post-commission"_s, s), commission);
    QCOMPARE(textOf(u"post-level"_s, s), level);
    QCOMPARE(findVisible(u"post-back"_s, s) != nullptr, true);
}

void TestPostDetailScreen::youCard_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QByteArray>("you");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("credits");
    QTest::addColumn<bool>("topUp");
    QTest::newRow("days left, every service")
        << QByteArray("{}")
        << QByteArray(R"({"days_left":12,"practicals":1,"discussions":1,"interviews":1})")
        << u"You have this post · 12 days left"_s
        << u"1 practical sets · 1 group discussions · 1 mock interviews"_s << true;
    // One day takes the singular "day". The services missing from "you" are shown as 0 and not
    // left out, because the post does offer them.
    QTest::newRow("one day left, no top-ups")
        << QByteArray(R"({"topups":[]})") << QByteArray(R"({"days_left":1,"practicals":4})")
        << u"You have this post · 1 day left"_s
        << u"4 practical sets · 0 group discussions · 0 mock interviews"_s << false;
    // The services named come from "contents", not from the credits alone: with only the interview
    // listed, the practical sets and discussions disappear though has_discussion is still true.
    // Without days_left the title ends after "post".
    QTest::newRow("no days, interview only")
        << QByteArray(R"({"contents":[{"key":"interview","label":"Interview"}]})")
        << QByteArray(R"({"interviews":3})") << u"You have this post"_s << u"3 mock interviews"_s
        << true;
    QTest::newRow("no discussion flag drops the discussions")
        << QByteArray(R"({"has_discussion":false})") << QByteArray(R"({"practicals":2})")
        << u"You have this post"_s << u"2 practical sets · 0 mock interviews"_s << true;
}

void TestPostDetailScreen::youCard()
{
    QFETCH(QByteArray, changes);
    QFETCH(QByteArray, you);
    QFETCH(QString, title);
    QFETCH(QString, credits);
    QFETCH(bool, topUp);
    m_post.update(Json::parse(changes.toStdString()));
    // held() comes after the changes because it replaces "you" as a whole.
    m_post = held(m_post, Json::parse(you.toStdString()));
    PostDetailScreen *s = shown();
    QVERIFY(s);
    QVERIFY(findVisible(u"post-you"_s, s));
    QCOMPARE(textOf(u"post-you-title"_s, s), title);
    QCOMPARE(textOf(u"post-you-credits"_s, s), credits);
    QVERIFY(findVisible(u"post-open"_s, s));
    // The top-up button depends on the post's own offers: an empty "topups" list hides it even
    // though the post is held.
    QCOMPARE(findVisible(u"post-topup"_s, s) != nullptr, topUp);
    // A held post sells nothing here.
    QVERIFY(!findVisible(u"post-plans-title"_s, s));
    QVERIFY(!findVisible(u"post-credit-note"_s, s));
    QVERIFY(!findVisible(u"plan-3"_s, s));
}

void TestPostDetailScreen::facts_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QStringList>("facts"); // keys in order
    QTest::addColumn<bool>("job");
    // The base post does have a qualification and job details, so this row shows that they are
    // kept back until the post is held.
    QTest::newRow("not held: no qualification, no job")
        << false << QByteArray("{}")
        << QStringList{u"level"_s, u"authority"_s, u"format"_s, u"questions"_s} << false;
    QTest::newRow("held: qualification and the job")
        << true << QByteArray("{}")
        << QStringList{u"level"_s, u"authority"_s, u"format"_s, u"questions"_s, u"qualification"_s}
        << true;
    // The post still has a syllabus here, but its contents have no interview line, and the
    // questions fact needs both. The nulls also show that a held post leaves out the facts it has
    // no value for.
    QTest::newRow("syllabus without the interview: no questions fact")
        << true
        << QByteArray(R"({"contents":[{"key":"practical","label":"P"}],"level":null,)"
                      R"("min_qualification":null,"job_details":null})")
        << QStringList{u"authority"_s, u"format"_s} << false;
    // The other half of the questions rule: the interview is listed, but has_syllabus is false.
    // The null commission removes the authority fact.
    QTest::newRow("no syllabus") << false
                                 << QByteArray(R"({"has_syllabus":false,"commission":null})")
                                 << QStringList{u"level"_s, u"format"_s} << false;
}

void TestPostDetailScreen::facts()
{
    QFETCH(bool, holding);
    QFETCH(QByteArray, changes);
    QFETCH(QStringList, facts);
    QFETCH(bool, job);
    m_post.update(Json::parse(changes.toStdString()));
    if (holding)
        m_post = held(m_post, Json::object());
    PostDetailScreen *s = shown();
    QVERIFY(s);
    QWidget *info = findVisible(u"post-info"_s, s);
    QVERIFY(info);
    QCOMPARE(textOf(u"post-info-title"_s, info), u"Exam information"_s);
    QStringList shownFacts;
    QList<std::pair<QPoint, QString>> order;
    for (QWidget *w : info->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        // The value label inside a fact shares its prefix, so it is skipped by its ending and each
        // fact counts once. The prefix "post-fact-" has 10 characters, so mid(10) turns
        // "post-fact-level" into "level".
        if (name.startsWith(u"post-fact-"_s) && !name.endsWith(u"-value"_s) && w->isVisible())
            order.append({w->mapTo(info, QPoint()), name.mid(10)});
    }
    // findChildren() follows the object tree and not the screen. Sorting by top and then by left
    // gives the reading order, also when the facts stand in two columns: the left fact of a row
    // comes before the right one, and both before the next row.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
    });
    for (const auto &o : order)
        shownFacts.append(o.second);
    QCOMPARE(shownFacts, facts);
    if (facts.contains(u"questions"_s))
        QCOMPARE(textOf(u"post-fact-questions-value"_s, info), u"Follow this post's syllabus"_s);
    if (facts.contains(u"qualification"_s))
        QCOMPARE(textOf(u"post-fact-qualification-value"_s, info), u"Bachelor's degree"_s);
    QCOMPARE(findVisible(u"post-job"_s, info) != nullptr, job);
}

void TestPostDetailScreen::links_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("files");
    QTest::addColumn<QString>("text");        // the description as shown; empty: none
    QTest::addColumn<QStringList>("buttons"); // "key=label=url"
    QTest::addColumn<QString>("host");        // empty: no links line
    QTest::newRow("one notice link and one syllabus file")
        << u"Apply by the end of March. Notice: https://www.psc.gov.np/notice/7"_s
        << QByteArray(R"([{"label":"Paper I","url":"https://psc.gov.np/s1.pdf"}])")
        << u"Apply by the end of March."_s
        << QStringList{u"post-notice-0=Open the Commission's notice=https://www.psc.gov.np/notice/7"_s,
                       u"post-syllabus-0=Open the syllabus=https://psc.gov.np/s1.pdf"_s}
        << u"Opens in your browser · psc.gov.np"_s;
    QTest::newRow("two links, numbered from 1, keys from 0")
        << u"First https://a.example.org/1 and then https://b.example.org/2"_s << QByteArray("[]")
        << u"First and then"_s
        << QStringList{u"post-notice-0=Open notice 1=https://a.example.org/1"_s,
                       u"post-notice-1=Open notice 2=https://b.example.org/2"_s}
        << u"Opens in your browser · a.example.org"_s;
    // With no notice link the host comes from the first file. The file without a label is named by
    // its place, counted from 1, so the second one becomes "Paper 2" while its key ends in 1.
    QTest::newRow("two files, the second without a label; host of the first file")
        << u"No links here."_s
        << QByteArray(R"([{"label":"Paper I","url":"https://files.example.org/1.pdf"},)"
                      R"({"label":"","url":"https://other.example.org/2.pdf"}])")
        << u"No links here."_s
        << QStringList{u"post-syllabus-0=Syllabus · Paper I=https://files.example.org/1.pdf"_s,
                       u"post-syllabus-1=Syllabus · Paper 2=https://other.example.org/2.pdf"_s}
        << u"Opens in your browser · files.example.org"_s;
    QTest::newRow("only a link: no description text")
        << u"https://www.example.org/only"_s << QByteArray("[]") << QString()
        << QStringList{u"post-notice-0=Open the Commission's notice=https://www.example.org/only"_s}
        << u"Opens in your browser · example.org"_s;
    QTest::newRow("nothing to open")
        << u""_s << QByteArray("[]") << QString() << QStringList{} << QString();
}

void TestPostDetailScreen::links()
{
    QFETCH(QString, description);
    QFETCH(QByteArray, files);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    QFETCH(QString, host);
    m_post["description"] = description.toStdString();
    m_post["syllabus_files"] = Json::parse(files.toStdString());
    PostDetailScreen *s = shown();
    QVERIFY(s);
    QCOMPARE(textOf(u"post-description"_s, s), text);
    QCOMPARE(textOf(u"post-links-host"_s, s), host);
    QCOMPARE(findVisible(u"post-links"_s, s) != nullptr, !buttons.isEmpty());
    for (const QString &b : buttons) {
        // Splitting on "=" means that neither a label nor a URL in the table may contain that
        // sign. A URL with a query such as "?id=5" would be cut short in parts[2].
        const QStringList parts = b.split(u'=');
        QCOMPARE(textOf(parts[0], s), parts[1]);
        QVERIFY(click(parts[0], s));
        QCOMPARE(m_f->opened.constLast(), QUrl(parts[2]));
    }
    // The loop looks only at the last opened URL. The total also catches a click that opened two
    // pages, or a page opened without a click.
    QCOMPARE(m_f->opened.size(), buttons.size());
}

void TestPostDetailScreen::practiceModes_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("count"); // empty: no headline, the preparing card
    QTest::addColumn<QString>("badge"); // empty: none
    QTest::addColumn<bool>("tappable");
    QTest::newRow("held: start practice")
        << true << QByteArray("{}") << u"4 practice modes"_s << u"Start practice"_s << true;
    QTest::newRow("not held with plans: see plans")
        << false << QByteArray("{}") << u"4 practice modes"_s << u"See plans"_s << true;
    // A tile of a post that is not held leads to the plans. With none on sale it has nowhere to
    // lead, so it loses its badge and cannot be tapped, but the headline and the count stay.
    QTest::newRow("not held without plans: nothing to tap")
        << false << QByteArray(R"({"plans":[]})") << u"4 practice modes"_s << QString() << false;
    QTest::newRow("one service") << false
                                 << QByteArray(R"({"contents":[{"key":"interview","label":"I"}]})")
                                 << u"1 practice mode"_s << u"See plans"_s << true;
    QTest::newRow("no services") << false << QByteArray(R"({"contents":[]})") << QString()
                                 << QString() << false;
}

void TestPostDetailScreen::practiceModes()
{
    QFETCH(bool, holding);
    QFETCH(QByteArray, changes);
    QFETCH(QString, count);
    QFETCH(QString, badge);
    QFETCH(bool, tappable);
    m_post.update(Json::parse(changes.toStdString()));
    if (holding)
        m_post = held(m_post, Json::object());
    PostDetailScreen *s = shown();
    QVERIFY(s);
    QVERIFY(findVisible(u"post-contents"_s, s));
    // Without services there are no tiles, so the test ends here with the card's text and never
    // reaches the tile checks.
    if (count.isEmpty()) {
        QVERIFY(!findVisible(u"post-headline"_s, s));
        QCOMPARE(textOf(u"post-contents-text"_s, s),
                 u"The contents of this post are being prepared."_s);
        return;
    }
    QCOMPARE(textOf(u"post-headline"_s, s), u"Practise before the real exam"_s);
    QCOMPARE(badgeText(u"post-mode-count"_s, s), count);
    // The row with a single service lists only the interview, so there is no practical tile to
    // look at. The longer lists all have one.
    const QString tile =
        m_post.at("contents").size() == 1 ? u"service-interview"_s : u"service-practical"_s;
    auto *t = qobject_cast<TapButton *>(findVisible(tile, s));
    QVERIFY(t);
    QCOMPARE(t->isTappable(), tappable);
    QCOMPARE(textOf(tile + u"-badge"_s, s), badge);
}

void TestPostDetailScreen::plans_data()
{
    QTest::addColumn<QByteArray>("changes");
    QTest::addColumn<QString>("hint");
    // Per plan card: "plan id|price|row:count,row:count"; empty list: the not-on-sale card.
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("note"); // empty: no note
    const QString credit =
        u"A credit is used each time you take a practice test, a discussion or an interview."_s;
    // Plan 3 has 2 practicals, 0 discussions and 1 interview, so the discussion row is dropped.
    // Plan 4 names no counts at all and keeps only the typing row, which comes from the post's
    // contents and not from the plan. The note lists the top-ups in the post's order, interview
    // before practical.
    QTest::newRow("two plans, zero rows dropped, typing unlimited")
        << QByteArray("{}") << u"Start with a plan. You can top up credits any time."_s
        << QStringList{u"3|NPR 1,500|english:Unlimited,practical:2,interview:1"_s,
                       u"4|NPR 0|english:Unlimited"_s}
        << credit + u" More credits later, each: mock interview NPR 300 · practical set NPR 150."_s;
    // The contents name English first, but the card puts Nepali first, so the order of the rows is
    // the card's own. Without top-ups both the hint and the note lose their words about buying
    // more credits.
    QTest::newRow("no top-ups, both typings first")
        << QByteArray(R"({"topups":[],"contents":[{"key":"typing-english","label":"E"},)"
                      R"({"key":"discussion","label":"D"},{"key":"typing-nepali","label":"N"}],)"
                      R"("plans":[{"id":9,"name":"Group","price_npr":2500,"discussions":3}]})")
        << u"Start with a plan and use its credits to practise."_s
        << QStringList{u"9|NPR 2,500|nepali:Unlimited,english:Unlimited,discussion:3"_s} << credit;
    // The plan does carry 4 discussions, but the post's flag wins and the row is not shown.
    QTest::newRow("no discussion flag: no discussion row")
        << QByteArray(R"({"has_discussion":false,"topups":[],)"
                      R"("plans":[{"id":5,"name":"P","price_npr":100,"practicals":1,)"
                      R"("discussions":4,"interviews":0}]})")
        << u"Start with a plan and use its credits to practise."_s
        << QStringList{u"5|NPR 100|english:Unlimited,practical:1"_s} << credit;
    // The hint still speaks of topping up because the base post keeps its top-ups. Only the cards
    // and the credit note go.
    QTest::newRow("no plans") << QByteArray(R"({"plans":[]})")
                              << u"Start with a plan. You can top up credits any time."_s
                              << QStringList{} << QString();
}

void TestPostDetailScreen::plans()
{
    QFETCH(QByteArray, changes);
    QFETCH(QString, hint);
    QFETCH(QStringList, cards);
    QFETCH(QString, note);
    m_post.update(Json::parse(changes.toStdString()));
    // Signed out on purpose: a guest can see the plans and prices, and is asked to sign in only on
    // choosing one.
    PostDetailScreen *s = shown(false);
    QVERIFY(s);
    QCOMPARE(textOf(u"post-plans-title"_s, s), u"Choose your practice plan"_s);
    QCOMPARE(textOf(u"post-basic-hint"_s, s), hint);
    QVERIFY(!findVisible(u"post-you"_s, s));
    QCOMPARE(findVisible(u"post-no-plans"_s, s) != nullptr, cards.isEmpty());
    if (cards.isEmpty())
        QCOMPARE(textOf(u"post-no-plans-text"_s, s), u"Plans for this post are not on sale yet."_s);
    // This is only the set of rows to look for. The order is taken from the screen below, so a new
    // kind of row must be added here or the test will not notice it.
    const QStringList rowKeys{u"nepali"_s, u"english"_s, u"practical"_s, u"discussion"_s,
                              u"interview"_s};
    for (const QString &card : cards) {
        const QStringList parts = card.split(u'|');
        const QString id = parts[0];
        QWidget *c = findVisible(u"plan-"_s + id, s);
        QVERIFY2(c, qPrintable(id));
        QCOMPARE(c->width(), 300);
        QCOMPARE(textOf(u"plan-price-"_s + id, c), parts[1]);
        QVERIFY(findVisible(u"plan-choose-"_s + id, c));
        QStringList rows;
        QList<std::pair<int, QString>> found;
        for (const QString &key : rowKeys)
            if (QWidget *row = findVisible(u"plan-"_s + id + u"-"_s + key, c))
                found.append(
                    {row->y(),
                     key + u":"_s + badgeText(u"plan-"_s + id + u"-"_s + key + u"-count"_s, c)});
        // Sorting by the y position gives the rows from top to bottom, so the comparison checks
        // their order as well as their text.
        std::sort(found.begin(), found.end());
        for (const auto &f : found)
            rows.append(f.second);
        QCOMPARE(rows.join(u','), parts[2]);
    }
    // Cards side by side end on one line, their "Choose plan" buttons too, whatever their rows.
    QVERIFY(waitUntilLaidOut(s));
    std::optional<std::pair<int, int>> rowEnd; // the first card's top and its button's top
    for (const QString &card : cards) {
        const QString id = card.section(u'|', 0, 0);
        QWidget *c = findVisible(u"plan-"_s + id, s);
        QWidget *choose = findVisible(u"plan-choose-"_s + id, c);
        // Both points are mapped to the page, because y() of a button counts from its own parent
        // and could not be compared between cards.
        const std::pair<int, int> at{c->mapTo(s, QPoint(0, 0)).y(),
                                     choose->mapTo(s, QPoint(0, 0)).y()};
        if (!rowEnd)
            rowEnd = at;
        // The first card sets the line and the others must match it. This expects all the cards of
        // a case to fit in one row, so a case with too many plans for the window width would fail
        // here.
        QCOMPARE(at, *rowEnd);
    }
    QCOMPARE(textOf(u"post-credit-note-text"_s, s), note);
}

void TestPostDetailScreen::examBlock_data()
{
    QTest::addColumn<bool>("rounds");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("side");
    QTest::addColumn<bool>("countdownWide");
    QTest::addColumn<bool>("infoWide");
    // Side by side the panel's inner width is (W - 16) * 7 / 11 - 40: 535 at 920, 560 at 959.
    QTest::newRow("919: stacked, both wide") << true << 919 << false << true << true;
    QTest::newRow("920: side by side, facts in one column")
        << true << 920 << true << false << false;
    QTest::newRow("959: side by side, facts in two columns")
        << true << 959 << true << false << true;
    // Stacked, the panel has the full width less the same 40: 599 - 40 = 559, one short of the 560
    // that is enough in the 959 row. The countdown is still wide here and no longer at 559.
    QTest::newRow("599: stacked, two-column facts from 600")
        << true << 599 << false << true << false;
    QTest::newRow("559: stacked, nothing wide") << true << 559 << false << false << false;
    QTest::newRow("no rounds at 1100: the information alone")
        << false << 1100 << false << false << true;
}

void TestPostDetailScreen::examBlock()
{
    QFETCH(bool, rounds);
    QFETCH(int, width);
    QFETCH(bool, side);
    QFETCH(bool, countdownWide);
    QFETCH(bool, infoWide);
    // Two ways to have no round ahead: a date that is missing and a date that has passed. The base
    // post has no discussion date, so none is left.
    if (!rounds) {
        m_post["computer_test_date"] = nullptr;
        m_post["interview_date"] = dayFromToday(-3);
    }
    QVERIFY(m_f->start(true));
    const CatalogPostDetail post = CatalogPostDetail::fromJson(m_post);
    // The block is built on its own, without the page, so it gets exactly the width of the row.
    // Inside the page its width would depend on the window and the margins.
    PostExamBlock block(post, true);
    block.resize(width, 600);
    block.show();
    QVERIFY(QTest::qWaitForWindowExposed(&block));
    QVERIFY(waitUntilLaidOut(&block));
    QCOMPARE(block.isSideBySide(), side);
    QCOMPARE(block.info()->isWide(), infoWide);
    QCOMPARE(block.countdown() != nullptr, rounds);
    // The countdown is null without rounds, so the checks that use it must not run.
    if (!rounds)
        return;
    QWidget *countdown = block.countdown();
    QCOMPARE(block.countdown()->isWide(), countdownWide);
    if (side) {
        QCOMPARE(countdown->y(), block.info()->y());
        QCOMPARE(countdown->height(), block.info()->height());
        // QRect::right() is x + width - 1, so the 1 gives the true edge and 16 is the gap. The
        // bottom edge in the stacked case works the same way.
        QCOMPARE(block.info()->x(), countdown->geometry().right() + 1 + 16);
        const double share = double(countdown->width()) / (width - 16);
        // The countdown takes 4 parts of 11 of the width without the gap. At 920 that is 904 * 4 /
        // 11 = 328.7, and as widths are whole pixels the share can only come close, which the
        // tolerance allows for.
        QVERIFY2(std::abs(share - 4.0 / 11.0) < 0.01, qPrintable(QString::number(share)));
    } else {
        QCOMPARE(countdown->width(), width);
        QCOMPARE(block.info()->y(), countdown->geometry().bottom() + 1 + 16);
    }
}

void TestPostDetailScreen::examBlockTakesTheListWidth()
{
    PostDetailScreen *s = shown();
    QVERIFY(s);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    QWidget *list = findVisible(u"post-detail"_s, s);
    QWidget *block = findVisible(u"post-exam"_s, s);
    QVERIFY(list && block);
    // The block chooses its layout by its own width, so a block narrower than the list would stack
    // while there is still room for two columns.
    QCOMPARE(block->width(), list->width());
    QVERIFY(list->width() <= 1180);
}

void TestPostDetailScreen::startPractice_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<Section>("section");
    QTest::addColumn<int>("tab"); // -1: the tab stays
    const QByteArray all =
        R"([{"key":"practical","label":"P"},{"key":"interview","label":"I"},)"
        R"({"key":"discussion","label":"D"},{"key":"typing-english","label":"E"},)"
        R"({"key":"typing-nepali","label":"N"}])";
    // Both typings share one tile. With both in the contents English decides the tab, and Nepali
    // is opened only when it is the only one.
    QTest::newRow("typing with English: the English tab")
        << all << u"service-typing"_s << Section::computer << int(ComputerTab::english);
    QTest::newRow("typing in Nepali only: the Nepali tab")
        << QByteArray(R"([{"key":"typing-nepali","label":"N"}])") << u"service-typing"_s
        << Section::computer << int(ComputerTab::nepali);
    QTest::newRow("practical") << all << u"service-practical"_s << Section::computer
                               << int(ComputerTab::practical);
    QTest::newRow("discussion") << all << u"service-discussion"_s << Section::discussion << -1;
    QTest::newRow("interview") << all << u"service-interview"_s << Section::interview << -1;
}

void TestPostDetailScreen::startPractice()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, tile);
    QFETCH(Section, section);
    QFETCH(int, tab);
    m_post["contents"] = Json::parse(contents.toStdString());
    m_post = held(m_post, {{"days_left", 3}});
    QVERIFY(m_f->start(true));
    // Something else on the stack below the page: every route above the first one goes.
    auto *between = new QWidget;
    (void)m_f->nav->push(between);
    PostDetailScreen *s = push();
    QVERIFY(waitForVisible(u"post-detail"_s, 5000, s));
    // Home, the plain widget and the page. With the extra route the last checks can tell going
    // back to the first route from closing just the page.
    QCOMPARE(m_f->nav->depth(), 3);
    // Sets a known place to start from. No row expects the dashboard, so the section has to change
    // for the check to pass.
    m_f->c().read(shellProvider.notifier()).go(Section::dashboard, ComputerTab::practical);
    const ComputerTab before = m_f->c().read(shellProvider).computerTab;
    QVERIFY(click(tile, s));
    QCOMPARE(m_f->c().read(activePostIdProvider), std::optional<qint64>(7));
    QCOMPARE(m_f->c().read(shellProvider).section, section);
    // For a row with -1 the tab must be the one read before the click: discussion and interview
    // change the section and leave the computer tab alone.
    QCOMPARE(m_f->c().read(shellProvider).computerTab, tab < 0 ? before : ComputerTab(tab));
    QTRY_COMPARE(m_f->nav->depth(), 1);
    QCOMPARE(m_f->nav->top(), m_f->home.data());
}

void TestPostDetailScreen::openHeldPost()
{
    m_post = held(m_post, {{"days_left", 3}});
    PostDetailScreen *s = shown();
    QVERIFY(s);
    // The button leads to the dashboard, so the test first moves elsewhere. Otherwise a click that
    // did nothing could pass.
    m_f->c().read(shellProvider.notifier()).go(Section::explore);
    QVERIFY(click(u"post-open"_s, s));
    QCOMPARE(m_f->c().read(activePostIdProvider), std::optional<qint64>(7));
    QCOMPARE(m_f->c().read(shellProvider).section, Section::dashboard);
    QTRY_COMPARE(m_f->nav->depth(), 1);
}

void TestPostDetailScreen::seePlansScrollsToThePlans()
{
    PostDetailScreen *s = shown(false);
    QVERIFY(s);
    // A lower window makes the page longer than its view, so that there is something to scroll.
    m_f->window->resize(1100, 700);
    QVERIFY(waitUntilLaidOut(m_f->window.get()));
    auto *scroll = s->findChild<KeyboardScrollArea *>(u"post-scroll"_s);
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    QWidget *anchor = findVisible(u"post-plans-anchor"_s, s);
    QVERIFY(anchor);
    // A scroll bar stops at its maximum, so an anchor near the end of the page cannot reach the
    // top of the view. With an anchor at 900 and a maximum of 750, for example, the bar must end
    // at 750.
    const int target = std::min(anchor->mapTo(scroll->widget(), QPoint()).y(), bar->maximum());
    QVERIFY(target > 0);
    QVERIFY(click(u"service-interview"_s, s));
    // An animation, not a jump.
    QVERIFY(bar->value() < target);
    QTRY_COMPARE(bar->value(), target);
}

void TestPostDetailScreen::buyAsksAGuestToSignIn()
{
    PostDetailScreen *s = shown(false);
    QVERIFY(s);
    QVERIFY(click(u"plan-choose-3"_s, s));
    QTRY_COMPARE(m_f->dialogs->count(), 1);
    QVERIFY(findVisible(u"sign-in-dialog"_s));
    QVERIFY(m_f->dialogs->closeTop());
    QTRY_COMPARE(m_f->dialogs->count(), 0);
    // A cancelled sign-in leaves the page as it was.
    QVERIFY(runUntilIdle());
    QCOMPARE(m_f->nav->depth(), 2);
    QCOMPARE(m_f->nav->top(), s);
    QVERIFY(findVisible(u"plan-3"_s, s));
}

void TestPostDetailScreen::buyPushesTheCheckout_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<QString>("button");
    QTest::addColumn<qint64>("planId"); // 0: none
    QTest::addColumn<int>("topup");     // -1: none
    QTest::newRow("a plan") << false << u"plan-choose-3"_s << qint64(3) << -1;
    QTest::newRow("the free plan") << false << u"plan-choose-4"_s << qint64(4) << -1;
    // The button names no kind itself. The base post lists the interview top-up first, so the
    // checkout opens with that one and without a plan.
    QTest::newRow("top up: the first offer's kind")
        << true << u"post-topup"_s << qint64(0) << int(CreditKind::interview);
}

void TestPostDetailScreen::buyPushesTheCheckout()
{
    QFETCH(bool, holding);
    QFETCH(QString, button);
    QFETCH(qint64, planId);
    QFETCH(int, topup);
    if (holding)
        m_post = held(m_post, {{"interviews", 1}});
    PostDetailScreen *s = shown(true);
    QVERIFY(s);
    // Counted once the page is shown, so its first load is already included and any later
    // difference is a new fetch.
    const qsizetype fetches = m_f->requests(u"/catalog/posts/7"_s);
    QVERIFY(click(button, s));
    QTRY_COMPARE(m_f->nav->depth(), 3);
    auto *checkout = qobject_cast<CheckoutScreen *>(m_f->nav->top());
    QVERIFY(checkout);
    QCOMPARE(checkout->postId(), qint64(7));
    QCOMPARE(checkout->planId(), planId ? std::optional<qint64>(planId) : std::nullopt);
    QCOMPARE(checkout->topup(),
             topup < 0 ? std::nullopt : std::optional<CreditKind>(CreditKind(topup)));
    // The user is signed in, so the checkout must open without the sign-in dialog that a guest
    // gets.
    QCOMPARE(m_f->dialogs->count(), 0);
    // Nothing is fetched again here when the checkout closes.
    QVERIFY(m_f->nav->pop());
    QTRY_COMPARE(m_f->nav->depth(), 2);
    QVERIFY(waitUntil([this] { return !m_f->nav->isAnimating(); }));
    // A fetch started by now has reached the backend once nothing is in flight.
    QVERIFY(runUntilIdle());
    QTRY_COMPARE(m_f->backend->inFlight(), 0);
    QCOMPARE(m_f->requests(u"/catalog/posts/7"_s), fetches);
}

void TestPostDetailScreen::otherFeaturesOpenThisPage()
{
    QVERIFY(m_f->start(true));
    // The factory: a page for the post, pushed by its caller.
    const PostPageFactory make = m_f->c().read(postPageProvider);
    QVERIFY(make);
    // The factory only builds the page and leaves the stack alone, so the test owns the page and
    // deletes it.
    QWidget *page = make(m_f->home, 7);
    auto *screen = qobject_cast<PostDetailScreen *>(page);
    QVERIFY(screen);
    QCOMPARE(screen->postId(), qint64(7));
    delete page;

    // The opener pushes the page and ends when it closes.
    const PostPageOpener open = m_f->c().read(postPageOpenerProvider);
    // The opener returns a task that must be started. Its outcome is kept, to show that the task
    // is still running while the page is open and ends only after the back button closes it.
    auto done = start(open(m_f->home, 7));
    QTRY_COMPARE(m_f->nav->depth(), 2);
    screen = qobject_cast<PostDetailScreen *>(m_f->nav->top());
    QVERIFY(screen);
    QVERIFY(waitForVisible(u"post-detail"_s, 5000, screen));
    QVERIFY(!done->done);
    QVERIFY(click(u"post-back"_s, screen));
    QTRY_VERIFY(done->done);
    QVERIFY(!done->failed());
}

void TestPostDetailScreen::screenshots()
{
    QVERIFY(m_f->start(true));
    for (const bool holding : {false, true}) {
        // Starts from a fresh post on each pass, so nothing from the pass before is carried over.
        m_post = basePost();
        m_post["discussion_date"] = dayFromToday(4);
        if (holding)
            m_post =
                held(m_post,
                     {{"days_left", 12}, {"practicals", 2}, {"interviews", 1}, {"discussions", 1}});
        // The provider may still keep post 7 from the first pass. Without this the second page
        // could show the post as not held.
        m_f->c().invalidate(catalogPostProvider(7));
        PostDetailScreen *s = push();
        QVERIFY(waitForVisible(u"post-detail"_s, 5000, s));
        // The page as it stands, not halfway through its fade in.
        QVERIFY(m_f->settled());
        // At 900 the exam block is below the 920 it needs for two columns, so this picture shows
        // it stacked. Two widths for each of two states make four pictures.
        for (const int width : {1280, 900}) {
            m_f->window->resize(width, 1400);
            QVERIFY(waitUntilLaidOut(m_f->window.get()));
            QVERIFY(!saveScreenshot(m_f->window.get(),
                                    (holding ? u"post-page-held-"_s : u"post-page-"_s) +
                                        QString::number(width))
                         .isEmpty());
        }
        // Each pass pushes its own page, so the old one has to be gone before the next begins.
        QVERIFY(m_f->nav->pop());
        QTRY_COMPARE(m_f->nav->depth(), 1);
    }
}

// Makes the QApplication that the widgets and initTestCase() need, then runs the slots. The class
// is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestPostDetailScreen)
#include "test_post_detail_screen.moc"
