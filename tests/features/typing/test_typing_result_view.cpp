/*
 * Checks how a finished typing attempt is shown: its marks and their colour, the band table, the
 * advice on the next step, the word-by-word review and the buttons. Most slots take the attempt
 * built by marked(), change the fields under test, pass it to show() and then look up labels by
 * object name in m_view. A few call the text helpers bandRangeText, typingMinutes, wordsNeeded and
 * nextStepText directly, with no widget. cleanup() drops the view after every row, so no row sees
 * the widgets of another.
 */
#include "features/typing/typing_result_view.h"
#include "features/typing/typing_texts.h"

#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "ui_kit.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::findVisible;
using zp::test::textOf;

namespace {

// An empty max makes a band without an upper end, as the top band of a table has. In the rows
// below, a bare {} in that place gives the same empty optional.
TypingBand band(double min, std::optional<double> max, double marks)
{
    TypingBand b;
    b.min = min;
    b.max = max;
    b.marks = marks;
    return b;
}

// Three bands, 27 correct words a minute over ten minutes: the middle band.
TypingAttempt marked()
{
    TypingAttempt a;
    a.id = 9;
    a.setTitle = QStringLiteral("Office letter");
    a.createdAt = QDateTime(QDate(2025, 1, 6), QTime(15, 7));
    a.marks = 1.0;
    a.maxMarks = 2.5;
    // The figures agree with one another: 280 typed less 10 wrong is 270 correct, and 270 words in
    // 600 seconds is 27 a minute. Tests overwrite single fields without recomputing the rest,
    // which shows which field a label is taken from.
    a.correctWpm = 27;
    a.totalWords = 280;
    a.correctWords = 270;
    a.wrongWords = 10;
    a.timeTakenSeconds = 600;
    a.timeLimitSeconds = 600;
    a.unreachedWords = 4;
    // Index 1 is the band from 25 to under 30, worth 1 mark, so it matches both the speed of 27
    // and the marks above.
    a.bands = {band(0, 25, 0), band(25, 30, 1), band(30, std::nullopt, 2.5)};
    a.bandIndex = 1;
    // A diff entry holds, in order, the op, the typed word, the expected word and an optional
    // reason such as drawn_apart.
    a.diff = {{QStringLiteral("ok"), QStringLiteral("Dear"), QStringLiteral("Dear"), {}}};
    return a;
}

// Gives an invalid QColor when the label is not found or is not a PlainLabel. That equals no valid
// colour, so a comparison with a palette colour fails the test instead of dereferencing null.
QColor colourOf(const QString &key, QWidget *root)
{
    auto *label = qobject_cast<PlainLabel *>(findVisible(key, root));
    return label ? label->color() : QColor();
}

} // namespace

class TestTypingResultView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // The pattern matches any text, so a single Qt warning fails the row. Qt forgets these
    // patterns when a test function ends, which is why this is set in init() and not once in
    // initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    // Runs even when a check has returned early from the test, so the view is destroyed while the
    // application object still exists.
    void cleanup() { m_view.reset(); }

    void bandRanges_data()
    {
        QTest::addColumn<TypingBand>("band");
        QTest::addColumn<QString>("text");
        QTest::newRow("from zero reads under the max") << band(0, 20, 0) << u"under 20"_s;
        // A minimum of zero takes precedence over a missing maximum: this band reads "under —" and
        // not "0 or more".
        QTest::newRow("from zero without max reads a dash") << band(0, {}, 0) << u"under —"_s;
        QTest::newRow("open band reads or more") << band(40, {}, 2.5) << u"40 or more"_s;
        QTest::newRow("closed band") << band(25, 30, 1) << u"25 to under 30"_s;
        QTest::newRow("halves keep one decimal") << band(27.5, 32.5, 1) << u"27.5 to under 32.5"_s;
    }
    void bandRanges()
    {
        QFETCH(TypingBand, band);
        QFETCH(QString, text);
        QCOMPARE(bandRangeText(band), text);
    }

    // Seconds divided by 60, with a decimal only where one is needed: 150 gives "2.5" while 300
    // gives "5" and not "5.0".
    void minutes_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("five whole minutes") << qint64(300) << u"5"_s;
        QTest::newRow("two and a half") << qint64(150) << u"2.5"_s;
        QTest::newRow("seven and a half") << qint64(450) << u"7.5"_s;
        QTest::newRow("ten") << qint64(600) << u"10"_s;
    }
    void minutes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(typingMinutes(seconds), text);
    }

    // The expected need is the next band's minimum times the limit in minutes, less the correct
    // words, rounded up and held between 1 and 100000. For the first row, 30 × 10 − 270 = 30. The
    // sentence writes the speed as short as it can but the marks with two decimals.
    void wordsNeededClamps_data()
    {
        QTest::addColumn<double>("nextMin");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<qint64>("need");
        QTest::addColumn<QString>("step");
        QTest::newRow("thirty short of the top band")
            << 30.0 << qint64(600) << qint64(270) << qint64(30)
            << u"Next step: 30 more correct words in the same time reaches 30 a minute and 2.50 "_s
               u"marks."_s;
        // 25.5 × 1 − 24 = 1.5, and one more word would reach only 25 a minute, so the answer must
        // be 2.
        QTest::newRow("a fraction rounds up")
            << 25.5 << qint64(60) << qint64(24) << qint64(2)
            << u"Next step: 2 more correct words in the same time reaches 25.5 a minute and 2.50 "_s
               u"marks."_s;
        // 30 − 40 is −10, which is raised to 1 so that the advice never asks for zero or fewer
        // words. A need of 1 also takes the singular "word".
        QTest::newRow("already there reads one word")
            << 30.0 << qint64(60) << qint64(40) << qint64(1)
            << u"Next step: 1 more correct word in the same time reaches 30 a minute and 2.50 "_s
               u"marks."_s;
        QTest::newRow("exactly zero reads one word")
            << 30.0 << qint64(60) << qint64(30) << qint64(1)
            << u"Next step: 1 more correct word in the same time reaches 30 a minute and 2.50 "_s
               u"marks."_s;
        // 1000000 × 10 is ten million words, cut to the upper limit. The speed must still be
        // written out in digits and not in exponent form.
        QTest::newRow("a huge need stops at 100000")
            << 1e6 << qint64(600) << qint64(0) << qint64(100000)
            << u"Next step: 100000 more correct words in the same time reaches 1000000 a minute "_s
               u"and 2.50 marks."_s;
    }
    void wordsNeededClamps()
    {
        QFETCH(double, nextMin);
        QFETCH(qint64, limit);
        QFETCH(qint64, correct);
        QFETCH(qint64, need);
        QFETCH(QString, step);
        const TypingBand next = band(nextMin, std::nullopt, 2.5);
        QCOMPARE(wordsNeeded(next, limit, correct), need);
        QCOMPARE(nextStepText(next, need), step);
    }

    // The colour goes by the share of the maximum: 1 of 2.5 is 0.4 and amber, 0.5 of 2.5 is 0.2
    // and red. These rows leave open where between the two the change falls.
    void marksAndTheirColour_data()
    {
        QTest::addColumn<double>("marks");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("full marks green") << 2.5 << 2.5 << false << u"2.5"_s << Palette::green;
        QTest::newRow("1 of 2.5 amber") << 1.0 << 2.5 << false << u"1"_s << Palette::amber;
        QTest::newRow("0.5 of 2.5 red") << 0.5 << 2.5 << false << u"0.5"_s << Palette::red;
        // 0 of 0 equals its maximum, yet it must not count as full marks.
        QTest::newRow("a max of 0 is red") << 0.0 << 0.0 << false << u"0"_s << Palette::red;
        // Full marks would be green, so this row shows that the flag overrides the share.
        QTest::newRow("flagged is grey") << 2.5 << 2.5 << true << u"2.5"_s << Palette::muted;
    }
    void marksAndTheirColour()
    {
        QFETCH(double, marks);
        QFETCH(double, max);
        QFETCH(bool, flagged);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);
        TypingAttempt a = marked();
        // bandIndex stays at 1, a band worth 1 mark, while the rows expect 2.5, 0.5 or 0 on
        // screen. The large figure therefore has to come from this field and not from the band
        // table.
        a.marks = marks;
        a.maxMarks = max;
        a.flagged = flagged;
        show(a);
        QCOMPARE(textOf(QStringLiteral("typing-marks"), m_view.get()), shown);
        QCOMPARE(colourOf(QStringLiteral("typing-marks"), m_view.get()), colour);
        QCOMPARE(findVisible(QStringLiteral("typing-withheld"), m_view.get()) != nullptr, flagged);
    }

    void flaggedAttemptWithholdsMarks()
    {
        TypingAttempt a = marked();
        a.flagged = true;
        a.marks = 0;
        // Differs both from the marks of 0 and from the 1 mark of the band reached, so the
        // sentence below can only have taken its 2.5 from here.
        a.tableMarks = 2.5;
        a.notes = {QStringLiteral("Text was pasted.")};
        show(a);
        QCOMPARE(textOf(QStringLiteral("typing-withheld"), m_view.get()),
                 u"The table would have given 2.5, but marks are not given for this attempt."_s);
        auto *icon =
            qobject_cast<IconGlyph *>(findVisible(QStringLiteral("note-icon"), m_view.get()));
        QVERIFY(icon);
        // The same note icon is info_outline on an attempt that is not flagged, as the next test
        // checks.
        QCOMPARE(icon->name(), u"warning_amber_rounded"_s);
        QCOMPARE(icon->colour(), Palette::amber);
        // The marker on the band reached stays visible for a flagged attempt, but greyed.
        QCOMPARE(colourOf(QStringLiteral("band-you"), m_view.get()), Palette::muted);
    }

    void notesShowOnlyWhenThereAreSome()
    {
        TypingAttempt a = marked();
        show(a);
        QVERIFY(!findVisible(QStringLiteral("result-notes"), m_view.get()));
        a.notes = {QStringLiteral("Typed quickly."), QStringLiteral("Well done.")};
        show(a);
        auto *notes = findVisible(QStringLiteral("result-notes"), m_view.get());
        QVERIFY(notes);
        QStringList texts;
        // findChildren lists siblings in child order, so the comparison below checks the order of
        // the notes as well as their text.
        for (auto *l : notes->findChildren<PlainLabel *>(QStringLiteral("note-text")))
            texts << l->text();
        QCOMPARE(texts, QStringList({u"Typed quickly."_s, u"Well done."_s}));
        auto *icon = qobject_cast<IconGlyph *>(findVisible(QStringLiteral("note-icon"), notes));
        QCOMPARE(icon->name(), u"info_outline"_s);
    }

    void showsTheSixFigures()
    {
        show(marked());
        QCOMPARE(textOf(QStringLiteral("result-cwpm"), m_view.get()), u"27"_s);
        QCOMPARE(textOf(QStringLiteral("result-typed"), m_view.get()), u"280"_s);
        QCOMPARE(textOf(QStringLiteral("result-correct"), m_view.get()), u"270"_s);
        QCOMPARE(colourOf(QStringLiteral("result-correct"), m_view.get()), Palette::green);
        QCOMPARE(textOf(QStringLiteral("result-wrong"), m_view.get()), u"10"_s);
        QCOMPARE(colourOf(QStringLiteral("result-wrong"), m_view.get()), Palette::red);
        // 600 seconds read as minutes and seconds here, unlike the plain "10" of typingMinutes.
        QCOMPARE(textOf(QStringLiteral("result-time"), m_view.get()), u"10:00"_s);
        QCOMPARE(textOf(QStringLiteral("result-unreached"), m_view.get()), u"4 words"_s);
        QCOMPARE(textOf(QStringLiteral("typing-max"), m_view.get()), u"/ 2.5 marks"_s);
        QCOMPARE(textOf(QStringLiteral("result-date"), m_view.get()), u"6 Jan 2025, 3:07 PM"_s);
    }

    // Red is for a count above zero: the 10 wrong words of marked() are red, while 0 takes the
    // ordinary bright colour.
    void noWrongWordsIsNotRed()
    {
        TypingAttempt a = marked();
        a.wrongWords = 0;
        show(a);
        QCOMPARE(colourOf(QStringLiteral("result-wrong"), m_view.get()), Palette::bright);
    }

    void bandRowsMarkTheOneReached_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<int>("marked");
        QTest::newRow("the middle band") << qint64(1) << 1;
        QTest::newRow("the first band") << qint64(0) << 0;
        // With three bands the last index is 2, so 3 is the first one past the end. The expected
        // −1 equals no i in the loop, which means no row may carry the marker.
        QTest::newRow("out of range marks none") << qint64(3) << -1;
        QTest::newRow("negative marks none") << qint64(-1) << -1;
    }
    void bandRowsMarkTheOneReached()
    {
        QFETCH(qint64, index);
        QFETCH(int, marked);
        // The fetched variable marked hides the helper of that name inside this function, so the
        // helper has to be called with the leading colons.
        TypingAttempt a = ::marked();
        a.bandIndex = index;
        show(a);
        const QStringList ranges = {u"under 25 correct words a minute"_s,
                                    u"25 to under 30 correct words a minute"_s,
                                    u"30 or more correct words a minute"_s};
        const QStringList marks = {u"0.00 marks"_s, u"1.00 marks"_s, u"2.50 marks"_s};
        for (int i = 0; i < 3; ++i) {
            // Every row has children with the same object names, so the lookups below start from
            // the row; from the whole view they could not tell the bands apart.
            auto *row = findVisible(QStringLiteral("band-%1").arg(i), m_view.get());
            QVERIFY(row);
            QCOMPARE(textOf(QStringLiteral("band-range"), row), ranges[i]);
            QCOMPARE(textOf(QStringLiteral("band-marks"), row), marks[i]);
            QCOMPARE(findVisible(QStringLiteral("band-you"), row) != nullptr, i == marked);
            QCOMPARE(colourOf(QStringLiteral("band-range"), row),
                     i == marked ? Palette::bright : Palette::muted);
        }
        // The divisor is the attempt's 600 seconds in minutes. The formula stays the same
        // whichever band is reached, even when the index is out of range.
        QCOMPARE(textOf(QStringLiteral("typing-formula"), m_view.get()),
                 u"Correct words per minute = (total words typed − wrong words) ÷ 10"_s);
    }

    void nextStepOnlyBelowTheTop()
    {
        TypingAttempt a = marked();
        show(a);
        QCOMPARE(
            textOf(QStringLiteral("typing-next-step"), m_view.get()),
            u"Next step: 30 more correct words in the same time reaches 30 a minute and 2.50 "_s
            u"marks."_s);
        a.correctWpm = 31;
        // Index 2 is the last of the three bands, so there is no higher minimum to aim for and the
        // line is left out.
        a.bandIndex = 2;
        show(a);
        QVERIFY(!findVisible(QStringLiteral("typing-next-step"), m_view.get()));
    }

    void reviewShowsEachWordByItsOp()
    {
        TypingAttempt a = marked();
        // Covers each shape an entry can take here: a wrong word with and without an expected one,
        // one with a reason, and a skipped word. The op "other" is not known to the view and must
        // be shown like "missing".
        a.diff = {
            {QStringLiteral("ok"), QStringLiteral("Dear"), QStringLiteral("Dear"), {}},
            {QStringLiteral("wrong"), QStringLiteral("sir"), QStringLiteral("Sir,"), {}},
            {QStringLiteral("wrong"), QStringLiteral("extra"), {}, {}},
            {QStringLiteral("wrong"), QStringLiteral("प्‌र"), QStringLiteral("प्र"),
             QStringLiteral("drawn_apart")},
            {QStringLiteral("missing"), {}, QStringLiteral("today"), {}},
            {QStringLiteral("other"), {}, QStringLiteral("later"), {}},
        };
        show(a);
        auto *words = findVisible(QStringLiteral("review-words"), m_view.get());
        QVERIFY(words);
        QStringList seen;
        // Only direct children are taken, one widget for each word. A search at full depth would
        // also list the labels inside them as if they were words.
        for (QWidget *w : words->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            QStringList parts{w->objectName()};
            // Flattens a word into its object name followed by name=text for each label, such as
            // "review-wrong review-text=sir review-expected=Sir,". One list comparison then covers
            // order, kind and wording, and a surplus label fails it too.
            for (auto *l : w->findChildren<PlainLabel *>())
                parts << l->objectName() + u'=' + l->text();
            seen << parts.join(u' ');
        }
        QCOMPARE(seen, QStringList({
                           u"review-ok review-text=Dear"_s,
                           u"review-wrong review-text=sir review-expected=Sir,"_s,
                           u"review-wrong review-text=extra"_s,
                           u"review-wrong review-text=प्‌र review-expected=प्र "_s
                           u"review-drawn-apart=keys draw it apart"_s,
                           u"review-missing review-text=today review-skipped=skipped"_s,
                           u"review-missing review-text=later review-skipped=skipped"_s,
                       }));
        auto *wrong = findVisible(QStringLiteral("review-wrong"), m_view.get());
        auto *typed = wrong->findChild<PlainLabel *>(QStringLiteral("review-text"));
        QVERIFY(typed->font().underline());
        QCOMPARE(typed->color(), Palette::red);
        // A skipped word has no typed text, so its review-text label carries the expected word,
        // struck out.
        auto *missing = findVisible(QStringLiteral("review-missing"), m_view.get());
        auto *expected = missing->findChild<PlainLabel *>(QStringLiteral("review-text"));
        QVERIFY(expected->font().strikeOut());
        QCOMPARE(expected->color(), Palette::amber);
    }

    void reviewLineHeightFollowsTheLanguage_data()
    {
        QTest::addColumn<TypingLanguage>("language");
        QTest::addColumn<double>("lineHeight");
        QTest::newRow("english") << TypingLanguage::english << 1.5;
        QTest::newRow("nepali") << TypingLanguage::nepali << 1.7;
    }
    void reviewLineHeightFollowsTheLanguage()
    {
        QFETCH(TypingLanguage, language);
        QFETCH(double, lineHeight);
        TypingAttempt a = marked();
        a.language = language;
        // The word is in Devanagari in both rows, so the line height must follow the attempt's
        // language and not the script of the text.
        a.diff = {{QStringLiteral("ok"), QStringLiteral("नेपाल"), QStringLiteral("नेपाल"), {}}};
        show(a);
        auto *word =
            qobject_cast<PlainLabel *>(findVisible(QStringLiteral("review-text"), m_view.get()));
        QVERIFY(word);
        QCOMPARE(word->lineHeight(), lineHeight);
        QCOMPARE(word->font().pixelSize(), 16);
    }

    void emptyDiffSaysNothingWasTyped()
    {
        TypingAttempt a = marked();
        // The word counts still say 280 typed; the message depends on the empty diff alone.
        a.diff.clear();
        show(a);
        QCOMPARE(textOf(QStringLiteral("review-empty"), m_view.get()), u"Nothing was typed."_s);
        QVERIFY(!findVisible(QStringLiteral("review-words"), m_view.get()));
    }

    void actionsCallBack()
    {
        int backs = 0;
        int retakes = 0;
        // The callbacks only count and leave the view in place, so all three buttons can be
        // clicked in turn. Both back buttons share one callback, hence two backs, and the last
        // check shows that neither of them starts a retake.
        show(
            marked(), [&] { ++retakes; }, [&] { ++backs; });
        QVERIFY(zp::test::click(QStringLiteral("typing-retake"), m_view.get()));
        QCOMPARE(retakes, 1);
        QVERIFY(zp::test::click(QStringLiteral("result-back"), m_view.get()));
        QVERIFY(zp::test::click(QStringLiteral("result-back-to-tests"), m_view.get()));
        QCOMPARE(backs, 2);
        QCOMPARE(retakes, 1);
    }

    void noRetakeWithoutItsAction()
    {
        int backs = 0;
        // The {} makes an empty std::function, which is what removes the button. The default
        // argument of show() is a lambda that does nothing, and that still counts as an action.
        show(marked(), {}, [&] { ++backs; });
        QVERIFY(!findVisible(QStringLiteral("typing-retake"), m_view.get()));
        QVERIFY(zp::test::click(QStringLiteral("result-back-to-tests"), m_view.get()));
        QCOMPARE(backs, 1);
    }

    void screenshot()
    {
        TypingAttempt a = marked();
        a.notes = {QStringLiteral("Two words were typed out of order.")};
        a.diff = {
            {QStringLiteral("ok"), QStringLiteral("Dear"), QStringLiteral("Dear"), {}},
            {QStringLiteral("wrong"), QStringLiteral("sir"), QStringLiteral("Sir,"), {}},
            {QStringLiteral("ok"), QStringLiteral("I"), QStringLiteral("I"), {}},
            {QStringLiteral("missing"), {}, QStringLiteral("am"), {}},
            {QStringLiteral("ok"), QStringLiteral("writing"), QStringLiteral("writing"), {}},
        };
        show(
            a, [] {}, [] {});
        // The layout has to settle at the new size before the picture is taken. Only the saving is
        // checked, through a result that is not empty; the pixels are compared with nothing.
        m_view->resize(980, 1300);
        QVERIFY(zp::test::waitUntilLaidOut(m_view.get()));
        QVERIFY(!zp::test::saveScreenshot(m_view.get(), QStringLiteral("typing-result")).isEmpty());
    }

private:
    // Builds a fresh view for the attempt and shows it at a fixed size. A second call in the same
    // test destroys the earlier view, so widget pointers found before it must not be used
    // afterwards.
    void show(
        const TypingAttempt &attempt, std::function<void()> onRetake = [] {},
        std::function<void()> onBack = [] {})
    {
        m_view =
            std::make_unique<TypingResultView>(attempt, std::move(onRetake), std::move(onBack));
        m_view->resize(960, 900);
        m_view->show();
    }

    // The view has no parent, so this pointer is its sole owner; it is null until a test calls
    // show().
    std::unique_ptr<TypingResultView> m_view;
};

// Supplies main() with the application object that initTestCase() themes through qApp. The moc
// output is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestTypingResultView)
#include "test_typing_result_view.moc"
