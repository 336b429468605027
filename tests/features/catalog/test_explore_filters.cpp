// The catalogue's search, filters, commission order and count line, on records made here.
#include "features/catalog/explore_filters.h"

#include <QtTest>

using namespace zp;
using namespace Qt::StringLiterals;

namespace {

// A nullptr for level or commission leaves that field as a new CatalogPost has it, which stands
// for a post without one. The texts are read as UTF-8.
CatalogPost post(qint64 id, const char *name, const char *level, const char *commission)
{
    CatalogPost p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    if (level)
        p.level = QString::fromUtf8(level);
    if (commission)
        p.commission = QString::fromUtf8(commission);
    return p;
}

// Two posts of the central commission, one of Koshi without a level, one without a commission.
QList<CatalogPost> catalogue()
{
    // The ids rise in list order, so an expected list such as 1, 4 also says that filtering keeps
    // the order of the catalogue.
    return {post(1, "Computer Operator", "Fifth", "Central"), post(2, "Kharidar", nullptr, "Koshi"),
            post(3, "Nayab Subba", "Non-gazetted first class", nullptr),
            post(4, "Section Officer", "Officer", "Central")};
}

QList<qint64> idsOf(const QList<CatalogPost> &posts)
{
    QList<qint64> ids;
    for (const CatalogPost &p : posts)
        ids.append(p.id);
    return ids;
}

} // namespace

// Checks the free functions behind the explore page on records in memory, with no window and no
// backend. Most tests are a table of rows and a short function that makes one call and compares
// the result.
class TestExploreFilters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void filter_data();
    void filter();
    void commissionOrder_data();
    void commissionOrder();
    void levelsInFirstOrder();
    void countLine_data();
    void countLine();
    void effective_data();
    void effective();
};

void TestExploreFilters::filter_data()
{
    QTest::addColumn<QString>("commission");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<qint64>>("ids");
    // A null string stands for "not asked" in all three columns: commission, level and query.
    const QString none;
    QTest::newRow("nothing asked: every post in catalogue order")
        << none << none << none << QList<qint64>{1, 2, 3, 4};
    // The blanks at both ends go and case is ignored, so this finds "Computer Operator".
    QTest::newRow("query trimmed and lower-cased")
        << none << none << QStringLiteral("  COMPUTER ") << QList<qint64>{1};
    QTest::newRow("only blanks count as no query")
        << none << none << QStringLiteral("   ") << QList<qint64>{1, 2, 3, 4};
    QTest::newRow("commission and PSC in any case with blanks around")
        << none << none << QStringLiteral(" cENTRAL psc ") << QList<qint64>{1, 4};
    // PSC belongs to the searched text just where a post has a commission, so post 3 is missing.
    QTest::newRow("PSC alone: every post with a commission")
        << none << none << QStringLiteral("psc") << QList<qint64>{1, 2, 4};
    QTest::newRow("level is searched")
        << none << none << QStringLiteral("fifth") << QList<qint64>{1};
    // Without a level the name and the commission stand two blanks apart.
    QTest::newRow("no level: name and commission one blank apart miss")
        << none << none << QStringLiteral("kharidar koshi") << QList<qint64>{};
    // Blanks inside a query are kept as typed; trimming touches the ends alone. That is why this
    // row matches and the one before it does not.
    QTest::newRow("no level: two blanks apart match")
        << none << none << QStringLiteral("kharidar  koshi") << QList<qint64>{2};
    QTest::newRow("no level: the commission alone matches")
        << none << none << QStringLiteral("koshi") << QList<qint64>{2};
    // Post 3 ends with "first class" and has no commission, so no PSC follows and the query
    // misses.
    QTest::newRow("no commission: nothing after the level")
        << none << none << QStringLiteral("class psc") << QList<qint64>{};
    QTest::newRow("level filter is exact")
        << none << QStringLiteral("Officer") << none << QList<qint64>{4};
    // Unlike the query, the level has to agree in case as well.
    QTest::newRow("level filter does not match by case")
        << none << QStringLiteral("officer") << none << QList<qint64>{};
    QTest::newRow("commission filter")
        << QStringLiteral("Central") << none << none << QList<qint64>{1, 4};
    QTest::newRow("commission, level and query together")
        << QStringLiteral("Central") << QStringLiteral("Fifth") << QStringLiteral("operator")
        << QList<qint64>{1};
    // The filters have to hold together. The one Koshi post has no level, so nothing passes.
    QTest::newRow("filters that exclude each other")
        << QStringLiteral("Koshi") << QStringLiteral("Officer") << none << QList<qint64>{};
}

void TestExploreFilters::filter()
{
    QFETCH(QString, commission);
    QFETCH(QString, level);
    QFETCH(QString, query);
    QFETCH(QList<qint64>, ids);
    QCOMPARE(idsOf(filterPosts(catalogue(), commission, level, query)), ids);
}

void TestExploreFilters::commissionOrder_data()
{
    QTest::addColumn<QStringList>("commissions");
    QTest::addColumn<QStringList>("ordered");
    // Central, Koshi and Lumbini have fixed places. The rest sort by character code, where "Z"
    // (90) comes before "a" (97).
    QTest::newRow("fixed ones first, then by character code")
        << QStringList{u"Lumbini"_s, u"Central"_s, u"abc"_s, u"Zed"_s, u"Koshi"_s}
        << QStringList{u"Central"_s, u"Koshi"_s, u"Lumbini"_s, u"Zed"_s, u"abc"_s};
    QTest::newRow("every fixed one in its place")
        << QStringList{u"Sudurpashchim"_s, u"Karnali"_s, u"Lumbini"_s, u"Gandaki"_s,
                       u"Bagmati"_s,       u"Madhesh"_s, u"Koshi"_s,   u"Central"_s}
        << QStringList{u"Central"_s, u"Koshi"_s,   u"Madhesh"_s, u"Bagmati"_s,
                       u"Gandaki"_s, u"Lumbini"_s, u"Karnali"_s, u"Sudurpashchim"_s};
    // "Koshi" has a fixed place, "koshi" has none. It sorts among the rest, after "Lok Sewa",
    // because "L" (76) is below "k" (107).
    QTest::newRow("duplicates once, a different case is another commission")
        << QStringList{u"koshi"_s, u"Koshi"_s, u"Koshi"_s, u"Lok Sewa"_s}
        << QStringList{u"Koshi"_s, u"Lok Sewa"_s, u"koshi"_s};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

void TestExploreFilters::commissionOrder()
{
    QFETCH(QStringList, commissions);
    QFETCH(QStringList, ordered);
    QList<CatalogPost> posts;
    qint64 id = 0;
    for (const QString &c : commissions)
        posts.append(post(++id, "Post", nullptr, c.toUtf8().constData()));
    // A post without a commission is added to each row and must not bring an empty entry. In the
    // row "none" it is the only post, and the result is still empty.
    posts.append(post(++id, "No commission", "Fifth", nullptr));
    QCOMPARE(commissionsOf(posts), ordered);
}

void TestExploreFilters::levelsInFirstOrder()
{
    QList<CatalogPost> posts = catalogue();
    posts.append(post(5, "Another", "Fifth", "Koshi"));
    // Put in front, post 6 makes Officer the first level met. The list then runs Officer, Fifth,
    // no level, Non-gazetted first class, Officer, Fifth, and each level counts where it first
    // appears.
    posts.prepend(post(6, "First", "Officer", nullptr));
    // The outer parentheses keep the commas of the brace list from splitting the macro's
    // arguments.
    QCOMPARE(levelsOf(posts),
             (QStringList{u"Officer"_s, u"Fifth"_s, u"Non-gazetted first class"_s}));
    QCOMPARE(levelsOf({}), QStringList{});
}

void TestExploreFilters::countLine_data()
{
    QTest::addColumn<int>("matching");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty catalogue") << 0 << 0 << u"0 preparation posts"_s;
    QTest::newRow("one post") << 1 << 1 << u"1 preparation post"_s;
    // The noun follows the total and not the matches: 0 of 1 is singular, and 1 of 2 in the next
    // row is plural.
    QTest::newRow("the one post filtered out") << 0 << 1 << u"0 of 1 preparation post"_s;
    QTest::newRow("plural from the whole catalogue") << 1 << 2 << u"1 of 2 preparation posts"_s;
    QTest::newRow("some of many") << 3 << 12 << u"3 of 12 preparation posts"_s;
    // When all posts match, the "of" part goes, so 12 and 12 read as one number.
    QTest::newRow("all pass") << 12 << 12 << u"12 preparation posts"_s;
}

void TestExploreFilters::countLine()
{
    QFETCH(int, matching);
    QFETCH(int, total);
    QFETCH(QString, line);
    QCOMPARE(postCountLine(matching, total), line);
}

void TestExploreFilters::effective_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("effective");
    QTest::newRow("offered") << u"Fifth"_s << QStringList{u"Officer"_s, u"Fifth"_s} << u"Fifth"_s;
    // A stored filter that is not among the offered values gives an empty string, which
    // filterPosts() takes as no filter.
    QTest::newRow("no longer offered counts as empty")
        << u"Fifth"_s << QStringList{u"Officer"_s} << QString();
    QTest::newRow("empty stays empty") << QString() << QStringList{u"Officer"_s} << QString();
}

void TestExploreFilters::effective()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, offered);
    QFETCH(QString, effective);
    QCOMPARE(effectiveFilter(stored, offered), effective);
}

// Starts without a GUI application, so a test that needs a widget cannot be added here as it
// stands.
QTEST_GUILESS_MAIN(TestExploreFilters)
#include "test_explore_filters.moc"
