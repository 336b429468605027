// The marks of one group discussion: which sections show for which feedback, the participation
// sentence, the talk share, the coverage counts, the contribution tiles and the figures.
#include "features/discussion/contribution_list.h"
#include "features/discussion/discussion_result_view.h"
#include "features/discussion/participation_card.h"
#include "features/discussion/talk_share_bar.h"
#include "features/live/expandable_tile.h"
#include "features/live/score_bar_row.h"

#include "../interview_pages/pages_kit.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/tap_button.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::colourOf;
using zp::test::findVisible;
using zp::test::textOf;

// Test data columns pass values through Qt's meta-type system, so these types are declared to it.
// The macro specialises a Qt template, so it must stay at global scope, outside the anonymous
// namespace, and ahead of the first addColumn that uses the types.
Q_DECLARE_METATYPE(zp::Participation)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(zp::ContributionReview)

namespace {

// Feedback as the backend sends it, with `extra` merged over a scored base.
DiscussionFeedback feedback(const char *extra = "{}", bool scored = true)
{
    // Some keys differ from the row names on screen: fluency is shown as Communication,
    // interaction as Listening & building, and composure as Conduct. Strengths is empty on purpose
    // for the dash check in scoreRows, and coverage, contributions and talk share are absent until
    // a test adds them.
    Json json = Json::parse(R"({
      "scores": {"overall": 68, "content": 70, "fluency": 66, "interaction": 42,
                 "participation": 75, "composure": 80},
      "summary": "Good points.", "strengths": [], "improvements": ["Build on others"],
      "participation": {"contributions": 3}
    })");
    // This comes before the merge, so `extra` could still bring scores of its own.
    if (!scored)
        json.erase("scores");
    // A merge patch joins objects key by key but replaces arrays whole: adding talk_share under
    // participation keeps contributions at 3, while a new strengths list drops the old one. A null
    // in the patch deletes the key, so an explicit null can't reach fromJson through `extra`.
    json.merge_patch(Json::parse(extra));
    return DiscussionFeedback::fromJson(json);
}

// The score is set by hand and not worked out from the four marks. 42 falls between two limits:
// amber in a contribution tile, red in a score row. Flags, texts and expected points keep their
// defaults until a test sets them.
ContributionReview contribution(qint64 no, QString aspect)
{
    ContributionReview r;
    r.no = no;
    r.aspect = std::move(aspect);
    r.knowledge = 6;
    r.relevance = 7;
    r.clarity = 5;
    r.expression = 8;
    r.score = 42;
    return r;
}

} // namespace

class TestDiscussionResultView : public QObject {
    Q_OBJECT
    std::unique_ptr<QScrollArea> m_area;

    // Builds a new view for each call and returns it, or null if the window never appears. Any
    // view from an earlier call is destroyed with its scroll area, so old pointers must not be
    // used after calling this again.
    QWidget *show(const DiscussionFeedback &fb, std::optional<QString> topic = std::nullopt)
    {
        m_area = std::make_unique<QScrollArea>();
        // Lets the view take the width of the scroll area, so the sections are laid out as in a
        // real window and not at their size hint.
        m_area->setWidgetResizable(true);
        auto *view = new DiscussionResultView(fb, std::move(topic));
        // The scroll area takes ownership of the view here, so the returned pointer lives as long
        // as m_area holds this area.
        m_area->setWidget(view);
        m_area->resize(900, 1400);
        m_area->show();
        // Lookups go by what is visible, so the window has to be on screen before a test searches
        // it.
        if (!QTest::qWaitForWindowExposed(m_area.get()))
            return nullptr;
        return view;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // The pattern matches any text, so a single Qt warning fails the test. It lasts only for the
    // test function in progress, which is why it is set in init() and not once in initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }
    // Closes the window between rows, so no widget of one row is alive when the next one starts.
    void cleanup() { m_area.reset(); }

    void sectionsPresentAndAbsent_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("scored");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Sections that need scores. The figures are left out of this list because they show with
        // or without scores.
        const QStringList all{u"discussion-scores"_s,  u"summary-text"_s,  u"strengths"_s,
                              u"participation-card"_s, u"coverage-card"_s, u"marking-card"_s,
                              u"could-have-added"_s,   u"contribution-1"_s};
        // This row and the next use the same feedback and differ only in `scored`. What is absent
        // here must be present there, so the scores alone decide.
        QTest::newRow("no scores: only the figures")
            << uR"({"coverage": [{"aspect": "a", "you": true}], "score_notes": ["n"],
                    "missed_points": ["m"], "contributions": [{"no": 1}]})"_s
            << false << QStringList{u"discussion-metrics"_s} << all;
        QTest::newRow("scores and every part")
            << uR"({"coverage": [{"aspect": "a", "you": true}], "score_notes": ["n"],
                    "missed_points": ["m"], "contributions": [{"no": 1}]})"_s
            << true << (QStringList(all) << u"discussion-metrics"_s) << QStringList{};
        // The base has an empty strengths list, yet that section stays, while an emptied summary
        // disappears. The other absent sections have no data in the base, and the share bar is
        // missing because there is no talk share.
        QTest::newRow("scores alone")
            << uR"({"summary": ""})"_s << true
            << QStringList{u"discussion-scores"_s, u"strengths"_s, u"participation-card"_s,
                           u"discussion-metrics"_s}
            << QStringList{u"summary-text"_s,     u"coverage-card"_s,     u"marking-card"_s,
                           u"could-have-added"_s, u"contribution-list"_s, u"share-bar"_s};
        // Either missed points or a model contribution is enough for the card. With only the
        // second, no missed-point line may appear inside it.
        QTest::newRow("a model contribution alone makes the could-have-added card")
            << uR"({"model_contribution": "Say this."})"_s << true
            << QStringList{u"could-have-added"_s, u"model-contribution"_s}
            << QStringList{u"missed-point"_s};
        // An empty string counts as no model contribution, so the card must not appear with
        // nothing in it.
        QTest::newRow("an empty model contribution and no points hide it")
            << uR"({"model_contribution": ""})"_s << true << QStringList{}
            << QStringList{u"could-have-added"_s};
    }
    void sectionsPresentAndAbsent()
    {
        QFETCH(QString, extra);
        QFETCH(bool, scored);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while feedback() parses it.
        QWidget *view = show(feedback(extra.toUtf8().constData(), scored));
        QVERIFY(view);
        for (const QString &key : present)
            QVERIFY2(findVisible(key, view), qPrintable(key));
        for (const QString &key : absent)
            QVERIFY2(!findVisible(key, view), qPrintable(key));
    }

    void scoreRows()
    {
        QWidget *view = show(feedback());
        QVERIFY(view);
        // The values lie on both sides of the colour limits: 42 is red, 66 to 70 are amber, 75 and
        // 80 are green. A null hint means that the row must have no tooltip, as for Overall.
        const struct {
            const char *key;
            const char *label;
            const char *value;
            QColor colour;
            const char *hint;
        } rows[] = {
            {"score-overall", "Overall", "68", Palette::amber, nullptr},
            {"score-content", "Content", "70", Palette::amber, "what you knew"},
            {"score-communication", "Communication", "66", Palette::amber, "clear sentences"},
            // 42 is red here: amber starts at 45 in these rows.
            {"score-listening", "Listening & building", "42", Palette::red, "answering others"},
            {"score-participation", "Participation", "75", Palette::green, "how often"},
            {"score-conduct", "Conduct", "80", Palette::green, "courtesy"},
        };
        for (const auto &r : rows) {
            auto *row = qobject_cast<ScoreBarRow *>(findVisible(QString::fromLatin1(r.key), view));
            // The key is the failure message, since the line number alone would not tell which row
            // of the table failed.
            QVERIFY2(row, r.key);
            QCOMPARE(textOf(u"score-label"_s, row), QString::fromLatin1(r.label));
            QCOMPARE(row->valueText(), QString::fromLatin1(r.value));
            QCOMPARE(row->colour(), r.colour);
            QCOMPARE(row->toolTip().isEmpty(), r.hint == nullptr);
            // Only a fragment of the tooltip is compared, so the rest of its wording can change
            // without breaking this test.
            if (r.hint)
                QVERIFY(row->toolTip().contains(QString::fromLatin1(r.hint)));
        }
        // The base has no strengths, so the section shows a dash instead of an empty space.
        QCOMPARE(textOf(u"list-empty"_s, findVisible(u"strengths"_s, view)), u"—"_s);
    }

    // Only the bar is limited to the range 0 to 1; the text shows the number as received. So -10
    // reads "-10" with an empty bar, and 130.5 reads "130.5" with a full one.
    void barsClampTheirFill_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fill");
        QTest::newRow("negative") << -10.0 << u"-10"_s << 0.0;
        QTest::newRow("above 100") << 130.5 << u"130.5"_s << 1.0;
    }
    void barsClampTheirFill()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(double, fill);
        DiscussionFeedback fb = feedback();
        // `scores` is optional and may be dereferenced here because feedback() includes scores by
        // default.
        fb.scores->content = value;
        QWidget *view = show(fb);
        QVERIFY(view);
        auto *row = qobject_cast<ScoreBarRow *>(findVisible(u"score-content"_s, view));
        QVERIFY(row);
        QCOMPARE(row->valueText(), text);
        // QCOMPARE on doubles allows a small relative error, which shrinks to nothing at zero: an
        // expected fill of 0.0 is met only by an exact zero.
        QCOMPARE(row->fill(), fill);
    }

    void participationSentence_data()
    {
        QTest::addColumn<Participation>("participation");
        QTest::addColumn<QString>("sentence");
        // Sets each part at once, with counts that need both forms: 3 and 2 take "times", 1 takes
        // "time". The skipped turns make a second sentence of their own.
        Participation all;
        all.contributions = 3;
        all.voluntary = 1;
        all.finalRemark = true;
        all.skipped = 2;
        QTest::newRow("every part")
            << all
            << u"You spoke 3 times, asking for the floor 1 time and gave a closing remark. You "
               "were given the floor 2 times and did not speak."_s;
        Participation once;
        once.contributions = 1;
        QTest::newRow("once") << once << u"You spoke 1 time."_s;
        // A default Participation has zero counts. Zero takes the plural, and the optional parts
        // are left out instead of being reported as 0.
        QTest::newRow("never") << Participation{} << u"You spoke 0 times."_s;
        Participation skipped;
        skipped.skipped = 1;
        QTest::newRow("given the floor once")
            << skipped
            << u"You spoke 0 times. You were given the floor 1 time and did not speak."_s;
    }
    void participationSentence()
    {
        QFETCH(Participation, participation);
        QFETCH(QString, sentence);
        // The sentence is built by a static function, so no window is needed.
        QCOMPARE(ParticipationCard::sentence(participation), sentence);
    }

    void talkShare_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("colour");
        // arg() replaces only %1, so the percent sign after it and the one in "25%" stay as text.
        const auto line = [](int percent) {
            return u"Share of the group's talk: %1%  ·  a fair share is 25%"_s.arg(percent);
        };
        // The rows sit on both sides of each limit: 0.18 and 0.40 are still green, while 0.17 and
        // 0.41 are amber. Too much and too little share one colour.
        QTest::newRow("0.18 is fair") << 0.18 << line(18) << Palette::green;
        QTest::newRow("0.40 is fair") << 0.40 << line(40) << Palette::green;
        QTest::newRow("0.41 is too much") << 0.41 << line(41) << Palette::amber;
        QTest::newRow("0.17 is too little") << 0.17 << line(17) << Palette::amber;
        // 25.4 is shown as the whole number 25, while the bar keeps the exact 0.254, as the fill
        // check in talkShare() requires.
        QTest::newRow("0.254 reads 25%") << 0.254 << line(25) << Palette::green;
    }
    void talkShare()
    {
        QFETCH(double, share);
        QFETCH(QString, line);
        QFETCH(QColor, colour);
        DiscussionFeedback fb = feedback();
        fb.participation.talkShare = share;
        QWidget *view = show(fb);
        QVERIFY(view);
        QCOMPARE(textOf(u"share-line"_s, view), line);
        auto *bar = qobject_cast<TalkShareBar *>(findVisible(u"share-bar"_s, view));
        QVERIFY(bar);
        QCOMPARE(bar->colour(), colour);
        QCOMPARE(bar->fill(), share);
    }

    void coverage_data()
    {
        QTest::addColumn<QString>("coverage");
        QTest::addColumn<std::optional<QString>>("topic");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        // The two counts are independent. Only "cost" has group set, so the group covered 1 of 3;
        // only "access" has you set, so you spoke to 1. "privacy" has neither key, and missing
        // keys count as false.
        QTest::newRow("you alone count for you, not for the group")
            << uR"([{"aspect": "access", "you": true, "group": false},
                   {"aspect": "cost", "you": false, "group": true},
                   {"aspect": "privacy"}])"_s
            << std::optional<QString>(u"Digital wards"_s)
            << u"The group covered 1 of 3 parts of the topic \"Digital wards\"; you spoke to 1."_s
            << QStringList{u"you"_s, u"others"_s, u"not covered"_s};
        // When both flags are set the word is "you", not "others". Without a title the quotes go
        // too, and "parts" stays plural even for 1 of 1.
        QTest::newRow("no topic title")
            << uR"([{"aspect": "access", "you": true, "group": true}])"_s
            << std::optional<QString>()
            << u"The group covered 1 of 1 parts of the topic; you spoke to 1."_s
            << QStringList{u"you"_s};
    }
    void coverage()
    {
        QFETCH(QString, coverage);
        QFETCH(std::optional<QString>, topic);
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        DiscussionFeedback fb = feedback();
        fb.coverage.clear();
        // Each entry goes through fromJson, so the defaults for missing keys are tested along with
        // the view.
        for (const Json &a : Json::parse(coverage.toStdString()))
            fb.coverage << AspectCoverage::fromJson(a);
        QWidget *view = show(fb, topic);
        QVERIFY(view);
        QCOMPARE(textOf(u"coverage-line"_s, view), line);
        // This list and wordsByLook run in parallel: the position of a word gives its colour, for
        // example "others" at 1 gives blue. A new word must be added to both at the same place.
        const QList<QColor> colours{Palette::green, Palette::blue, Palette::muted};
        const QStringList wordsByLook{u"you"_s, u"others"_s, u"not covered"_s};
        for (int i = 0; i < words.size(); ++i) {
            // Rows are keyed by position from 0 in the order received, unlike the contribution
            // tiles, which are keyed by their number.
            QWidget *row = findVisible(u"coverage-"_s + QString::number(i), view);
            QVERIFY(row);
            QCOMPARE(textOf(u"coverage-word"_s, row), words[i]);
            QCOMPARE(colourOf(u"coverage-word"_s, row), colours[wordsByLook.indexOf(words[i])]);
        }
    }

    void contributionTiles_data()
    {
        QTest::addColumn<ContributionReview>("review");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("flags");
        // Three flags are set but two are expected: adding a new point suppresses "repeated
        // others", while "built on others" is unaffected.
        ContributionReview both = contribution(1, u"access"_s);
        both.repeatedOthers = true;
        both.addedNewPoint = true;
        both.builtOnOthers = true;
        QTest::newRow("a new point hides repeated others")
            << both << u"access"_s << QStringList{u"new point"_s, u"built on others"_s};
        // Without a new point the repeat is shown. The flags are listed in a fixed order, with
        // "off the topic" first, although the code here sets them the other way round.
        ContributionReview repeated = contribution(2, QString());
        repeated.repeatedOthers = true;
        repeated.offTopic = true;
        QTest::newRow("an empty aspect is titled by its number")
            << repeated << u"Contribution 2"_s
            << QStringList{u"off the topic"_s, u"repeated others"_s};
        QTest::newRow("no flags") << contribution(3, u"cost"_s) << u"cost"_s << QStringList{};
    }
    void contributionTiles()
    {
        QFETCH(ContributionReview, review);
        QFETCH(QString, title);
        QFETCH(QStringList, flags);
        DiscussionFeedback fb = feedback();
        fb.contributions = {review};
        QWidget *view = show(fb);
        QVERIFY(view);
        // The key comes from the review's own number. In the second row the list has one entry,
        // yet its tile is contribution-2.
        QWidget *tile = findVisible(u"contribution-"_s + QString::number(review.no), view);
        QVERIFY(tile);
        QCOMPARE(textOf(u"contribution-aspect"_s, tile), title);
        // 42 is amber in a tile: amber starts at 40 there.
        QCOMPARE(textOf(u"contribution-score"_s, tile), u"42"_s);
        QCOMPARE(colourOf(u"contribution-score"_s, tile), Palette::amber);
        QCOMPARE(textOf(u"contribution-marks"_s, tile),
                 u"Knowledge 6  ·  Relevance 7  ·  Clarity 5  ·  Expression 8"_s);
        // Collects the flags in widget order, so the comparison checks their order as well as
        // their words.
        QStringList shown;
        for (QWidget *w : tile->findChildren<QWidget *>(u"contribution-flag"_s))
            shown << textOf(w);
        QCOMPARE(shown, flags);
        // The same list is checked at its source, which tells a wrong choice of flags from a wrong
        // display of them.
        QCOMPARE(ContributionList::flags(review), flags);
    }

    void contributionOpens()
    {
        ContributionReview r = contribution(1, u"access"_s);
        r.said = u"Services online."_s;
        r.comment = u"Say who is left out."_s;
        r.expectedPoints = {u"Internet reach"_s, u"Training"_s};
        r.pointsCovered = 1;
        DiscussionFeedback fb = feedback();
        fb.contributions = {r};
        QWidget *view = show(fb);
        QVERIFY(view);
        auto *tile = qobject_cast<ExpandableTile *>(findVisible(u"contribution-1"_s, view));
        QVERIFY(tile);
        // The tile must start closed, otherwise finding the text after the click would prove
        // nothing.
        QVERIFY(!findVisible(u"contribution-said"_s, view));
        QVERIFY(zp::test::click(tile->header()));
        // Opening may not be finished when click() returns, so this keeps checking until the text
        // appears or the time runs out. The checks after it rely on the tile being open.
        QTRY_VERIFY(findVisible(u"contribution-said"_s, tile));
        QVERIFY(findVisible(u"contribution-said"_s, tile)->font().italic());
        QCOMPARE(textOf(u"contribution-comment"_s, tile), u"Say who is left out."_s);
        // The "2" is the number of expected points and the "1" is pointsCovered. Both points are
        // listed below, not just the one made.
        QCOMPARE(textOf(u"contribution-covered"_s, tile),
                 u"A strong contribution would cover  ·  you made 1 of 2"_s);
        QCOMPARE(tile->findChildren<QWidget *>(u"contribution-point"_s).size(), 2);
    }

    void figures_data()
    {
        QTest::addColumn<QString>("metrics");
        QTest::addColumn<bool>("scored");
        QTest::addColumn<QStringList>("chips");
        // The count of 3 comes from participation, not from metrics, so it shows even with an
        // empty object and no scores.
        QTest::newRow("none: contributions only, always")
            << u"{}"_s << false << QStringList{u"metric-contributions=3"_s};
        // Numbers keep the form they arrived in: 120.0 keeps its decimal and 3 gains none. Only
        // the unit is added.
        QTest::newRow("every figure as received")
            << uR"({"avg_words_per_minute": 120.0, "filler_words": 2,
                   "avg_response_latency_seconds": 3})"_s
            << true
            << QStringList{u"metric-pace=120.0 wpm"_s, u"metric-filler=2"_s,
                           u"metric-latency=3 s"_s, u"metric-contributions=3"_s};
        // A null counts as a missing figure, so its chip is left out instead of showing a zero.
        QTest::newRow("nulls are hidden")
            << uR"({"avg_words_per_minute": null, "filler_words": null})"_s << true
            << QStringList{u"metric-contributions=3"_s};
    }
    void figures()
    {
        QFETCH(QString, metrics);
        QFETCH(bool, scored);
        QFETCH(QStringList, chips);
        DiscussionFeedback fb = feedback("{}", scored);
        // Set directly on the struct, because a merge through feedback() would delete the null
        // keys before the view could see them.
        fb.metrics = Json::parse(metrics.toStdString());
        QWidget *view = show(fb);
        QVERIFY(view);
        // Each chip shown is compared as "key=text", and a hidden one is simply missing from the
        // list, so one comparison covers both presence and value.
        QCOMPARE(zp::test::chipsShown(view, {"metric-pace", "metric-filler", "metric-latency",
                                             "metric-contributions"}),
                 chips);
        QCOMPARE(textOf(u"metric-label"_s, findVisible(u"metric-contributions"_s, view)),
                 u"Contributions"_s);
        // The latency chip appears only in the row that supplies it, so its label is checked only
        // there.
        if (auto *latency = findVisible(u"metric-latency"_s, view))
            QCOMPARE(textOf(u"metric-label"_s, latency), u"Avg. time to start"_s);
    }

    void screenshot()
    {
        // Fills each section, with Devanagari beside Latin text. The second contribution has an
        // empty aspect and a low score of 35, which puts a numbered title and a weak mark next to
        // the full tile.
        DiscussionFeedback fb = feedback(R"({
          "strengths": ["Relevant points", "डिजिटल सेवाको राम्रो उदाहरण"],
          "criteria": {"knowledge": 70, "relevance": 70, "clarity": 39, "expression": 70},
          "score_notes": ["Long pauses before speaking."],
          "coverage": [{"aspect": "access", "you": true, "group": true},
                       {"aspect": "cost", "group": true}, {"aspect": "privacy"}],
          "missed_points": ["Data privacy"],
          "model_contribution": "Put the ward services online, and keep a help desk.",
          "participation": {"contributions": 3, "voluntary": 1, "final_remark": true,
                            "talk_share": 0.22},
          "contributions": [{"no": 1, "aspect": "access", "said": "Services online.", "score": 65,
                             "knowledge": 6, "relevance": 7, "clarity": 7, "expression": 6,
                             "added_new_point": true, "comment": "Say who is left out.",
                             "expected_points": ["Internet reach", "Training"],
                             "points_covered": 1},
                            {"no": 2, "aspect": "", "score": 35, "repeated_others": true}],
          "metrics": {"avg_words_per_minute": 121.5, "filler_words": 2}
        })");
        QWidget *view = show(fb, u"Digital services in local government"_s);
        QVERIFY(view);
        // Taller than the 1400 set by show(), to make room for the extra sections and the opened
        // tile.
        m_area->resize(900, 1900);
        // A closed tile would leave its comment and expected points out of the picture.
        QVERIFY(zp::test::click(
            qobject_cast<ExpandableTile *>(findVisible(u"contribution-1"_s, view))->header()));
        // The resize and the opened tile both move widgets, so the picture has to wait until the
        // layout settles.
        QVERIFY(zp::test::waitUntilLaidOut(m_area.get()));
        // An empty result means that no picture was saved, and that fails the test.
        QVERIFY(!zp::test::saveScreenshot(m_area.get(), u"discussion-result"_s).isEmpty());
    }
};

// Creates the application object before any test function runs, so qApp is valid when
// initTestCase() applies the theme.
QTEST_MAIN(TestDiscussionResultView)
#include "test_discussion_result_view.moc"
