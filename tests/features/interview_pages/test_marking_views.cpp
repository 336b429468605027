// How a session was marked: the criteria bars, the notes, the answer tiles and the figures as
// the backend sent them.
#include "features/live/expandable_tile.h"
#include "features/live/marking_card.h"
#include "features/live/score_bar_row.h"
#include "features/live/score_parts.h"

#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/tap_button.h"
#include "pages_kit.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::colourOf;
using zp::test::findVisible;
using zp::test::textOf;

// Both types are used as test columns, which keep their values through Qt's meta types.
Q_DECLARE_METATYPE(zp::CriteriaMarks)
Q_DECLARE_METATYPE(zp::AnswerReview)

namespace {

// The four marks are out of 10 and the score out of 100. The score is given and not worked out:
// the plain mean of 7, 8, 6 and 5 is 6.5, or 65 of 100, so a tile that averaged the marks would
// fail to read 72.5. didNotKnow, the comment and the points keep their defaults.
AnswerReview review(qint64 no, QString question)
{
    AnswerReview r;
    r.no = no;
    r.question = std::move(question);
    r.knowledge = 7;
    r.relevance = 8;
    r.clarity = 6;
    r.expression = 5;
    r.score = 72.5;
    return r;
}

// The keys of the visible children named `prefix…`, in layout order from the top.
QStringList keysFrom(QWidget *root, const QString &prefix)
{
    QList<QWidget *> found;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisible() is false for a child of a hidden parent too, so a bar inside a hidden card
        // is not listed.
        if (w->isVisible() && w->objectName().startsWith(prefix))
            found << w;
    }
    // Bars may sit in different parents, where their own y values cannot be compared, so each
    // corner is mapped to the root first. std::sort keeps no order between equal heights, so the
    // result is defined only for widgets stacked one above another.
    std::sort(found.begin(), found.end(), [root](QWidget *a, QWidget *b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    QStringList keys;
    for (QWidget *w : found)
        keys << w->objectName();
    return keys;
}

} // namespace

class TestMarkingViews : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_view;

    QWidget *show(QWidget *view)
    {
        // The test object takes ownership and deletes the view of an earlier call, so a pointer
        // from that call must not be used after this one.
        m_view.reset(view);
        // The extra 200 pixels leave room for content that grows after the first layout, such as a
        // tile that is opened.
        m_view->resize(700, m_view->sizeHint().height() + 200);
        m_view->show();
        // The visibility checks and mapped positions need a window that is really on the screen,
        // so null is returned if it never gets there.
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view.get();
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
    void cleanup() { m_view.reset(); }

    void figuresAsReceived_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("an integer keeps its digits") << u"120"_s << u"120"_s;
        // Common number formatting would shorten this to 120. The text must keep showing that the
        // backend sent a real.
        QTest::newRow("a whole real keeps its decimal") << u"120.0"_s << u"120.0"_s;
        QTest::newRow("a real keeps its decimals") << u"12.25"_s << u"12.25"_s;
        // 0.1 has no exact binary value. Printing too many digits would expose that, so the
        // shortest text that reads back as the same number is expected.
        QTest::newRow("a real with no short binary form") << u"0.1"_s << u"0.1"_s;
        QTest::newRow("a real of one decimal") << u"1.4"_s << u"1.4"_s;
        QTest::newRow("a negative integer") << u"-3"_s << u"-3"_s;
        // A JSON string is shown by its content, without the quotes.
        QTest::newRow("a text stays as it is") << u"\"n/a\""_s << u"n/a"_s;
    }
    void figuresAsReceived()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        // Parsed as the client parses the backend's answers.
        QCOMPARE(jsonValueText(Json::parse(json.toStdString())), text);
    }

    // The two scales share the green limit of 75 but leave red at different points, marks at 40
    // and summary scores at 45. Between them, as at 44.9, a mark is amber while a summary score is
    // red.
    void colourThresholds_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QColor>("mark");
        QTest::addColumn<QColor>("summary");
        QTest::newRow("39.9") << 39.9 << Palette::red << Palette::red;
        QTest::newRow("40") << 40.0 << Palette::amber << Palette::red;
        QTest::newRow("44.9") << 44.9 << Palette::amber << Palette::red;
        QTest::newRow("45") << 45.0 << Palette::amber << Palette::amber;
        QTest::newRow("74.9") << 74.9 << Palette::amber << Palette::amber;
        QTest::newRow("75") << 75.0 << Palette::green << Palette::green;
        QTest::newRow("below 0") << -3.0 << Palette::red << Palette::red;
        // NaN compares false with every number, so the order of the comparisons decides its
        // colour. Both functions must end on red.
        QTest::newRow("not a number") << std::nan("") << Palette::red << Palette::red;
    }
    void colourThresholds()
    {
        QFETCH(double, score);
        QFETCH(QColor, mark);
        QFETCH(QColor, summary);
        QCOMPARE(markColour(score), mark);
        QCOMPARE(summaryScoreColour(score), summary);
    }

    // The criteria are passed in another order than the one they are drawn in, which is knowledge,
    // relevance, clarity, expression. Criteria that were not given leave no gap or empty bar.
    void barsInTheirOrder_data()
    {
        QTest::addColumn<CriteriaMarks>("criteria");
        QTest::addColumn<QStringList>("bars");
        QTest::newRow("clarity and knowledge: knowledge first")
            << CriteriaMarks{{u"clarity"_s, 60.0}, {u"knowledge"_s, 70.0}}
            << QStringList{u"criterion-knowledge"_s, u"criterion-clarity"_s};
        QTest::newRow("all four") << CriteriaMarks{{u"expression"_s, 1.0},
                                                   {u"clarity"_s, 2.0},
                                                   {u"relevance"_s, 3.0},
                                                   {u"knowledge"_s, 4.0}}
                                  << QStringList{u"criterion-knowledge"_s, u"criterion-relevance"_s,
                                                 u"criterion-clarity"_s, u"criterion-expression"_s};
        QTest::newRow("only expression")
            << CriteriaMarks{{u"expression"_s, 50.0}} << QStringList{u"criterion-expression"_s};
    }
    void barsInTheirOrder()
    {
        QFETCH(CriteriaMarks, criteria);
        QFETCH(QStringList, bars);
        QWidget *root = show(new MarkingCard(criteria, {}, u"answer"_s));
        QVERIFY(root);
        QCOMPARE(keysFrom(root, u"criterion-"_s), bars);
        QCOMPARE(textOf(u"marking-sentence"_s, root),
                 u"Every answer is marked out of 10 on these four things. 5 is an ordinary "
                 "answer; 8 or more has to be earned."_s);
    }

    // The text and the fill part ways outside 0 to 100: the text repeats the value, while the fill
    // is held between 0 and 1. So 120 reads "120" on a full bar, -5 reads "-5" on an empty one,
    // and 62.5 fills 0.625.
    void barValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("100 fills the bar") << 100.0 << u"100"_s << 1.0 << Palette::green;
        QTest::newRow("120 fills it and reads 120") << 120.0 << u"120"_s << 1.0 << Palette::green;
        QTest::newRow("a negative value leaves it empty") << -5.0 << u"-5"_s << 0.0 << Palette::red;
        QTest::newRow("62.5 in amber") << 62.5 << u"62.5"_s << 0.625 << Palette::amber;
        QTest::newRow("40 in amber") << 40.0 << u"40"_s << 0.4 << Palette::amber;
        QTest::newRow("39.9 in red") << 39.9 << u"39.9"_s << 0.399 << Palette::red;
    }
    void barValues()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(double, fill);
        QFETCH(QColor, colour);
        QWidget *root = show(new MarkingCard({{u"relevance"_s, value}}, {}, u"answer"_s));
        QVERIFY(root);
        auto *bar = qobject_cast<ScoreBarRow *>(findVisible(u"criterion-relevance"_s, root));
        QVERIFY(bar);
        QCOMPARE(bar->valueText(), text);
        // QCOMPARE allows doubles a tiny relative error, so 39.9 / 100 may differ from 0.399 in
        // the last digits. Against 0.0 that tolerance vanishes, so the negative value has to give
        // exactly 0.
        QCOMPARE(bar->fill(), fill);
        QCOMPARE(bar->colour(), colour);
        QCOMPARE(colourOf(u"score-value"_s, bar), colour);
        QCOMPARE(bar->toolTip().contains(u"answers the question that was asked"_s), true);
    }

    void notesWithoutCriteria()
    {
        QWidget *root = show(new MarkingCard({}, {u"Short answers."_s, u"Spoke over the panel."_s},
                                             u"contribution"_s));
        QVERIFY(root);
        QCOMPARE(textOf(u"marking-title"_s, root), u"How you were marked"_s);
        // The sentence speaks of "these four things", so it is left out when there are no criteria
        // for it to point at.
        QVERIFY(!findVisible(u"marking-sentence"_s, root));
        QVERIFY(keysFrom(root, u"criterion-"_s).isEmpty());
        QStringList notes;
        for (QWidget *w : root->findChildren<QWidget *>(u"note-text"_s))
            notes << textOf(w);
        QCOMPARE(notes, (QStringList{u"Short answers."_s, u"Spoke over the panel."_s}));
    }

    void sentenceNamesTheUnitTwice()
    {
        // The unit goes in after "Every" and after "ordinary". The article belongs to "ordinary",
        // so it stays right whatever the unit is.
        QCOMPARE(MarkingCard::sentence(u"contribution"_s),
                 u"Every contribution is marked out of 10 on these four things. 5 is an "
                 "ordinary contribution; 8 or more has to be earned."_s);
    }

    void nothingToShowDrawsNothing()
    {
        QWidget *root = show(new MarkingCard({}, {}, u"answer"_s));
        QVERIFY(root);
        QVERIFY(!findVisible(u"marking-card"_s, root));
        // This call deletes the marking card shown above, so root is not used from here on.
        QWidget *reviews = show(new AnswerReviewList({}));
        QVERIFY(reviews);
        QVERIFY(!findVisible(u"review-1"_s, reviews));
        // Hidden tiles are not enough: an empty list must also ask for no height, or it would
        // leave a gap in the column that holds it.
        QCOMPARE(reviews->sizeHint().height(), 0);
    }

    void reviewTiles_data()
    {
        QTest::addColumn<AnswerReview>("review");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QColor>("marksColour");

        QTest::newRow("a question is its title")
            << review(1, u"Why this post?"_s) << u"Why this post?"_s
            << u"Knowledge 7  ·  Relevance 8  ·  Clarity 6  ·  Expression 5"_s << Palette::muted;
        // The number serves twice: it is the "3." in front and, for want of a question, the title
        // "Answer 3".
        QTest::newRow("an empty question is titled by its number")
            << review(3, QString()) << u"Answer 3"_s
            << u"Knowledge 7  ·  Relevance 8  ·  Clarity 6  ·  Expression 5"_s << Palette::muted;
        // The flag adds "could not answer" to the marks line and turns that line amber. The four
        // marks and the score stay as they were.
        AnswerReview unknown = review(2, u"Name the ministries."_s);
        unknown.didNotKnow = true;
        QTest::newRow("could not answer turns the line amber")
            << unknown << u"Name the ministries."_s
            << u"Knowledge 7  ·  Relevance 8  ·  Clarity 6  ·  Expression 5  ·  could not "
               "answer"_s
            << Palette::amber;
    }
    void reviewTiles()
    {
        // This variable hides the helper function review() for the rest of the slot.
        QFETCH(AnswerReview, review);
        QFETCH(QString, title);
        QFETCH(QString, marks);
        QFETCH(QColor, marksColour);
        QWidget *root = show(new AnswerReviewList({review}));
        QVERIFY(root);
        // The tile is named by the review's own number and not by its place: the row with number 3
        // is alone in its list and is still review-3.
        QWidget *tile = findVisible(u"review-"_s + QString::number(review.no), root);
        QVERIFY(tile);
        QCOMPARE(textOf(u"review-no"_s, tile), QString::number(review.no) + u'.');
        QCOMPARE(textOf(u"review-question"_s, tile), title);
        QCOMPARE(textOf(u"review-score"_s, tile), u"72.5"_s);
        QCOMPARE(colourOf(u"review-score"_s, tile), Palette::amber);
        QCOMPARE(textOf(u"review-marks"_s, tile), marks);
        QCOMPARE(colourOf(u"review-marks"_s, tile), marksColour);
    }

    void reviewOpensOnItsBody_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("comment and points")
            << u"Say what you bring."_s << QStringList{u"Service"_s, u"Skills"_s}
            << QStringList{u"review-comment"_s, u"review-covered"_s, u"review-point"_s};
        QTest::newRow("only a comment")
            << u"Say what you bring."_s << QStringList{} << QStringList{u"review-comment"_s};
        // A tile with nothing to tell can still be opened. It just has none of the three parts
        // inside.
        QTest::newRow("nothing") << QString() << QStringList{} << QStringList{};
    }
    void reviewOpensOnItsBody()
    {
        QFETCH(QString, comment);
        QFETCH(QStringList, points);
        QFETCH(QStringList, shown);
        AnswerReview r = review(1, u"Why this post?"_s);
        r.comment = comment;
        r.expectedPoints = points;
        // Set for the rows without points too, which shows that the covered line depends on there
        // being points and not on this count.
        r.pointsCovered = 1;
        QWidget *root = show(new AnswerReviewList({r}));
        QVERIFY(root);
        auto *tile = qobject_cast<ExpandableTile *>(findVisible(u"review-1"_s, root));
        QVERIFY(tile);
        QVERIFY(!tile->isExpanded());
        QVERIFY(!findVisible(u"review-comment"_s, root));
        QVERIFY(zp::test::click(tile->header()));
        // The tile may take some time to open, so its state is polled before the body is searched.
        QTRY_VERIFY(tile->isExpanded());
        QStringList keys;
        // The names are tried in the order used by the shown column, so the two lists can be
        // compared directly.
        for (const QString &key : {u"review-comment"_s, u"review-covered"_s, u"review-point"_s}) {
            if (findVisible(key, tile))
                keys << key;
        }
        QCOMPARE(keys, shown);
        if (!points.isEmpty()) {
            // The 1 is pointsCovered and the 2 is the number of expected points. The row has two
            // points, which is why the text can be fixed here.
            QCOMPARE(textOf(u"review-covered"_s, tile),
                     u"A strong answer would cover  ·  you made 1 of 2"_s);
            QCOMPARE(tile->findChildren<QWidget *>(u"review-point"_s).size(), 2);
        }
        QVERIFY(zp::test::click(tile->header()));
        QTRY_VERIFY(!tile->isExpanded());
        QVERIFY(!findVisible(u"review-comment"_s, root));
    }

    void screenshot()
    {
        AnswerReview open = review(1, u"Why do you want to serve in a local government office?"_s);
        open.comment = u"Good, but say what you bring to the office."_s;
        open.expectedPoints = {u"Public service"_s, u"Skills for the post"_s};
        open.pointsCovered = 1;
        // With no question this tile is titled "Answer 2". Its flag gives the amber marks line,
        // and 32 gives a red score beside the amber one above it.
        AnswerReview unknown = review(2, QString());
        unknown.didNotKnow = true;
        unknown.score = 32;
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        // The three marks show the three colours: 70 is amber, 80 green and 39.5 just below the
        // limit for amber, so red.
        column->addWidget(
            new MarkingCard({{u"knowledge"_s, 70.0}, {u"relevance"_s, 80.0}, {u"clarity"_s, 39.5}},
                            {u"Short answers were marked down on knowledge."_s}, u"answer"_s, box));
        auto *list = new AnswerReviewList({open, unknown}, box);
        column->addWidget(list);
        // The stretch takes up the spare height, so the card and the tiles stay at the top and are
        // not spread out.
        column->addStretch(1);
        QWidget *root = show(box);
        QVERIFY(root);
        // This replaces the size chosen by show(), so the picture's size does not depend on the
        // size hint of the closed tiles.
        root->resize(760, 760);
        // The first tile is opened before the picture and the second left closed, so both states
        // are in it.
        QVERIFY(zp::test::click(
            qobject_cast<ExpandableTile *>(findVisible(u"review-1"_s, root))->header()));
        QVERIFY(zp::test::waitUntilLaidOut(root));
        QVERIFY(!zp::test::saveScreenshot(root, u"marking-views"_s).isEmpty());
    }
};

QTEST_MAIN(TestMarkingViews)
#include "test_marking_views.moc"
