// The exam journey card: which stops it shows for a post, what each says, which one is next.
#include "dashboard_records.h"
#include "ui_kit.h"

#include "features/dashboard/exam_journey.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace zp;
using namespace zp::test;

namespace {

// One exam of `upcoming`: kind, days until it starts (-1: running).
struct Exam {
    ExamKind kind;
    int days;
};

UpcomingExam examOf(const Exam &e)
{
    UpcomingExam x;
    x.postId = 12;
    x.postName = QStringLiteral("Computer Operator");
    x.kind = e.kind;
    x.running = e.days < 0;
    x.daysUntil = e.days < 0 ? 0 : e.days;
    x.date = QDate(2026, 3, 4).addDays(std::max(e.days, 0));
    return x;
}

// What a stop shows, written as "id: note [colour] | date"; the date part only with a date.
QString colourName(const QColor &c)
{
    if (c == Palette::green)
        return QStringLiteral("green");
    if (c == Palette::amber)
        return QStringLiteral("amber");
    if (c == Palette::bright)
        return QStringLiteral("text");
    if (c == Palette::muted)
        return QStringLiteral("grey");
    return c.name();
}

QString shown(const QString &id, QWidget *card)
{
    auto *note = findVisibleAs<PlainLabel>(QStringLiteral("journey-note-") + id, card);
    if (!note)
        return QStringLiteral("no note");
    QString text = id + QStringLiteral(": ") + note->text() + QStringLiteral(" [") +
                   colourName(note->color()) + QLatin1Char(']');
    if (QWidget *date = findVisible(QStringLiteral("journey-date-") + id, card))
        text += QStringLiteral(" | ") + textOf(date);
    return text;
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

} // namespace

Q_DECLARE_METATYPE(QList<Exam>)

class TestExamJourney : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;

    ExamJourney *journey(const Dashboard &d)
    {
        auto *card = new ExamJourney(d, m_window.get());
        static_cast<QVBoxLayout *>(m_window->layout())->insertWidget(0, card);
        m_window->show();
        return card;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_window = std::make_unique<QWidget>();
        (new QVBoxLayout(m_window.get()))->addStretch(1);
        m_window->resize(760, 300);
    }
    void cleanup() { m_window.reset(); }

    void stops_data();
    void stops();
    void noActivePostTakesNoSpace();
    void stopsShareTheWidth();
    void newDashboard();
};

void TestExamJourney::stops_data()
{
    QTest::addColumn<bool>("interviewOnly");
    QTest::addColumn<bool>("discussion");
    QTest::addColumn<int>("discussionTotal");
    QTest::addColumn<int>("discussionUsed");
    QTest::addColumn<QList<Exam>>("upcoming");
    QTest::addColumn<QString>("next"); // "" for none
    QTest::addColumn<QStringList>("shows");

    const char *const goal = "final: Your goal [grey]";
    QTest::newRow("interview only, no discussion: interview and selection")
        << true << false << 0 << 0 << QList<Exam>{} << ""
        << lines({"interview: Date not announced [grey]", goal});
    QTest::newRow("interview only with discussion credits: three stops")
        << true << true << 5 << 2 << QList<Exam>{} << ""
        << lines({"discussion: 2 of 5 practised [grey]", "interview: Date not announced [grey]",
                  goal});
    QTest::newRow("interview only with a discussion date")
        << true << true << 0 << 0 << QList<Exam>{{ExamKind::discussion, 20}} << "discussion"
        << lines({"discussion: in 20 days [text] | 24 Mar", "interview: Date not announced [grey]",
                  goal});
    QTest::newRow("no dates, no discussion credits: no discussion stop, nothing next")
        << false << true << 0 << 0 << QList<Exam>{} << ""
        << lines({"computer: Date not announced [grey]", "interview: Date not announced [grey]",
                  goal});
    QTest::newRow("a running interview comes before a test in 3 days")
        << false << false << 0 << 0
        << QList<Exam>{{ExamKind::computer, 3}, {ExamKind::interview, -1}} << "interview"
        << lines({"computer: in 3 days [amber] | 7 Mar", "interview: Is running [green] | 4 Mar",
                  goal});
    QTest::newRow("equal days: the computer test first, progress after the date")
        << false << true << 5 << 2
        << QList<Exam>{{ExamKind::discussion, 10}, {ExamKind::computer, 10}} << "computer"
        << lines({"computer: in 10 days [text] | 14 Mar",
                  "discussion: in 10 days [grey] | 14 Mar · 2 of 5 practised",
                  "interview: Date not announced [grey]", goal});
    QTest::newRow("tomorrow and today are amber, 7 days too, 8 days not")
        << false << true << 0 << 0
        << QList<Exam>{{ExamKind::computer, 1},
                       {ExamKind::discussion, 7},
                       {ExamKind::interview, 0},
                       {ExamKind::interview, 8}}
        << "interview"
        << lines({"computer: Tomorrow [amber] | 5 Mar", "discussion: in 7 days [amber] | 11 Mar",
                  "interview: Today [amber] | 4 Mar", goal});
    QTest::newRow("only the first exam of a kind counts")
        << false << false << 0 << 0
        << QList<Exam>{{ExamKind::interview, 30}, {ExamKind::interview, 2}, {ExamKind::computer, 8}}
        << "computer"
        << lines({"computer: in 8 days [text] | 12 Mar", "interview: in 30 days [grey] | 3 Apr",
                  goal});
    QTest::newRow("an interview-only post skips a computer date")
        << true << false << 0 << 0 << QList<Exam>{{ExamKind::computer, 1}, {ExamKind::interview, 9}}
        << "interview" << lines({"interview: in 9 days [text] | 13 Mar", goal});
    QTest::newRow("a post without discussion skips a discussion date and credits")
        << false << false << 4 << 1 << QList<Exam>{{ExamKind::discussion, 1}} << ""
        << lines({"computer: Date not announced [grey]", "interview: Date not announced [grey]",
                  goal});
}

void TestExamJourney::stops()
{
    QFETCH(bool, interviewOnly);
    QFETCH(bool, discussion);
    QFETCH(int, discussionTotal);
    QFETCH(int, discussionUsed);
    QFETCH(QList<Exam>, upcoming);
    QFETCH(QString, next);
    QFETCH(QStringList, shows);
    PostSpec spec;
    spec.interviewOnly = interviewOnly;
    spec.hasDiscussion = discussion;
    Dashboard d = dashboardOf({postOf(spec)});
    d.discussions = QuotaItem{discussionTotal, discussionUsed, discussionTotal - discussionUsed};
    for (const Exam &e : upcoming)
        d.upcoming.append(examOf(e));

    ExamJourney *card = journey(d);
    QVERIFY(card->isVisible());
    QCOMPARE(textOf(QStringLiteral("exam-journey-title"), card),
             QStringLiteral("Your exam journey"));
    QStringList ids;
    QStringList seen;
    for (const QString &line : shows)
        ids.append(line.section(u':', 0, 0));
    QCOMPARE(card->stopIds(), ids);
    for (const QString &id : ids) {
        QWidget *stop = findVisible(QStringLiteral("journey-") + id, card);
        QVERIFY2(stop, qPrintable(id));
        QCOMPARE(stop->property("next").toBool(), id == next);
        seen.append(shown(id, card));
    }
    QCOMPARE(seen, shows);
    QCOMPARE(card->nextStop(), next);
    // The next stop's note is set semibold; the others are not.
    for (const QString &id : ids) {
        auto *note = findVisibleAs<PlainLabel>(QStringLiteral("journey-note-") + id, card);
        QCOMPARE(note->font().weight() == QFont::DemiBold, id == next);
    }
}

void TestExamJourney::noActivePostTakesNoSpace()
{
    Dashboard d = dashboardOf({postOf({})});
    d.activePostId.reset();
    d.upcoming.append(examOf({ExamKind::computer, 3}));
    ExamJourney *card = journey(d);
    QVERIFY(card->isHidden());
    QVERIFY(card->stopIds().isEmpty());
    QVERIFY(!card->findChild<QWidget *>(QStringLiteral("journey-computer")));
}

void TestExamJourney::stopsShareTheWidth()
{
    Dashboard d = dashboardOf({postOf({})});
    d.discussions = QuotaItem{5, 2, 3};
    d.upcoming = {examOf({ExamKind::computer, 3}), examOf({ExamKind::discussion, 12}),
                  examOf({ExamKind::interview, -1})};
    ExamJourney *card = journey(d);
    QVERIFY(waitUntilLaidOut(m_window.get()));
    QList<int> widths;
    for (const QString &id : card->stopIds())
        widths.append(findVisible(QStringLiteral("journey-") + id, card)->width());
    QCOMPARE(widths.size(), 4);
    // Equal shares, whatever the texts; a pixel of rounding at most.
    for (int w : widths)
        QVERIFY2(std::abs(w - widths.constFirst()) <= 1, qPrintable(QString::number(w)));
    QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("exam-journey")).isEmpty());
}

void TestExamJourney::newDashboard()
{
    Dashboard d = dashboardOf({postOf({})});
    d.upcoming = {examOf({ExamKind::computer, 12})};
    ExamJourney *card = journey(d);
    QPointer<QWidget> stop = findVisible(QStringLiteral("journey-computer"), card);
    QVERIFY(stop);

    // The same stops: nothing is built again.
    Dashboard same = d;
    same.practicals = QuotaItem{50, 10, 40};
    card->setDashboard(same);
    QCOMPARE(findVisible(QStringLiteral("journey-computer"), card), stop.data());

    // A stop that reads differently: the track follows.
    Dashboard sooner = d;
    sooner.upcoming = {examOf({ExamKind::computer, 2})};
    card->setDashboard(sooner);
    QTRY_VERIFY(!stop);
    QCOMPARE(shown(QStringLiteral("computer"), card),
             QStringLiteral("computer: in 2 days [amber] | 6 Mar"));

    // Without an active post the card goes, and comes back with one.
    Dashboard none = d;
    none.activePostId.reset();
    card->setDashboard(none);
    QVERIFY(card->isHidden());
    card->setDashboard(d);
    QVERIFY(card->isVisible());
    QCOMPARE(card->nextStop(), QStringLiteral("computer"));
}

QTEST_MAIN(TestExamJourney)
#include "test_exam_journey.moc"
