// The rounds of a post's exams and the countdown card that shows them, with dates counted from
// today.
#include "ui_kit.h"

#include "core/format.h"
#include "features/catalog/exam_countdown_card.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/tag_badge.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

namespace {

// Marks a round without a date. It lies far outside the offsets used in the tables, -10 to 30, so
// real negative offsets stay free for days that have passed.
constexpr int kNone = -999;

// Turns an offset from today into a date: 0 is today, -3 is three days ago, and kNone gives an
// empty optional instead of a date.
std::optional<QDate> day(int offset)
{
    if (offset == kNone)
        return std::nullopt;
    return QDate::currentDate().addDays(offset);
}

// Holds offsets in days instead of dates, so the rows mean the same on whatever day the tests run.
// The rows fill it by position, so a change in the order of the fields changes their meaning. A
// discussion has no end.
struct Dates {
    int skill = kNone;
    int skillEnd = kNone;
    int discussion = kNone;
    int interview = kNone;
    int interviewEnd = kNone;
};

// The dates are set whatever the two flags say. That lets a row give a round a date and still
// expect the flag to drop it.
CatalogPost postWith(const Dates &d, bool interviewOnly = false, bool hasDiscussion = true)
{
    CatalogPost post;
    post.id = 7;
    post.name = u"Section Officer"_s;
    post.interviewOnly = interviewOnly;
    post.hasDiscussion = hasDiscussion;
    post.computerTestDate = day(d.skill);
    post.computerTestEndDate = day(d.skillEnd);
    post.discussionDate = day(d.discussion);
    post.interviewDate = day(d.interview);
    post.interviewEndDate = day(d.interviewEnd);
    return post;
}

// Keeps the order of the rounds, so one comparison checks both which rounds are left and how they
// are sorted.
QStringList idsOf(const QList<ExamRound> &rounds)
{
    QStringList ids;
    for (const ExamRound &r : rounds)
        ids.append(r.id);
    return ids;
}

} // namespace

// Registers Dates with Qt's meta-type system for the test columns. The macro specialises a Qt
// template, so it stands at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Dates)

class TestExamCountdownCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, and makes a warning with any text fail it. QTest
    // forgets the pattern when a test function ends, so setting it once would not do.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void initTestCase() { applyTheme(*qApp); }

    void rounds_data();
    void rounds();
    void figure_data();
    void figure();
    void card_data();
    void card();
    void noRoundsTakesNoSpace();
    void wideAndNarrow();
};

void TestExamCountdownCard::rounds_data()
{
    QTest::addColumn<Dates>("dates");
    QTest::addColumn<bool>("interviewOnly");
    QTest::addColumn<bool>("hasDiscussion");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("no dates") << Dates{} << false << true << QStringList{};
    // The skill test ended 8 days ago. The discussion and the interview have no end, so they are
    // over once their single day has passed.
    QTest::newRow("all over") << Dates{-10, -8, -5, -3, kNone} << false << true << QStringList{};
    // The days 12, 5 and 20 come out as 5, 12, 20, which differs from the order of the fields.
    QTest::newRow("nearest first") << Dates{12, kNone, 5, 20, kNone} << false << true
                                   << QStringList{u"discussion"_s, u"skill"_s, u"interview"_s};
    QTest::newRow("equal days keep skill, discussion, interview")
        << Dates{9, kNone, 9, 9, kNone} << false << true
        << QStringList{u"skill"_s, u"discussion"_s, u"interview"_s};
    // The interview runs from three days ago to the day after tomorrow, so it leads, although the
    // discussion is due tomorrow.
    QTest::newRow("a running round before a nearer waiting one")
        << Dates{kNone, kNone, 1, -3, 2} << false << true
        << QStringList{u"interview"_s, u"discussion"_s};
    // The skill test has a date in 5 days, but interviewOnly drops it.
    QTest::newRow("interview-only post has no skill test")
        << Dates{5, kNone, kNone, 10, kNone} << true << true << QStringList{u"interview"_s};
    // The discussion date in 4 days is ignored because hasDiscussion is false.
    QTest::newRow("no discussion without the flag")
        << Dates{kNone, kNone, 4, 6, kNone} << false << false << QStringList{u"interview"_s};
    QTest::newRow("an over round drops, a later one stays")
        << Dates{-4, -1, kNone, 30, kNone} << false << true << QStringList{u"interview"_s};
}

void TestExamCountdownCard::rounds()
{
    QFETCH(Dates, dates);
    QFETCH(bool, interviewOnly);
    QFETCH(bool, hasDiscussion);
    QFETCH(QStringList, ids);
    const QList<ExamRound> rounds = examRounds(postWith(dates, interviewOnly, hasDiscussion));
    QCOMPARE(idsOf(rounds), ids);
    // The ids were compared just before, so a round that is neither skill nor discussion can only
    // be the interview here. Rows that expect no rounds skip the loop.
    for (const ExamRound &r : rounds) {
        const QString label = r.id == u"skill"        ? u"Skill test"_s
                              : r.id == u"discussion" ? u"Group discussion"_s
                                                      : u"Interview"_s;
        QCOMPARE(r.label, label);
    }
}

// The windows are built by hand and not from dates, which also reaches day counts such as -2.
void TestExamCountdownCard::figure_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("figure");
    // Running wins over the count of days: the same 0 reads "Today" in the next row, where the
    // round is not running.
    QTest::newRow("running") << true << 0 << u"Running"_s;
    QTest::newRow("below one") << false << 0 << u"Today"_s;
    QTest::newRow("negative") << false << -2 << u"Today"_s;
    QTest::newRow("one") << false << 1 << u"Tomorrow"_s;
    QTest::newRow("many") << false << 12 << u"12 days"_s;
}

void TestExamCountdownCard::figure()
{
    QFETCH(bool, running);
    QFETCH(int, days);
    QFETCH(QString, figure);
    QCOMPARE(examRoundFigure(ExamDateWindow{running, days}), figure);
}

void TestExamCountdownCard::card_data()
{
    // Label and figure read on as one phrase, so the label changes with the figure: "Skill test
    // is" Running, "Interview starts" Tomorrow, "Group discussion starts in" 5 days.
    QTest::addColumn<Dates>("dates");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QColor>("figureColour");
    QTest::addColumn<QColor>("accent");
    QTest::addColumn<QString>("days");
    // Each further round as "id|badge text|badge colour name".
    QTest::addColumn<QStringList>("further");
    const QDate today = QDate::currentDate();
    // A round that starts today and ends in two days is already running, and its days show as a
    // range.
    QTest::newRow("skill test running, interview in 20 days")
        << Dates{0, 2, kNone, 20, kNone} << u"Skill test is"_s << u"Running"_s << Palette::green
        << Palette::green << formatDayRange(today, today.addDays(2))
        << QStringList{u"interview|in 20 days|"_s + Palette::muted.name()};
    QTest::newRow("interview tomorrow, alone")
        << Dates{kNone, kNone, kNone, 1, kNone} << u"Interview starts"_s << u"Tomorrow"_s
        << Palette::amber << Palette::amber << formatDay(today.addDays(1)) << QStringList{};
    QTest::newRow("discussion in 5 days before a skill test in 12")
        << Dates{12, kNone, 5, kNone, kNone} << u"Group discussion starts in"_s << u"5 days"_s
        << Palette::amber << Palette::amber << formatDay(today.addDays(5))
        << QStringList{u"skill|in 12 days|"_s + Palette::muted.name()};
    // Nine days is no longer near: the figure takes the text colour and the badge is muted. The
    // skill test leads the interview of the same day by the fixed order.
    QTest::newRow("nine days: text colour, blue accent")
        << Dates{9, kNone, kNone, 9, kNone} << u"Skill test starts in"_s << u"9 days"_s
        << Palette::bright << Palette::blue << formatDay(today.addDays(9))
        << QStringList{u"interview|in 9 days|"_s + Palette::muted.name()};
    // The 7 days are checked on the badge of the further round, which is still amber; the headline
    // is the discussion in 3 days.
    QTest::newRow("seven days is still near")
        << Dates{7, kNone, 3, kNone, kNone} << u"Group discussion starts in"_s << u"3 days"_s
        << Palette::amber << Palette::amber << formatDay(today.addDays(3))
        << QStringList{u"skill|in 7 days|"_s + Palette::amber.name()};
    // The running interview takes the headline, and the discussion due tomorrow becomes the
    // further round.
    QTest::newRow("a further round running")
        << Dates{kNone, kNone, 1, -2, 3} << u"Interview is"_s << u"Running"_s << Palette::green
        << Palette::green << formatDayRange(today.addDays(-2), today.addDays(3))
        << QStringList{u"discussion|Tomorrow|"_s + Palette::amber.name()};
    // The end lies two days before the start, so it is left out: one day is shown in place of a
    // range, and the figure counts to the start.
    QTest::newRow("an end before the start shows the start alone")
        << Dates{3, 1, kNone, kNone, kNone} << u"Skill test starts in"_s << u"3 days"_s
        << Palette::amber << Palette::amber << formatDay(today.addDays(3)) << QStringList{};
}

void TestExamCountdownCard::card()
{
    QFETCH(Dates, dates);
    QFETCH(QString, label);
    QFETCH(QString, figure);
    QFETCH(QColor, figureColour);
    QFETCH(QColor, accent);
    QFETCH(QString, days);
    QFETCH(QStringList, further);
    // The second argument is the layout: false stacks the parts, as setWide(false) does in
    // wideAndNarrow().
    ExamCountdownCard card(postWith(dates), false);
    card.resize(420, 400);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(textOf(u"post-countdown-label"_s, &card), label);
    QCOMPARE(textOf(u"post-countdown-figure"_s, &card), figure);
    // The text alone does not tell the colour, so the label itself is fetched.
    auto *figureLabel = findVisibleAs<PlainLabel>(u"post-countdown-figure"_s, &card);
    QVERIFY(figureLabel);
    QCOMPARE(figureLabel->color(), figureColour);
    QCOMPARE(card.accent(), accent);
    QCOMPARE(textOf(u"post-countdown-days"_s, &card), days);
    // The headline is one of the rounds too, hence the one more: a single further row means two
    // rounds.
    QCOMPARE(card.rounds().size(), further.size() + 1);
    for (const QString &row : further) {
        // Splits "skill|in 12 days|colour" into the id that completes the object names, the badge
        // text and the colour name.
        const QStringList parts = row.split(u'|');
        QVERIFY2(findVisible(u"post-round-"_s + parts[0], &card), qPrintable(parts[0]));
        auto *badge = findVisibleAs<TagBadge>(u"post-round-"_s + parts[0] + u"-badge"_s, &card);
        QVERIFY(badge);
        QCOMPARE(badge->label(), parts[1]);
        QCOMPARE(badge->colour().name(), parts[2]);
    }
    // The dividers only stand between a headline and further rounds.
    const bool rows = !further.isEmpty();
    QCOMPARE(findVisible(u"post-countdown-rounds"_s, &card) != nullptr, rows);
}

// The host is 300 px high and holds nothing else, so a card that was merely blank could still take
// height from the layout. The skill test ended two days ago, which leaves no round.
void TestExamCountdownCard::noRoundsTakesNoSpace()
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *card = new ExamCountdownCard(postWith(Dates{-5, -2, kNone, kNone, kNone}), true, &host);
    layout->addWidget(card);
    host.resize(600, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(card->rounds().isEmpty());
    QCOMPARE(card->height(), 0);
    QVERIFY(!findVisible(u"post-countdown-figure"_s, &host));
}

void TestExamCountdownCard::wideAndNarrow()
{
    // The discussion in 5 days is the headline; the skill test in 12 and the interview in 20 are
    // the further rounds.
    ExamCountdownCard card(postWith(Dates{12, kNone, 5, 20, kNone}), true);
    card.resize(900, 300);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Positions and sizes mean nothing before the layout has run, so each change of layout is
    // followed by this wait.
    QVERIFY(waitUntilLaidOut(&card));
    QWidget *headline = findVisible(u"post-countdown-headline"_s, &card);
    QWidget *rounds = findVisible(u"post-countdown-rounds"_s, &card);
    QVERIFY(headline && rounds);
    // Side by side, 5 : 6, with the 40-px divider between.
    QCOMPARE(headline->y(), rounds->y());
    // QRect::right() is the last pixel inside the headline, so this bound lets the gap be one
    // pixel short of 40.
    QVERIFY(rounds->x() >= headline->geometry().right() + 40);
    // The divider is left out of the share. 5 of 11 parts is about 0.455, and 0.02 either way
    // leaves room for rounding.
    const double share = double(headline->width()) / (headline->width() + rounds->width());
    QVERIFY2(std::abs(share - 5.0 / 11.0) < 0.02, qPrintable(QString::number(share)));

    // The pointers found above are compared after the switch: the card has to move the widgets it
    // has, not build new ones.
    card.setWide(false);
    QVERIFY(waitUntilLaidOut(&card));
    // The same rows, stacked: the further rounds start below the headline and the divider.
    QCOMPARE(findVisible(u"post-countdown-headline"_s, &card), headline);
    QCOMPARE(findVisible(u"post-countdown-rounds"_s, &card), rounds);
    QCOMPARE(rounds->x(), headline->x());
    QVERIFY(rounds->y() >= headline->geometry().bottom() + 28);
    QVERIFY(!zp::test::saveScreenshot(&card, u"exam-countdown-narrow"_s).isEmpty());
}

// Makes a QApplication, which the widgets need. The moc file included after it belongs to the
// Q_OBJECT class declared in this source file.
QTEST_MAIN(TestExamCountdownCard)
#include "test_exam_countdown_card.moc"
