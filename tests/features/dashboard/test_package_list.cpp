// The package list by its keys: row status and button precedence, the tabs, the best score and
// the grading strip that follows the attempt tracker.
#include "actions_fixture.h"
#include "dashboard_records.h"

#include "data/attempt_tracker.h"
#include "features/dashboard/package_list.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/attempt_tabs.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"

#include <QtTest>

using namespace zp;
using namespace zp::test;

Q_DECLARE_METATYPE(SetSpec)

class TestPackageList : public ActionsSuite {
    Q_OBJECT

    QStringList m_calls;

    PackageCard *show(const PostPackage &post)
    {
        SetCallbacks callbacks;
        callbacks.onOpen = [this](const SetSummary &s) {
            m_calls << QStringLiteral("open ") + QString::number(s.id);
        };
        callbacks.onViewAttempt = [this](const SetSummary &s, qint64 attempt) {
            m_calls << QStringLiteral("view ") + QString::number(s.id) + QLatin1Char(' ') +
                           QString::number(attempt);
        };
        callbacks.onHistory = [this](const SetSummary &s) {
            m_calls << QStringLiteral("history ") + QString::number(s.id);
        };
        auto *card =
            new PackageCard(post, QStringLiteral("No sets here."), std::move(callbacks), m_f->home);
        m_f->home->setLayout(new QVBoxLayout);
        m_f->home->layout()->addWidget(card);
        return card;
    }
    QWidget *find(const char *what, qint64 id = 1)
    {
        return findVisible(QStringLiteral("set-") + QString::fromUtf8(what) + QLatin1Char('-') +
                               QString::number(id),
                           m_f->window.get());
    }

private Q_SLOTS:
    void cleanup()
    {
        m_calls.clear();
        ActionsSuite::cleanup();
    }

    void row_data();
    void row();
    void detailAndBest_data();
    void detailAndBest();
    void gradingStripFollowsTheTracker();
    void emptyPostAndNoActivePost();
};

void TestPackageList::row_data()
{
    QTest::addColumn<SetSpec>("spec");
    QTest::addColumn<bool>("attempted");
    QTest::addColumn<QColor>("tile");
    QTest::addColumn<QStringList>("shown"); // status parts and secondary buttons
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("mainCall");

    QTest::newRow("new set") << SetSpec{} << false << Palette::blue
                             << QStringList{QStringLiteral("not-attempted")}
                             << QStringLiteral("Start") << QStringLiteral("open 1");
    QTest::newRow("locked: only the Locked button")
        << SetSpec{.best = 10, .locked = true, .latestResultId = 7} << false << Palette::blue
        << QStringList{} << QStringLiteral("Locked") << QStringLiteral("open 1");
    QTest::newRow("grading after one attempt")
        << SetSpec{.attempts = 1, .best = 10, .latestStatus = "processing", .latestResultId = 7}
        << true << Palette::green
        << QStringList{QStringLiteral("grading"), QStringLiteral("all-attempts")}
        << QStringLiteral("View progress") << QStringLiteral("view 1 100");
    QTest::newRow("grading, nothing counted yet")
        << SetSpec{.attempts = 0, .latestStatus = "processing"} << true << Palette::blue
        << QStringList{QStringLiteral("grading")} << QStringLiteral("View progress")
        << QStringLiteral("view 1 100");
    QTest::newRow("failed without best or result")
        << SetSpec{.attempts = 1, .latestStatus = "failed"} << true << Palette::green
        << QStringList{QStringLiteral("failed"), QStringLiteral("all-attempts")}
        << QStringLiteral("Retake") << QStringLiteral("open 1");
    QTest::newRow("failed with a best and a result")
        << SetSpec{.attempts = 1, .best = 30, .latestStatus = "failed", .latestResultId = 7} << true
        << Palette::green
        << QStringList{QStringLiteral("best"), QStringLiteral("failed"),
                       QStringLiteral("view-result"), QStringLiteral("all-attempts")}
        << QStringLiteral("Retake") << QStringLiteral("open 1");
    QTest::newRow("graded twice")
        << SetSpec{.attempts = 2, .best = 40, .latestStatus = "completed", .latestResultId = 7}
        << true << Palette::green
        << QStringList{QStringLiteral("best"), QStringLiteral("view-result"),
                       QStringLiteral("all-attempts")}
        << QStringLiteral("Retake") << QStringLiteral("open 1");
    QTest::newRow("a result without a counted attempt still retakes")
        << SetSpec{.attempts = 0, .latestResultId = 7} << false << Palette::blue
        << QStringList{QStringLiteral("not-attempted"), QStringLiteral("view-result")}
        << QStringLiteral("Retake") << QStringLiteral("open 1");
}

void TestPackageList::row()
{
    QFETCH(SetSpec, spec);
    QFETCH(bool, attempted);
    QFETCH(QColor, tile);
    QFETCH(QStringList, shown);
    QFETCH(QString, main);
    QFETCH(QString, mainCall);

    PackageCard *card = show(postOf({.sets = {setOf(spec)}}));
    QCOMPARE(card->tabs()->objectName(), QStringLiteral("practical-attempt-tabs"));
    card->tabs()->showView(attempted ? AttemptView::attempted : AttemptView::notAttempted);
    QVERIFY(waitForVisible(QStringLiteral("set-row-1"), 5000, m_f->window.get()));
    // The other tab does not list it.
    card->tabs()->showView(attempted ? AttemptView::notAttempted : AttemptView::attempted);
    QTRY_VERIFY(!find("row"));
    card->tabs()->showView(attempted ? AttemptView::attempted : AttemptView::notAttempted);
    QVERIFY(waitForVisible(QStringLiteral("set-row-1"), 5000, m_f->window.get()));

    QCOMPARE(find("tile")->property("tint").value<QColor>(), tile);
    QCOMPARE(textOf(find("title")), QStringLiteral("Set"));
    const QStringList all{QStringLiteral("not-attempted"), QStringLiteral("grading"),
                          QStringLiteral("best"),          QStringLiteral("failed"),
                          QStringLiteral("view-result"),   QStringLiteral("all-attempts")};
    for (const QString &part : all)
        QVERIFY2(bool(find(part.toUtf8().constData())) == shown.contains(part), qPrintable(part));

    auto *mainButton = qobject_cast<AppButton *>(find("main"));
    QVERIFY(mainButton);
    QCOMPARE(mainButton->label(), main);
    QCOMPARE(mainButton->variant(),
             main == u"Start" ? AppButtonVariant::solid : AppButtonVariant::outline);
    QVERIFY(click(mainButton));
    QCOMPARE(m_calls, QStringList{mainCall});

    m_calls.clear();
    if (QWidget *failed = find("failed")) {
        QCOMPARE(textOf(failed),
                 QStringLiteral("Grading failed. Open it to retry; no credit is used."));
        QVERIFY(click(failed));
        QCOMPARE(m_calls, QStringList{QStringLiteral("view 1 100")});
        m_calls.clear();
    }
    if (QWidget *result = find("view-result")) {
        QVERIFY(click(result));
        QCOMPARE(m_calls, QStringList{QStringLiteral("view 1 7")});
        m_calls.clear();
    }
    if (QWidget *history = find("all-attempts")) {
        QVERIFY(click(history));
        QCOMPARE(m_calls, QStringList{QStringLiteral("history 1")});
    }
}

void TestPackageList::detailAndBest_data()
{
    QTest::addColumn<SetSpec>("spec");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("best"); // empty: no best score
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("one task, 900 s, word and excel")
        << SetSpec{.categories = {QStringLiteral("word"), QStringLiteral("excel")},
                   .timeLimitSeconds = 900,
                   .taskCount = 1}
        << QStringLiteral("1 task · 15:00 · Word, Excel") << QString() << 0.0 << QColor();
    QTest::newRow("no categories: the line ends in the separator")
        << SetSpec{.attempts = 1, .best = 40, .maxScore = 50}
        << QStringLiteral("3 tasks · 20:00 · ") << QStringLiteral("Best 40 / 50 · 1 attempt") << 0.8
        << Palette::green;
    QTest::newRow("a zero maximum: empty red bar")
        << SetSpec{.attempts = 1, .best = 5, .maxScore = 0} << QStringLiteral("3 tasks · 20:00 · ")
        << QStringLiteral("Best 5 / 0 · 1 attempt") << 0.0 << Palette::red;
    QTest::newRow("a best above the maximum is clamped")
        << SetSpec{.attempts = 3, .best = 60.5, .maxScore = 50}
        << QStringLiteral("3 tasks · 20:00 · ") << QStringLiteral("Best 60.5 / 50 · 3 attempts")
        << 1.0 << Palette::green;
}

void TestPackageList::detailAndBest()
{
    QFETCH(SetSpec, spec);
    QFETCH(QString, detail);
    QFETCH(QString, best);
    QFETCH(double, fraction);
    QFETCH(QColor, colour);
    PackageCard *card = show(postOf({.sets = {setOf(spec)}}));
    card->tabs()->showView(spec.attempts > 0 ? AttemptView::attempted : AttemptView::notAttempted);
    QVERIFY(waitForVisible(QStringLiteral("set-row-1"), 5000, m_f->window.get()));
    QCOMPARE(textOf(find("detail")), detail);
    QCOMPARE(bool(find("best")), !best.isEmpty());
    if (best.isEmpty())
        return;
    QCOMPARE(textOf(find("best-text")), best);
    auto *bar = qobject_cast<ShareBar *>(find("best-bar"));
    QVERIFY(bar);
    QCOMPARE(bar->share(), fraction);
    QCOMPARE(bar->colour(), colour);
}

void TestPackageList::gradingStripFollowsTheTracker()
{
    PackageCard *card =
        show(postOf({.sets = {setOf({.attempts = 1, .latestStatus = "processing"})}}));
    card->tabs()->showView(AttemptView::attempted);
    QVERIFY(waitForVisible(QStringLiteral("set-grading-1"), 5000, m_f->window.get()));
    auto *strip = qobject_cast<GradingStrip *>(find("grading"));
    QVERIFY(strip);
    QCOMPARE(strip->text(), QStringLiteral("Grading in progress…"));

    AttemptTracker &tracker = m_f->backend->c().read(attemptTrackerProvider.notifier());
    tracker.track(attempt(100, "processing"), QStringLiteral("Set"));
    QTRY_VERIFY(strip->text().endsWith(u'%'));
    QVERIFY(strip->text().contains(QStringLiteral(" · ")));
    // Another attempt's entry does not touch it.
    const QString before = strip->text();
    tracker.track(attempt(555, "completed"), QStringLiteral("Other"));
    QCOMPARE(strip->text(), before);
    // Graded: the strip stays until the dashboard comes again, without a percentage.
    tracker.track(attempt(100, "completed"), QStringLiteral("Set"));
    QTRY_COMPARE(strip->text(), QStringLiteral("Grading in progress…"));
}

void TestPackageList::emptyPostAndNoActivePost()
{
    PackageCard *card = show(postOf({}));
    QVERIFY(waitForVisible(QStringLiteral("package-empty"), 5000, m_f->window.get()));
    QCOMPARE(textOf(card->findChild<PlainLabel *>()), QStringLiteral("No sets here."));
    QVERIFY(!findVisible(QStringLiteral("practical-attempt-tabs"), m_f->window.get()));

    Dashboard d = m_f->dashboard();
    d.activePostId.reset();
    PackagesList list(d, QStringLiteral("unused"));
    QVERIFY(!list.card());
    list.setDashboard(m_f->dashboard());
    QVERIFY(list.card());
    QCOMPARE(list.card()->postId(), qint64(12));
}

QTEST_MAIN(TestPackageList)
#include "test_package_list.moc"
