/*
 * Checks the panel that accompanies the typing: clock, progress bar, live counts and marks,
 * notices and the passage with its coloured words. show() brings a rig into the typing phase and
 * builds the panel on its controller. A test then sets what Word contains through m_rig->word and
 * calls advance(), after which the controller's reading and the panel must agree. The passage
 * view, the clock and the text of the speed are also tested alone, without a rig.
 */
#include "features/typing/typing_panel.h"

#include "idle.h"
#include "typing_rig.h"

#include "features/typing/fit_text.h"
#include "features/typing/typing_clock.h"
#include "features/typing/typing_progress_bar.h"
#include "kit/theme.h"
#include "ui_kit.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using zp::test::findVisible;
using zp::test::textOf;
using zp::test::typingBand;
using zp::test::TypingRig;

namespace {

// The keys name widgets of three unrelated types, so each cast is tried in turn. If nothing
// visible matches, the colour returned is invalid, and the comparison with a palette colour fails
// instead of crashing.
QColor colourOf(const QString &key, QWidget *root)
{
    auto *fit = qobject_cast<FitText *>(findVisible(key, root));
    if (fit)
        return fit->colour();
    if (auto *clock = qobject_cast<TypingClock *>(findVisible(key, root)))
        return clock->color();
    auto *label = qobject_cast<PlainLabel *>(findVisible(key, root));
    return label ? label->color() : QColor();
}

// Long enough to need scrolling in the panel. The words are numbered from 0 through both
// paragraphs, 120 in each, so "word200" is also the word at index 200 of the passage.
TypingSetDetail longEnglishSet()
{
    TypingSetDetail set = zp::test::englishTypingSet();
    QStringList words;
    for (int i = 0; i < 240; ++i)
        words << u"word%1"_s.arg(i);
    set.paragraphs = {words.mid(0, 120).join(u' '), words.mid(120).join(u' ')};
    return set;
}

} // namespace

class TestTypingPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
    // The panel was built on the rig's controller, so it has to go before the rig.
    void cleanup()
    {
        m_panel.reset();
        m_rig.reset();
    }

    // The rows stand on both sides of each limit: 61 is still plain and 60 amber, 31 is amber and
    // 30 red. The bar changes at the same seconds, but is blue where the clock is plain.
    void timerAndBarColours_data()
    {
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("timer");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("61 s plain and blue")
            << qint64(61) << u"01:01"_s << Palette::bright << Palette::blue;
        QTest::newRow("65 s") << qint64(65) << u"01:05"_s << Palette::bright << Palette::blue;
        QTest::newRow("60 s amber") << qint64(60) << u"01:00"_s << Palette::amber << Palette::amber;
        QTest::newRow("31 s amber") << qint64(31) << u"00:31"_s << Palette::amber << Palette::amber;
        QTest::newRow("30 s red") << qint64(30) << u"00:30"_s << Palette::red << Palette::red;
        QTest::newRow("1 s red") << qint64(1) << u"00:01"_s << Palette::red << Palette::red;
    }
    void timerAndBarColours()
    {
        QFETCH(qint64, remaining);
        QFETCH(QString, shown);
        QFETCH(QColor, timer);
        QFETCH(QColor, bar);
        TypingSetDetail set = zp::test::englishTypingSet();
        // No time has been used when the panel appears, so the limit is also the time remaining
        // and the bar stands at 0.
        set.timeLimitSeconds = remaining;
        show(set);
        QCOMPARE(textOf(u"typing-timer"_s, m_panel.get()), shown);
        QCOMPARE(colourOf(u"typing-timer"_s, m_panel.get()), timer);
        auto *progress = m_panel->findChild<TypingProgressBar *>(u"typing-progress"_s);
        QCOMPARE(progress->colour(), bar);
        QCOMPARE(progress->value(), 0.0);
        QCOMPARE(typingTimerColour(remaining), timer);
    }

    // Tabular figures: whatever the digits, the clock is as wide and its colon stays put.
    void clockDigitsKeepTheirPlaces()
    {
        // Starts from ones, the narrowest digit in many fonts, so that a clock spaced by its
        // glyphs would grow with the other times. Index 2 is the colon.
        TypingClock clock;
        clock.setText(u"11:11"_s);
        const int width = clock.sizeHint().width();
        const qreal colon = clock.charLeft(2);
        for (const QString &time : {u"00:00"_s, u"44:44"_s, u"07:59"_s, u"10:01"_s}) {
            clock.setText(time);
            QCOMPARE(clock.sizeHint().width(), width);
            QCOMPARE(clock.charLeft(2), colon);
        }
        // Equal widths would prove nothing if they were all zero.
        QVERIFY(width > 0);
    }

    void theBarFillsWithTheTimeUsed()
    {
        TypingSetDetail set = zp::test::englishTypingSet();
        // With a limit of 100 s the share can be read off: 25 s used is 0.25, and the 75 s left
        // show as 01:15.
        set.timeLimitSeconds = 100;
        show(set);
        m_rig->advance(25s);
        auto *progress = m_panel->findChild<TypingProgressBar *>(u"typing-progress"_s);
        QCOMPARE(progress->value(), 0.25);
        QCOMPARE(textOf(u"typing-timer"_s, m_panel.get()), u"01:15"_s);
    }

    // Rounds to one decimal first and drops a zero decimal afterwards. 29.96 becomes 30.0 and then
    // "30"; the other way round it would read "30.0".
    void speedRoundsBeforeItIsShown_data()
    {
        QTest::addColumn<double>("cwpm");
        QTest::addColumn<QString>("shown");
        QTest::newRow("27.46 shows 27.5") << 27.46 << u"27.5"_s;
        QTest::newRow("27.44 shows 27.4") << 27.44 << u"27.4"_s;
        QTest::newRow("30.0 shows 30") << 30.0 << u"30"_s;
        QTest::newRow("29.96 shows 30") << 29.96 << u"30"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
    }
    void speedRoundsBeforeItIsShown()
    {
        QFETCH(double, cwpm);
        QFETCH(QString, shown);
        QCOMPARE(typingSpeedText(cwpm), shown);
    }

    // The colour follows the share of the maximum: 7.5 of 10 is green, 4 of 10 amber. A maximum of
    // 0 has no share to work out and must still give red and "0 / 0".
    void liveMarksAndTheirColour_data()
    {
        QTest::addColumn<double>("marks");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 of 10 red") << 0.0 << 10.0 << u"0 / 10"_s << Palette::red;
        QTest::newRow("7.5 of 10 green") << 7.5 << 10.0 << u"7.5 / 10"_s << Palette::green;
        QTest::newRow("4 of 10 amber") << 4.0 << 10.0 << u"4 / 10"_s << Palette::amber;
        QTest::newRow("0 of 0 red") << 0.0 << 0.0 << u"0 / 0"_s << Palette::red;
    }
    void liveMarksAndTheirColour()
    {
        QFETCH(double, marks);
        QFETCH(double, max);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);
        TypingSetDetail set = zp::test::englishTypingSet();
        // A band from 0 gives its marks to the speed of nothing typed yet.
        set.bands = {typingBand(0, std::nullopt, marks)};
        // Set apart from the band, so that a row can pair its marks with any maximum.
        set.maxMarks = max;
        show(set);
        QCOMPARE(textOf(u"stat-marks"_s, m_panel.get()), shown);
        QCOMPARE(colourOf(u"stat-marks"_s, m_panel.get()), colour);
    }

    void startsWithNothingTypedAndTheFirstWordCurrent()
    {
        show(zp::test::englishTypingSet());
        QCOMPARE(textOf(u"typing-panel-title"_s, m_panel.get()), u"English typing"_s);
        for (const QString &key :
             {u"stat-typed"_s, u"stat-correct"_s, u"stat-wrong"_s, u"stat-cwpm"_s})
            QCOMPARE(textOf(key, m_panel.get()), u"0"_s);
        // A count of 0 wrong words is not coloured; followsTheLiveReading() checks that it turns
        // red once there are some.
        QCOMPARE(colourOf(u"stat-wrong"_s, m_panel.get()), Palette::bright);
        TypingPassageView *passage = m_panel->passage();
        QCOMPARE(passage->wordCount(), 9);
        QCOMPARE(passage->stateAt(0), WordState::current);
        QCOMPARE(passage->stateAt(1), WordState::untouched);
        QCOMPARE(passage->currentIndex(), 0);
        // Bringing the current word into view happens a little after the panel is shown, hence the
        // retry.
        QTRY_COMPARE(m_panel->follows(), 1);
        QVERIFY(!findVisible(u"drawn-apart-tip"_s, m_panel.get()));
        QVERIFY(!findVisible(u"typing-notice"_s, m_panel.get()));
        QVERIFY(findVisible(u"typing-drag-handle"_s, m_panel.get()));
    }

    void followsTheLiveReading()
    {
        show(zp::test::englishTypingSet());
        // The third word is misspelt, so index 2 must be marked wrong while index 0 stays correct.
        m_rig->word.text = u"The quick brwn fox jumps"_s;
        m_rig->advance(500ms);
        const TypingReading &reading = m_rig->c().reading();
        // Makes sure there is an error to show, or the red colour checked below would have no
        // cause.
        QVERIFY(reading.wrongWords > 0);
        QCOMPARE(textOf(u"stat-typed"_s, m_panel.get()), QString::number(reading.typedWords));
        QCOMPARE(textOf(u"stat-correct"_s, m_panel.get()), QString::number(reading.correctWords));
        QCOMPARE(textOf(u"stat-wrong"_s, m_panel.get()), QString::number(reading.wrongWords));
        QCOMPARE(colourOf(u"stat-wrong"_s, m_panel.get()), Palette::red);
        TypingPassageView *passage = m_panel->passage();
        QCOMPARE(passage->stateAt(0), WordState::correct);
        QCOMPARE(passage->stateAt(2), WordState::wrong);
        // The reading may hold fewer states than the passage has words. Those beyond its end count
        // as untouched.
        for (int i = 0; i < passage->wordCount(); ++i)
            QCOMPARE(passage->stateAt(i),
                     i < reading.states.size() ? reading.states[i] : WordState::untouched);
    }

    void repaintsOnlyTheWordsThatChanged()
    {
        show(longEnglishSet());
        QVERIFY(zp::test::waitUntilLaidOut(m_panel.get()));
        TypingPassageView *passage = m_panel->passage();
        // Only words at the very start change, so less than three lines of the long passage may be
        // repainted.
        m_rig->word.text = u"word0 word1"_s;
        m_rig->advance(500ms);
        const QRect dirty = passage->lastDirty();
        QVERIFY(!dirty.isEmpty());
        QVERIFY2(dirty.height() < 3 * passage->lineHeight(),
                 qPrintable(u"repainted %1 px of %2"_s.arg(dirty.height()).arg(passage->height())));
        m_rig->advance(500ms); // the same text again
        // An unchanged text must leave the last repainted area empty, not as it was after the
        // reading before.
        QVERIFY(passage->lastDirty().isEmpty());
    }

    void scrollsOncePerNewCurrentWord()
    {
        show(longEnglishSet());
        QVERIFY(zp::test::waitUntilLaidOut(m_panel.get()));
        QTRY_COMPARE(m_panel->follows(), 1);
        // The current word is still the first, so refreshing may not scroll again.
        m_panel->refresh();
        m_panel->refresh();
        // A follow that was put off would run here, before the count is compared.
        QVERIFY(zp::test::runUntilIdle());
        QCOMPARE(m_panel->follows(), 1);

        QStringList typed;
        for (int i = 0; i < 200; ++i)
            typed << u"word%1"_s.arg(i);
        // The space at the end finishes word199, which makes index 200 the current word.
        m_rig->word.text = typed.join(u' ') + u' ';
        m_rig->advance(500ms);
        QCOMPARE(m_panel->passage()->currentIndex(), 200);
        QTRY_COMPARE(m_panel->follows(), 2);
        // The current word comes to rest 35 % of the way down the visible passage.
        auto *scroll = m_panel->findChild<QScrollArea *>(u"typing-text"_s);
        const QRectF word = m_panel->passage()->wordRect(200);
        // The scroll bar counts in the coordinates of the scrolled content, so the word's place in
        // the passage is carried over to them.
        const int wordTop =
            m_panel->passage()->mapTo(scroll->widget(), word.topLeft().toPoint()).y();
        // For example, a word 24 px high at 1000 in a viewport of 400 gives 1000 - 0.35 * 376 =
        // 868.4, so the bar goes to 868. The clamp covers words near either end, where the bar
        // cannot go that far.
        const int expected = std::clamp(
            int(std::lround(wordTop - 0.35 * (scroll->viewport()->height() - word.height()))), 0,
            scroll->verticalScrollBar()->maximum());
        // If 0 were expected, a panel that never scrolled would pass.
        QVERIFY(expected > 0);
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), expected);
    }

    void shortStatesLeaveTheRestUntouched()
    {
        TypingPassageView view({u"one two three four"_s}, TypingLanguage::english);
        view.setStates({WordState::correct, WordState::wrong, WordState::current});
        // The second, shorter list replaces the first completely. What the first one said about
        // indexes 1 and 2 must not linger, and with no current word left the index is -1.
        view.setStates({WordState::correct});
        QCOMPARE(view.stateAt(0), WordState::correct);
        QCOMPARE(view.stateAt(1), WordState::untouched);
        QCOMPARE(view.stateAt(2), WordState::untouched);
        QCOMPARE(view.stateAt(3), WordState::untouched);
        QCOMPARE(view.currentIndex(), -1);
    }

    void onlyTheFirstCurrentWordIsFollowed()
    {
        TypingPassageView view({u"one two three"_s}, TypingLanguage::english);
        // setStates() returns the index of the word to follow, here 1 although index 2 is marked
        // current as well.
        QCOMPARE(view.setStates({WordState::correct, WordState::current, WordState::current}), 1);
    }

    void wordsSplitLikeTheScoring()
    {
        // Runs of spaces, a tab and no-break spaces each make one break, and the blank paragraph
        // adds no word. That leaves five, with "four" at index 3.
        TypingPassageView view({u"one  \t two\u00A0\u00A0three"_s, u"   "_s, u"four five"_s},
                               TypingLanguage::english);
        // Wide enough for each paragraph to fit on one line, so a new line can only come from a
        // new paragraph.
        view.layoutFor(2000);
        QCOMPARE(view.wordCount(), 5);
        QCOMPARE(view.wordText(2), u"three"_s);
        QCOMPARE(view.wordText(3), u"four"_s);
        // One gap however many spaces stood there.
        const qreal gap1 = view.wordRect(1).left() - view.wordRect(0).right();
        const qreal gap2 = view.wordRect(2).left() - view.wordRect(1).right();
        QCOMPARE(gap1, qreal(TypingPassageView::kWordGap));
        QCOMPARE(gap2, qreal(TypingPassageView::kWordGap));
        // The next paragraph starts a line of its own, and the index runs on.
        QCOMPARE(view.wordRect(3).left(), 0.0);
        QVERIFY(view.wordRect(3).top() > view.wordRect(2).bottom());
        QCOMPARE(view.wordRect(4).top(), view.wordRect(3).top());
    }

    // Both heights come from the same size of 16: 16 * 1.5 = 24 and 16 * 1.7 = 27.2.
    void lineHeightFollowsTheLanguage_data()
    {
        QTest::addColumn<TypingLanguage>("language");
        QTest::addColumn<double>("height");
        QTest::newRow("english 1.5") << TypingLanguage::english << 24.0;
        QTest::newRow("nepali 1.7") << TypingLanguage::nepali << 27.2;
    }
    void lineHeightFollowsTheLanguage()
    {
        QFETCH(TypingLanguage, language);
        QFETCH(double, height);
        // The same text for both rows, so the difference can only come from the language passed in
        // and not from the script.
        TypingPassageView view({u"नेपाल सुन्दर देश"_s}, language);
        view.layoutFor(2000);
        QCOMPARE(view.lineHeight(), height);
        QCOMPARE(view.wordRect(0).height(), height);
    }

    void wordsWrapWithinTheWidth()
    {
        TypingPassageView view({longEnglishSet().paragraphs.first()}, TypingLanguage::english);
        view.layoutFor(300);
        for (int i = 0; i < view.wordCount(); ++i)
            QVERIFY(view.wordRect(i).right() <= 300);
        // The last word standing more than ten lines down shows that the 120 words did wrap, since
        // the width check alone would not count the lines.
        QVERIFY(view.wordRect(view.wordCount() - 1).top() > 10 * view.lineHeight());
        // Rounded up, because a height cut to whole pixels could clip the last line.
        QCOMPARE(view.minimumHeight(),
                 int(std::ceil(view.wordRect(view.wordCount() - 1).bottom())));
    }

    void drawnApartTipComesAndGoes()
    {
        TypingSetDetail set = zp::test::nepaliTypingSet();
        set.paragraphs = {u"हाम्रो देश"_s};
        show(set, NepaliStyle::preeti);
        // The tip depends on the latest reading alone: this text counts a word as drawn apart, the
        // one below does not, and the tip leaves with it.
        m_rig->word.text = u"xfD/f] "_s;
        m_rig->advance(500ms);
        QVERIFY(m_rig->c().reading().drawnApartWords() > 0);
        QVERIFY(findVisible(u"drawn-apart-tip"_s, m_panel.get()));
        m_rig->word.text = u"xfd|f] "_s;
        m_rig->advance(500ms);
        QCOMPARE(m_rig->c().reading().drawnApartWords(), 0);
        QVERIFY(!findVisible(u"drawn-apart-tip"_s, m_panel.get()));
        // Once no word is drawn apart, the first one has to count as correct against the passage.
        QCOMPARE(m_panel->passage()->stateAt(0), WordState::correct);
    }

    void theControllersNoticeShows()
    {
        // The last argument makes the rig's Word lack the font, which is what gives the controller
        // a notice to show.
        show(zp::test::nepaliTypingSet(), NepaliStyle::preeti, true);
        QVERIFY(m_rig->c().notice().has_value());
        QVERIFY(findVisible(u"typing-notice"_s, m_panel.get()));
        QCOMPARE(textOf(u"typing-notice-text"_s, m_panel.get()), *m_rig->c().notice());
        QCOMPARE(textOf(u"typing-panel-title"_s, m_panel.get()), u"Nepali typing"_s);
    }

    // The notice that asks for the document again goes once the candidate has opened it, and
    // the passage follows what is typed in it.
    void movesAgainOnceTheDocumentIsOpenedAgain()
    {
        show(zp::test::englishTypingSet());
        m_rig->word.text = u"The quick "_s;
        // Word is gone at four advances in a row before the notice is looked for. The test does
        // not settle at which of them it first appears.
        for (int closing = 0; closing < 4; ++closing) {
            m_rig->word.gone = true;
            m_rig->advance(500ms);
        }
        QVERIFY(textOf(u"typing-notice-text"_s, m_panel.get())
                    .startsWith(u"Word was closed. Open the saved document again"_s));
        TypingPassageView *passage = m_panel->passage();
        // Word was already gone at the first advance, so the two words set above have not moved
        // the passage.
        QCOMPARE(passage->currentIndex(), 0);
        QVERIFY(zp::test::waitUntilLaidOut(m_panel.get()));
        QVERIFY(!zp::test::saveScreenshot(m_panel.get(), u"typing-panel-open-again"_s).isEmpty());

        m_rig->word.openedAgain = true;
        // Adds to the text from before the closing, so three finished words are expected, and
        // index 3 becomes current.
        m_rig->word.text += u"brown "_s;
        m_rig->advance(1s);
        QVERIFY(!findVisible(u"typing-notice"_s, m_panel.get()));
        QCOMPARE(textOf(u"stat-correct"_s, m_panel.get()), u"3"_s);
        QCOMPARE(passage->stateAt(2), WordState::correct);
        QCOMPARE(passage->currentIndex(), 3);
        QVERIFY(zp::test::waitUntilLaidOut(m_panel.get()));
        QVERIFY(!zp::test::saveScreenshot(m_panel.get(), u"typing-panel-opened-again"_s).isEmpty());
    }

    void finishCallsItsAction()
    {
        int finishes = 0;
        show(zp::test::englishTypingSet(), NepaliStyle::unicode, false, [&] { ++finishes; });
        QVERIFY(zp::test::click(u"typing-finish"_s, m_panel.get()));
        QCOMPARE(finishes, 1);
        // The button only calls the action it was given. Ending the test is left to that action,
        // so the phase has not changed.
        QCOMPARE(m_rig->c().phase(), TypingPhase::typing);
    }

    void screenshot()
    {
        TypingSetDetail set = zp::test::nepaliTypingSet();
        set.paragraphs = {
            u"नेपाल एक सुन्दर देश हो । यहाँ हिमाल पहाड र तराई छन् । हाम्रो देशमा धेरै जाति र भाषा छन् ।"_s,
            u"काठमाडौं नेपालको राजधानी हो । यहाँ धेरै मन्दिर छन् ।"_s};
        show(set);
        // Differs from the passage in its fourth word and leaves out the first word of the second
        // sentence, so the picture shows more than correct words.
        m_rig->word.text = u"नेपाल एक सुन्दर देस हो । हिमाल"_s;
        m_rig->advance(30s);
        m_panel->resize(400, 760);
        QVERIFY(zp::test::waitUntilLaidOut(m_panel.get()));
        QVERIFY(!zp::test::saveScreenshot(m_panel.get(), u"typing-panel"_s).isEmpty());
    }

private:
    // Style and missing font are set before startTyping(), and the panel is built after it, so it
    // meets a controller already in the typing phase. The old panel goes first, because replacing
    // the rig destroys the controller it was built on.
    void show(
        TypingSetDetail set, NepaliStyle style = NepaliStyle::unicode, bool fontMissing = false,
        std::function<void()> onFinish = [] {})
    {
        m_panel.reset();
        m_rig = std::make_unique<TypingRig>(std::move(set));
        m_rig->word.missingFont = fontMissing;
        m_rig->c().chooseStyle(style);
        QVERIFY(m_rig->startTyping());
        m_panel = std::make_unique<TypingPanel>(m_rig->c(), std::move(onFinish));
        m_panel->resize(400, 700);
        m_panel->show();
    }

    // Kept above the panel, since members are destroyed in reverse order and the panel depends on
    // the rig.
    std::unique_ptr<TypingRig> m_rig;
    std::unique_ptr<TypingPanel> m_panel;
};

QTEST_MAIN(TestTypingPanel)
#include "test_typing_panel.moc"
