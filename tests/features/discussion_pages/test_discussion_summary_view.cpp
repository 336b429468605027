// The end of a live discussion: the result when there are scores, else marking failed or
// nothing to mark, with the refund only when the candidate did not speak.
#include "features/discussion/discussion_summary_view.h"

#include "../interview_pages/pages_kit.h"
#include "kit/theme.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::findVisible;
using zp::test::textOf;

// addColumn and QFETCH find a column's type through Qt's meta-type system, so the optional strings
// are registered here.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestDiscussionSummaryView : public QObject {
    Q_OBJECT
    std::unique_ptr<zp::test::NavigatorWindow> m_shown;

    // Gives back null when the window could not show the view, so a test must check the result
    // before it looks anything up in it. The window stays in m_shown after the return, which keeps
    // it open while the test reads its labels.
    QWidget *show(const SessionEnded &ended, const DiscussionFeedback &feedback,
                  std::optional<QString> topic)
    {
        m_shown = std::make_unique<zp::test::NavigatorWindow>();
        auto *view = new DiscussionSummaryView(ended, feedback, std::move(topic));
        return m_shown->show(view, QSize(1000, 900)) ? view : nullptr;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Set again before each test function and data row, since Qt forgets the setting once a test
    // function ends.
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
    // Runs after a failed row as well, so no window is left over for the next one.
    void cleanup() { m_shown.reset(); }

    void withoutScores_data()
    {
        QTest::addColumn<qint64>("contributions");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<bool>("refunded");
        QTest::addColumn<std::optional<QString>>("problem");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refund");
        const QString silent = u"You did not speak, so there is nothing to mark."_s;
        // The contribution count picks the text, and an absent error reads as "unknown error".
        // With 2 contributions no refund text is expected, although refunded is true and a problem
        // is named.
        QTest::newRow("spoke: marking failed, no refund row even when refunded")
            << qint64(2) << std::optional<QString>() << true << std::optional<QString>(u"voice"_s)
            << u"What you said is saved, but marking failed: unknown error"_s << QString();
        QTest::newRow("spoke: the server's error")
            << qint64(1) << std::optional<QString>(u"model busy"_s) << false
            << std::optional<QString>()
            << u"What you said is saved, but marking failed: model busy"_s << QString();
        // From here on nobody spoke, so the refund flag decides whether a refund text is shown and
        // the problem decides its wording: "speech", "voice" or none.
        QTest::newRow("silent, refunded for speech")
            << qint64(0) << std::optional<QString>() << true << std::optional<QString>(u"speech"_s)
            << silent
            << u"Speech recognition could not be reached or was lost (usually the internet "
               "connection), so this discussion did not count: your group discussion credit has "
               "been returned. Run the checks, then try again."_s;
        QTest::newRow("silent, refunded for a voice")
            << qint64(0) << std::optional<QString>() << true << std::optional<QString>(u"voice"_s)
            << silent
            << u"A voice had a problem, so this discussion did not count: your group discussion "
               "credit has been returned and you can try again."_s;
        QTest::newRow("silent, refunded for something else")
            << qint64(0) << std::optional<QString>() << true << std::optional<QString>() << silent
            << u"Something went wrong on our side, so this discussion did not count: your group "
               "discussion credit has been returned and you can try again."_s;
        // A named problem alone gives no refund text; the credit must have been returned.
        QTest::newRow("silent, not refunded")
            << qint64(0) << std::optional<QString>() << false << std::optional<QString>(u"speech"_s)
            << silent << QString();
    }
    void withoutScores()
    {
        QFETCH(qint64, contributions);
        QFETCH(std::optional<QString>, error);
        QFETCH(bool, refunded);
        QFETCH(std::optional<QString>, problem);
        QFETCH(QString, text);
        QFETCH(QString, refund);
        SessionEnded ended;
        ended.evaluationError = error;
        ended.creditRefunded = refunded;
        ended.problem = problem;
        DiscussionFeedback feedback;
        feedback.participation.contributions = contributions;
        // The feedback carries no scores in any row, which is what sends the view down this path.
        QWidget *view = show(ended, feedback, std::nullopt);
        QVERIFY(view);
        QCOMPARE(textOf(u"summary-title"_s, view), u"Discussion complete"_s);
        QCOMPARE(textOf(u"no-scores-text"_s, view), text);
        // Three rows expect an empty string here: the two where the candidate spoke and the one
        // without a refund.
        QCOMPARE(textOf(u"refund-message"_s, view), refund);
        QVERIFY(!findVisible(u"discussion-result"_s, view));
        QVERIFY(!findVisible(u"summary-topic"_s, view));
        // No way back to the checks here.
        QVERIFY(!findVisible(u"summary-run-checks"_s, view));
    }

    void withScoresShowsTheResult()
    {
        DiscussionFeedback feedback;
        // The scores alone must bring up the result; the session end and the rest of the feedback
        // keep their defaults.
        feedback.scores = DiscussionScores{68, 70, 66, 62, 75, 80};
        QWidget *view = show(SessionEnded{}, feedback, u"Fiscal federalism"_s);
        QVERIFY(view);
        QCOMPARE(textOf(u"summary-topic"_s, view), u"Topic: Fiscal federalism"_s);
        QVERIFY(findVisible(u"discussion-scores"_s, view));
        QVERIFY(!findVisible(u"no-scores-text"_s, view));
        // The picture is taken only after the layout has settled, and an empty return from
        // saveScreenshot fails the test.
        QVERIFY(zp::test::waitUntilLaidOut(m_shown->window.get()));
        QVERIFY(
            !zp::test::saveScreenshot(m_shown->window.get(), u"discussion-summary"_s).isEmpty());
    }

    void doneCloses()
    {
        QVERIFY(show(SessionEnded{}, DiscussionFeedback{}, std::nullopt));
        QVERIFY(zp::test::click(u"summary-done"_s, m_shown->window.get()));
        // Polls, so the page may close after the click has returned. A depth of 1 means that one
        // page is left in the navigator.
        QTRY_COMPARE(m_shown->nav->depth(), 1);
    }
};

QTEST_MAIN(TestDiscussionSummaryView)
#include "test_discussion_summary_view.moc"
