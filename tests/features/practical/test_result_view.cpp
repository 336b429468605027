/*
 * Checks how an attempt's data becomes what the result page shows: ring text and colour, summary
 * chips, feedback, errors and marks. The tests start from the attempt made by graded(), change the
 * fields that matter, build a PracticalResultView from it and read the child widgets back by
 * object name. Those names, such as "score-ring" and "chip-text", are therefore a contract with
 * the view, and renaming one there breaks the lookups here. The theme is applied once before the
 * first test, and any warning fails the running one. The last test shows a filled page in a window
 * and saves a picture of it.
 */
#include "features/practical/result_view.h"
#include "features/practical/score_ring.h"

#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "ui_kit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

#include <cmath>

using namespace zp;

using zp::test::findVisible;
using zp::test::textOf;

namespace {

// By default a task is completed and has no times. Completion is passed separately and not worked
// out from the points, so a caller giving partial marks has to pass false itself if the task
// should count as unfinished.
SubtaskResult subtask(const QString &title, double points, double max,
                      std::optional<qint64> duration = std::nullopt,
                      std::optional<qint64> expected = std::nullopt, bool completed = true)
{
    SubtaskResult r;
    r.title = title;
    r.pointsAwarded = points;
    r.maxPoints = max;
    r.completed = completed;
    r.durationSeconds = duration;
    r.expectedSeconds = expected;
    return r;
}

// The common starting point: 66.5 of 100 and 725 seconds, which is 12 * 60 + 5 and so reads
// "12:05". Tasks, feedback, errors and grading date stay unset, so a test sees those parts only
// when it fills them in.
PracticalAttempt graded()
{
    PracticalAttempt a;
    a.id = 3;
    a.status = QStringLiteral("completed");
    a.score = 66.5;
    a.maxScore = 100;
    a.timeTakenSeconds = 725;
    return a;
}

// All chip texts of the summary, in order.
QStringList chipTexts(QWidget *root)
{
    // The search starts at the chip container, so labels of the same name elsewhere on the page
    // would not be picked up. The container must exist, as its pointer is used directly.
    QStringList out;
    for (auto *label : root->findChild<QWidget *>(QStringLiteral("result-chips"))
                           ->findChildren<PlainLabel *>(QStringLiteral("chip-text")))
        out << label->text();
    return out;
}

} // namespace

class TestResultView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void titleCase_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper") << "MAJOR"
                               << "Major";
        QTest::newRow("lower") << "major"
                               << "Major";
        // An empty word has no first letter to raise and must come back empty.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one letter") << "x"
                                    << "X";
    }
    void titleCase()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(titleCaseWord(word), expected);
    }

    // Each row gives an attempt, an optional time limit in seconds and the expected ring text,
    // ring colour and chips. A limit of 1800 adds "of 30:00" to the time chip; without one only
    // the time used is shown.
    void summary_data()
    {
        QTest::addColumn<PracticalAttempt>("attempt");
        QTest::addColumn<std::optional<qint64>>("limit");
        QTest::addColumn<QString>("ring");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QStringList>("chips");

        PracticalAttempt base = graded();
        QTest::newRow("empty analytics, no limit")
            << base << std::optional<qint64>() << "66.5" << Palette::amber
            << QStringList{u"0 of 0 tasks fully done"_s, u"Time used 12:05"_s};

        // An attempt without a score is a separate case from a score of 0, but the ring has to
        // show it the same way.
        PracticalAttempt noScore = graded();
        noScore.score.reset();
        QTest::newRow("no score shows 0 in red")
            << noScore << std::optional<qint64>(1800) << "0" << Palette::red
            << QStringList{u"0 of 0 tasks fully done"_s, u"Time used 12:05 of 30:00"_s};

        // With a maximum of 0 there is no share to work out, so the colour falls to red while the
        // text still gives the awarded 66.5.
        PracticalAttempt zeroMax = graded();
        zeroMax.maxScore = 0;
        QTest::newRow("max 0 is red with the score")
            << zeroMax << std::optional<qint64>() << "66.5" << Palette::red
            << QStringList{u"0 of 0 tasks fully done"_s, u"Time used 12:05"_s};

        // A score of 130 out of 100 is shown uncapped, and the colour has to cope with a share
        // above 1.
        PracticalAttempt over = graded();
        over.score = 130;
        QTest::newRow("above full is green")
            << over << std::optional<qint64>() << "130" << Palette::green
            << QStringList{u"0 of 0 tasks fully done"_s, u"Time used 12:05"_s};

        PracticalAttempt late = graded();
        // Only the first task is late, with 70 seconds against 60; the second took 10, and the
        // third has no times to compare. The first is also the only one fully done, hence "1 of 3"
        // and the singular "1 task".
        late.analytics = {subtask(u"a"_s, 5, 5, 70, 60), subtask(u"b"_s, 5, 10, 10, 60, false),
                          subtask(u"c"_s, 0, 5, std::nullopt, std::nullopt, false)};
        QTest::newRow("one late task")
            << late << std::optional<qint64>() << "66.5" << Palette::amber
            << QStringList{u"1 of 3 tasks fully done"_s, u"Time used 12:05"_s,
                           u"1 task took longer than planned"_s};

        PracticalAttempt threeLate = graded();
        threeLate.evaluatedAt = QDateTime(QDate(2025, 1, 6), QTime(15, 7));
        // All three run over their 60 seconds, which brings out the plural wording. The grading
        // time 15:07 reads "3:07 PM", and its chip comes last.
        threeLate.analytics = {subtask(u"a"_s, 5, 5, 70, 60), subtask(u"b"_s, 5, 5, 200, 60),
                               subtask(u"c"_s, 5, 5, 70, 60)};
        QTest::newRow("three late, graded")
            << threeLate << std::optional<qint64>() << "66.5" << Palette::amber
            << QStringList{u"3 of 3 tasks fully done"_s, u"Time used 12:05"_s,
                           u"3 tasks took longer than planned"_s, u"Graded 6 Jan 2025, 3:07 PM"_s};
    }
    void summary()
    {
        QFETCH(PracticalAttempt, attempt);
        QFETCH(std::optional<qint64>, limit);
        QFETCH(QString, ring);
        QFETCH(QColor, colour);
        QFETCH(QStringList, chips);
        PracticalResultView view(attempt, QStringLiteral("Set 1"), limit);
        auto *scoreRing = view.findChild<ScoreRing *>(QStringLiteral("score-ring"));
        QCOMPARE(scoreRing->centreText(), ring);
        QCOMPARE(chipTexts(&view), chips);
        // No row sets feedback or critical errors, so these boxes must not be created at all, not
        // merely be left empty.
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("feedback-box")));
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("critical-error")));
        QCOMPARE(scoreRing->colour(), colour);
    }

    void lateChipTurnsRedWhenAnyFarOver()
    {
        PracticalAttempt a = graded();
        // One task slightly over, 70 against 60 seconds, and one more than three times over, 200
        // against 60. The second alone is enough to turn the shared chip red.
        a.analytics = {subtask(u"a"_s, 5, 5, 70, 60), subtask(u"b"_s, 5, 5, 200, 60)};
        PracticalResultView red(a, QStringLiteral("t"), std::nullopt);
        auto *redChip = red.findChild<QWidget *>(QStringLiteral("late-tasks-chip"));
        QCOMPARE(redChip->property("tint").value<QColor>(), Palette::red);
        // The icon in red, its text in light red.
        QCOMPARE(redChip->findChild<IconGlyph *>(QStringLiteral("chip-icon"))->colour(),
                 Palette::red);
        QCOMPARE(redChip->findChild<PlainLabel *>(QStringLiteral("chip-text"))->color(),
                 Palette::redSoft);
        // Removes the 200-second task, so only the slight overrun is left and the chip falls back
        // to amber.
        a.analytics.removeLast();
        PracticalResultView amber(a, QStringLiteral("t"), std::nullopt);
        auto *amberChip = amber.findChild<QWidget *>(QStringLiteral("late-tasks-chip"));
        QCOMPARE(amberChip->property("tint").value<QColor>(), Palette::amber);
        QCOMPARE(amberChip->findChild<IconGlyph *>(QStringLiteral("chip-icon"))->colour(),
                 Palette::amber);
        QCOMPARE(amberChip->findChild<PlainLabel *>(QStringLiteral("chip-text"))->color(),
                 Palette::amber);
    }

    void feedbackUnsureAndErrors()
    {
        PracticalAttempt a = graded();
        a.feedback = QStringLiteral("<b>Good</b> work");
        SubtaskResult unsure = subtask(u"a"_s, 1, 5);
        unsure.confidence = QStringLiteral("low");
        // The same low-confidence task twice, so that the count in the notice must be 2.
        a.analytics = {unsure, unsure};
        // Each entry holds time, severity and description. The spellings differ on purpose: the
        // label evens out the capitals, while the colour depends on the severity exactly as it was
        // sent.
        a.criticalErrors = {
            {QStringLiteral("00:42"), QStringLiteral("Fatal"), QStringLiteral("x")},
            {QStringLiteral("01:10"), QStringLiteral("MAJOR"), QStringLiteral("y")},
            {QStringLiteral("02:00"), QStringLiteral("fatal"), QStringLiteral("z")}};
        PracticalResultView view(a, QStringLiteral("t"), std::nullopt);
        // Plain text: markup from the backend is shown as it is.
        QCOMPARE(view.findChild<PlainLabel *>(QStringLiteral("feedback-text"))->text(),
                 QStringLiteral("<b>Good</b> work"));
        QCOMPARE(view.findChild<PlainLabel *>(QStringLiteral("unsure-text"))->text(),
                 QStringLiteral("Our system could not read 2 tasks clearly, so those marks may be "
                                "too low. Keep documents at 100% zoom or larger next time."));
        const auto lines = view.findChildren<PlainLabel *>(QStringLiteral("error-severity"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0]->text(), QStringLiteral("Fatal · at 00:42"));
        QCOMPARE(lines[0]->color(), Palette::muted); // compared exactly: "Fatal" is not "fatal"
        QCOMPARE(lines[1]->text(), QStringLiteral("Major · at 01:10"));
        QCOMPARE(lines[1]->color(), Palette::muted);
        // Only the lower-case "fatal" is red; the first line, sent as "Fatal", stays muted.
        QCOMPARE(lines[2]->color(), Palette::red);
    }

    void subtaskMarks()
    {
        PracticalAttempt a = graded();
        // The first task earns half its marks, 2.5 of 5, which is amber. The second has 4 points
        // but a maximum of 0, so there is nothing to divide by.
        a.analytics = {subtask(u"a"_s, 2.5, 5), subtask(u"b"_s, 4, 0)};
        PracticalResultView view(a, QStringLiteral("t"), std::nullopt);
        const auto marks = view.findChildren<PlainLabel *>(QStringLiteral("subtask-marks"));
        QCOMPARE(marks[0]->text(), QStringLiteral("2.5 / 5"));
        QCOMPARE(marks[0]->color(), Palette::amber);
        QCOMPARE(marks[1]->color(), Palette::red); // max 0 -> share 0
    }

    // Fills nearly every part of the page at once: grading date, feedback, evidence, two late
    // tasks (150 against 60 seconds and 200 against 180), an unsure reading and a critical error.
    void screenshot()
    {
        PracticalAttempt a = graded();
        a.evaluatedAt = QDateTime(QDate(2025, 1, 6), QTime(15, 7));
        a.feedback = QStringLiteral("Tidy document; the chart title is missing.");
        SubtaskResult one = subtask(u"Format the letter heading"_s, 8, 10, 150, 60);
        one.startTime = QStringLiteral("00:10");
        one.endTime = QStringLiteral("02:40");
        one.evidence = QStringLiteral("Heading bold, 16 pt; centred.");
        SubtaskResult two = subtask(u"Build the sales chart"_s, 1, 10, 200, 180, false);
        two.confidence = QStringLiteral("low");
        a.analytics = {one, two};
        a.criticalErrors = {{QStringLiteral("05:12"), QStringLiteral("major"),
                             QStringLiteral("The file was saved under another name.")}};
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        // The view is a child of the window, which lives on the stack and deletes it when the test
        // ends.
        layout->addWidget(
            new PracticalResultView(a, QStringLiteral("Computer Operator · Set 2"), 1800, &window));
        // Takes up the spare height below the page, so the view is not stretched to fill the
        // window.
        layout->addStretch();
        window.resize(860, 900);
        window.show();
        // Waits until the window is really on screen, as a picture taken earlier could miss
        // content not yet laid out or painted.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!zp::test::saveScreenshot(&window, QStringLiteral("practical_result")).isEmpty());
    }
};

// Widgets need a full QApplication, which initTestCase() also uses to apply the theme.
QTEST_MAIN(TestResultView)
#include "test_result_view.moc"
