/*
 * Checks the page a candidate reads before a typing test: its facts, bands, rules, the choice of
 * Nepali style, the settings button and the start. show() builds a rig for one set and a view on
 * that rig's controller. A test then clicks by key and compares what the view shows with what the
 * controller holds. Word and the system settings are scripted through the rig's word object and a
 * small coroutine, so a test decides whether they open, fail or wait.
 */
#include "features/typing/typing_intro_view.h"

#include "typing_rig.h"

#include "core/platform.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::findVisible;
using zp::test::textOf;
using zp::test::typingBand;
using zp::test::TypingRig;

namespace {

// The settings' open as the test tells it: opened, or not with `failure`.
QCoro::Task<void> settingsOpened(QString failure)
{
    // Thrown inside the coroutine, so the error reaches whoever awaits the task and not the code
    // that makes the call. The text is taken by value and so lives as long as the task.
    if (!failure.isEmpty())
        throw OpenError(failure);
    co_return;
}

// Several labels share one key, so this gathers them all in child order. Hidden ones are left out,
// judged relative to root, so the root itself need not be on screen.
QStringList textsOf(const QString &key, QWidget *root)
{
    QStringList out;
    for (auto *l : root->findChildren<PlainLabel *>(key))
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

// The two rules that depend on the style. Whichever applies is expected as the last of the four
// rules of a Nepali set.
const QString kPreetiRule =
    u"•  Type in Preeti on the English keyboard: it is converted to Unicode and marked like Unicode typing."_s;
const QString kUnicodeRule =
    u"•  Type in Unicode Devanagari with the Nepali keyboard of Windows (see below)."_s;

} // namespace

class TestTypingIntroView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
    // The view goes first because it was built on the controller that the rig owns.
    void cleanup()
    {
        m_view.reset();
        m_rig.reset();
    }

    // Whole minutes show no decimals and a half shows one: 300 / 60 is "5", 150 / 60 is "2.5".
    void minutesInEveryPlace_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("minutes");
        QTest::newRow("five minutes") << qint64(300) << u"5"_s;
        QTest::newRow("two and a half minutes") << qint64(150) << u"2.5"_s;
    }
    void minutesInEveryPlace()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, minutes);
        TypingSetDetail set = zp::test::englishTypingSet();
        // Changed before show(), which moves the set into the rig.
        set.timeLimitSeconds = seconds;
        show(set);
        QCOMPARE(textOf(u"typing-facts"_s, m_view.get()),
                 u"English · 200 words · "_s + minutes + u" minutes · 2.5 marks"_s);
        QCOMPARE(textOf(u"typing-formula"_s, m_view.get()),
                 u"Correct words per minute = (total words typed − wrong words) ÷ "_s + minutes);
        // All steps share one key and only one of them names the time, so a match in any of them
        // is enough.
        bool stepFound = false;
        for (auto *step : m_view->findChildren<QLabel *>(u"step-text"_s))
            stepFound |= step->text().contains(u"You have "_s + minutes + u" minutes."_s);
        QVERIFY(stepFound);
    }

    void bandRowsReadTheirRange()
    {
        TypingSetDetail set = zp::test::englishTypingSet();
        // A band starts at its first number and ends just below its second, so a speed of 20
        // belongs to the second row and 40 to the third. With no upper end the text depends on the
        // start: from 40 it reads "40 or more", from 0 the missing end is shown as a dash.
        set.bands = {typingBand(0, 20, 0), typingBand(20, 40, 1.25), typingBand(40, {}, 2.5),
                     typingBand(0, {}, 0)};
        show(set);
        QCOMPARE(textsOf(u"band-range"_s, m_view.get()),
                 QStringList({u"under 20 correct words a minute"_s,
                              u"20 to under 40 correct words a minute"_s,
                              u"40 or more correct words a minute"_s,
                              u"under — correct words a minute"_s}));
        QCOMPARE(textsOf(u"band-marks"_s, m_view.get()),
                 QStringList({u"0.00 marks"_s, u"1.25 marks"_s, u"2.50 marks"_s, u"0.00 marks"_s}));
    }

    // A Nepali set has a fourth rule, the style tiles and the settings button; none of them may
    // appear here.
    void englishHasThreeRulesAndNoNepaliCard()
    {
        show(zp::test::englishTypingSet());
        QCOMPARE(textsOf(u"typing-rule"_s, m_view.get()).size(), 3);
        QVERIFY(!findVisible(u"nepali-typing"_s, m_view.get()));
        QVERIFY(!findVisible(u"style-unicode"_s, m_view.get()));
        QVERIFY(!findVisible(u"open-language-settings"_s, m_view.get()));
    }

    void theStyleChangesRuleTileAndHelp_data()
    {
        QTest::addColumn<bool>("preeti");
        QTest::newRow("unicode by default") << false;
        QTest::newRow("preeti chosen") << true;
    }
    void theStyleChangesRuleTileAndHelp()
    {
        QFETCH(bool, preeti);
        show(zp::test::nepaliTypingSet());
        // Without a click the controller's own default, Unicode, has to show.
        if (preeti)
            QVERIFY(zp::test::click(u"style-preeti"_s, m_view.get()));
        // The choice lives in the controller. It is read straight after the click with no wait, so
        // the change must happen within the click.
        QCOMPARE(m_rig->c().style(), preeti ? NepaliStyle::preeti : NepaliStyle::unicode);
        const QStringList rules = textsOf(u"typing-rule"_s, m_view.get());
        QCOMPARE(rules.size(), 4);
        QCOMPARE(rules.last(), preeti ? kPreetiRule : kUnicodeRule);
        QCOMPARE(findVisible(u"preeti-help"_s, m_view.get()) != nullptr, preeti);
        QCOMPARE(findVisible(u"unicode-help"_s, m_view.get()) != nullptr, !preeti);
        QCOMPARE(findVisible(u"open-language-settings"_s, m_view.get()) != nullptr, !preeti);
        // The tick is looked for inside each tile, since finding it somewhere in the view would
        // not tell which style it marks.
        auto *chosen = findVisible(preeti ? u"style-preeti"_s : u"style-unicode"_s, m_view.get());
        auto *other = findVisible(preeti ? u"style-unicode"_s : u"style-preeti"_s, m_view.get());
        QVERIFY(findVisible(u"style-check"_s, chosen));
        QVERIFY(!findVisible(u"style-check"_s, other));
    }

    void choosingUnicodeAgainGoesBack()
    {
        // Starts from Preeti so that the second click has something to undo; Unicode is already
        // the default.
        show(zp::test::nepaliTypingSet());
        QVERIFY(zp::test::click(u"style-preeti"_s, m_view.get()));
        QVERIFY(zp::test::click(u"style-unicode"_s, m_view.get()));
        QCOMPARE(m_rig->c().style(), NepaliStyle::unicode);
        QCOMPARE(textsOf(u"typing-rule"_s, m_view.get()).last(), kUnicodeRule);
    }

    // The button goes to the system's own settings; when they do not open, the intro says why.
    void languageSettingsOpenOrSayWhyNot_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("opened") << QString();
        QTest::newRow("not opened") << u"The language settings could not be opened."_s;
    }
    void languageSettingsOpenOrSayWhyNot()
    {
        QFETCH(QString, failure);
        // Shared between the test and the action kept by the view, which lives on until cleanup(),
        // after this function has returned.
        auto opens = std::make_shared<int>(0);
        // Not a coroutine itself: it passes the text on to settingsOpened(), so the task does not
        // depend on what the lambda captured.
        show(zp::test::nepaliTypingSet(), [opens, failure] {
            ++*opens;
            return settingsOpened(failure);
        });
        QVERIFY(!findVisible(u"language-settings-problem"_s, m_view.get()));
        QVERIFY(zp::test::click(u"open-language-settings"_s, m_view.get()));
        QCOMPARE(*opens, 1);
        if (failure.isEmpty()) {
            QVERIFY(!findVisible(u"language-settings-problem"_s, m_view.get()));
            return;
        }
        // The failure comes back through the task, so it may show only after the click has
        // returned.
        QTRY_VERIFY(findVisible(u"language-settings-problem"_s, m_view.get()));
        QCOMPARE(textOf(u"language-settings-problem"_s, m_view.get()), failure);
        // Preeti needs no settings: its problem goes with the button.
        QVERIFY(zp::test::click(u"style-preeti"_s, m_view.get()));
        QVERIFY(!findVisible(u"language-settings-problem"_s, m_view.get()));
    }

    void aFailedStartShowsItsProblemUntilTheNextStart()
    {
        show(zp::test::englishTypingSet());
        QCOMPARE(textOf(u"typing-timer-line"_s, m_view.get()),
                 u"The timer starts as soon as Word has opened."_s);
        QVERIFY(!findVisible(u"typing-problem"_s, m_view.get()));

        // Kept by the rig's Word for the next opening, which the click on start sets off.
        m_rig->word.openError = std::make_exception_ptr(
            WordException(u"Word is not installed on this computer."_s, false));
        QVERIFY(zp::test::click(u"typing-start"_s, m_view.get()));
        QTRY_VERIFY(m_rig->c().openProblem().has_value());
        // The controller may put words of its own around the reason, so only the reason is looked
        // for here. The view must then show the controller's text in full.
        QVERIFY(m_rig->c().openProblem()->contains(u"Word is not installed on this computer."_s));
        QCOMPARE(textOf(u"typing-problem"_s, m_view.get()), *m_rig->c().openProblem());
        // The problem takes the place of the line about the timer; the two are not shown together.
        QVERIFY(!findVisible(u"typing-timer-line"_s, m_view.get()));

        // The next start clears the old problem at once, while Word is opening.
        m_rig->word.openError = nullptr;
        // Holds the opening halfway so that the phase can be looked at. The rig keeps a pointer to
        // this local, so the gate is opened and the typing phase reached before the function ends.
        zp::test::Gate gate;
        m_rig->word.openGate = &gate;
        QVERIFY(zp::test::click(u"typing-start"_s, m_view.get()));
        // Compared at once and not retried: the old problem must go with the click, not when Word
        // has opened.
        QCOMPARE(m_rig->c().phase(), TypingPhase::opening);
        QVERIFY(!findVisible(u"typing-problem"_s, m_view.get()));
        QVERIFY(findVisible(u"typing-timer-line"_s, m_view.get()));
        gate.open();
        QTRY_COMPARE(m_rig->c().phase(), TypingPhase::typing);
    }

    void backCallsItsAction()
    {
        int backs = 0;
        // The settings action is left empty, as an English set shows no button that could call it.
        show(zp::test::englishTypingSet(), {}, [&] { ++backs; });
        QVERIFY(zp::test::click(u"intro-back"_s, m_view.get()));
        QCOMPARE(backs, 1);
    }

    void screenshot_data()
    {
        QTest::addColumn<bool>("nepali");
        QTest::newRow("english") << false;
        QTest::newRow("nepali") << true;
    }
    void screenshot()
    {
        QFETCH(bool, nepali);
        show(nepali ? zp::test::nepaliTypingSet() : zp::test::englishTypingSet());
        // The Nepali page is given more height for the style tiles and the help that English
        // lacks.
        m_view->resize(960, nepali ? 1300 : 1100);
        QVERIFY(zp::test::waitUntilLaidOut(m_view.get()));
        QVERIFY(!zp::test::saveScreenshot(m_view.get(), nepali ? u"typing-intro-nepali"_s
                                                               : u"typing-intro-english"_s)
                     .isEmpty());
    }

private:
    // Can be called with any set. The old view is dropped before the rig is replaced, because
    // assigning the new rig destroys the controller which that view was built on. By default the
    // settings open and going back does nothing.
    void show(
        TypingSetDetail set,
        TypingIntroView::OpenSettings openSettings = [] { return settingsOpened({}); },
        std::function<void()> onBack = [] {})
    {
        m_view.reset();
        m_rig = std::make_unique<TypingRig>(std::move(set));
        m_view = std::make_unique<TypingIntroView>(m_rig->c(), std::move(onBack),
                                                   std::move(openSettings));
        m_view->resize(960, 900);
        m_view->show();
    }

    // Declared before the view, so that even without cleanup() the view would be destroyed first.
    std::unique_ptr<TypingRig> m_rig;
    std::unique_ptr<TypingIntroView> m_view;
};

QTEST_MAIN(TestTypingIntroView)
#include "test_typing_intro_view.moc"
