/*
 * Exercises the composite widgets by clicking, resizing and hovering them, then reads back their
 * state, child widgets and geometry. A slot with a matching _data slot runs once per row, and
 * QFETCH ties the two together by column name and type. Two tests share one concern: a widget that
 * asks for its own replacement from inside its press handler must stay alive until control is back
 * in the event loop. Tabs, tiles, arrows and badges are looked up by object name, so those names
 * are part of what is tested. Results that depend on queued deletion or animation are awaited with
 * the QTRY macros, which keep the event loop running.
 */
#include "surface.h"

#include "kit/widgets/app_card.h"
#include "kit/widgets/attempt_tabs.h"
#include "kit/widgets/equal_height_grid.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/service_tiles.h"
#include "kit/widgets/styled_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

using namespace zp;

namespace {

// A list row that runs its action on a press and then lets QWidget see the press, as a widget
// that handles a press and passes it on does: the row is still in use after the action.
class PressRow final : public QWidget {
public:
    explicit PressRow(std::function<void()> onPress) : m_onPress(std::move(onPress))
    {
        resize(200, 40);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The action may take this row out of its parent and queue its deletion. The running
        // m_onPress and the base call after it both still use the row, so an outright delete
        // inside the action would be a use after free.
        m_onPress();
        QWidget::mousePressEvent(event);
    }

private:
    std::function<void()> m_onPress;
};

} // namespace

// Has no fields, so a test can run alone or in any order; the theme set on the application is the
// one thing they share.
class TestComposites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, when QTEST_MAIN has already made the application, so the
    // widgets are all built under the theme.
    void initTestCase() { applyTheme(*qApp); }
    // The pattern matches any warning text. It lasts for one test run only, which is why it is set
    // in init, called again before each data row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Attempted opens first only when nothing is left to attempt and something has been attempted.
    // With 0 and 0 neither tab has content, so Not attempted stays; a count of -1 is treated as
    // nothing left.
    void firstTabIsChosenOnce_data()
    {
        QTest::addColumn<int>("notAttempted");
        QTest::addColumn<int>("attempted");
        QTest::addColumn<int>("view");
        QTest::newRow("0 and 3 opens on attempted") << 0 << 3 << int(AttemptView::attempted);
        QTest::newRow("2 and 3 opens on not attempted") << 2 << 3 << int(AttemptView::notAttempted);
        QTest::newRow("0 and 0 stays on not attempted") << 0 << 0 << int(AttemptView::notAttempted);
        QTest::newRow("negative and 1 opens on attempted")
            << -1 << 1 << int(AttemptView::attempted);
    }
    void firstTabIsChosenOnce()
    {
        QFETCH(int, notAttempted);
        QFETCH(int, attempted);
        QFETCH(int, view);
        AttemptTabs tabs(notAttempted, attempted,
                         [](AttemptTabs &, AttemptView) { return new QWidget; });
        QCOMPARE(int(tabs.view()), view);
        // The button is checked apart from view(): the view could be right while the wrong tab is
        // marked as chosen.
        auto *shown = tabs.findChild<QAbstractButton *>(
            view == int(AttemptView::attempted) ? QStringLiteral("attempt-tab-attempted")
                                                : QStringLiteral("attempt-tab-not-attempted"));
        QVERIFY(shown);
        QVERIFY(shown->isChecked());
    }

    // A row of the shown list that changes the counts rebuilds the body under its own press;
    // the old body goes only after the press is over (ASan reports the use-after-free otherwise).
    void rowThatRebuildsTheBodyOutlivesItsPress()
    {
        int builds = 0;
        // The builder is handed the tabs as owner because its first call comes from inside the
        // constructor. That call takes builds to 1 and the press takes it to 2. The new counts
        // leave 4 tests on the shown tab, so the builder is asked again instead of the empty
        // message being shown.
        AttemptTabs tabs(2, 3, [&builds](AttemptTabs &owner, AttemptView) -> QWidget * {
            ++builds;
            return new PressRow([&owner] { owner.setCounts(4, 1); });
        });
        tabs.resize(800, 300);
        tabs.show();
        // A QPointer turns null when its widget is destroyed, so the checks below can tell a
        // hidden body from a deleted one without reading freed memory.
        QPointer<QWidget> first = tabs.body();
        QVERIFY(first);
        // The press is delivered before this call returns, so the rebuild is complete here while
        // the queued deletion has not yet run.
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(builds, 2);
        QVERIFY(tabs.body() != first.data());
        // Hidden and out of the layout at once, deleted by the event loop.
        QVERIFY(first);
        QVERIFY(first->isHidden());
        QCOMPARE(tabs.layout()->indexOf(first), -1);
        QTRY_VERIFY(!first);
        QTRY_VERIFY(tabs.body()->isVisible());
    }

    // A card's child that asks for its own replacement under its press: the same rule.
    void cardReplacesTheChildThatAsked_data()
    {
        QTest::addColumn<bool>("hover");
        QTest::newRow("app card") << false;
        QTest::newRow("hover card") << true;
    }
    void cardReplacesTheChildThatAsked()
    {
        QFETCH(bool, hover);
        std::unique_ptr<QWidget> card;
        // The checks below reach either card through these two functions, so one test body serves
        // both types without relying on a common interface.
        std::function<void(QWidget *)> setChild;
        std::function<QWidget *()> child;
        if (hover) {
            auto *c = new HoverCard;
            setChild = [c](QWidget *w) { c->setChild(w); };
            child = [c] { return c->child(); };
            card.reset(c);
        } else {
            auto *c = new AppCard;
            setChild = [c](QWidget *w) { c->setChild(w); };
            child = [c] { return c->child(); };
            card.reset(c);
        }
        auto *next = new QLabel(QStringLiteral("next"));
        // The lambda holds next and setChild by reference, which works because both are locals
        // that outlive the click. Until the press hands it to the card, next has no parent.
        QPointer<QWidget> first = new PressRow([&] { setChild(next); });
        setChild(first);
        card->resize(300, 120);
        card->show();
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(child(), next);
        QVERIFY(card->isAncestorOf(next));
        // Still alive although the card already reports next as its child: replacing a child hides
        // it first and deletes it later.
        QVERIFY(first);
        QVERIFY(first->isHidden());
        QTRY_VERIFY(!first);
        QTRY_VERIFY(next->isVisible());
    }

    // New tabs with 0 and 5 would open on Attempted. These already exist, so setCounts must leave
    // the user on the tab they were reading, even though it has just become empty.
    void countsChangingKeepTheTab()
    {
        QList<AttemptView> built;
        AttemptTabs tabs(2, 3, [&built](AttemptTabs &, AttemptView v) {
            built << v;
            return new QLabel(QStringLiteral("list"));
        });
        QCOMPARE(built, QList<AttemptView>{AttemptView::notAttempted});
        tabs.setCounts(0, 5);
        QCOMPARE(tabs.view(), AttemptView::notAttempted);
        // With a count of 0 the body is the tabs' own empty message, not the label the builder
        // returns.
        QCOMPARE(tabs.body()->objectName(), QStringLiteral("attempt-tab-empty"));
        auto *text = tabs.body()->findChild<PlainLabel *>();
        QCOMPARE(text->text(),
                 QStringLiteral("You have attempted every test here. Open the "
                                "Attempted tab to retake one or to see your results."));
        QTest::mouseClick(
            tabs.findChild<QAbstractButton *>(QStringLiteral("attempt-tab-attempted")),
            Qt::LeftButton);
        QCOMPARE(tabs.view(), AttemptView::attempted);
        QCOMPARE(built.last(), AttemptView::attempted);
        // A tap on the tab already shown builds again.
        const qsizetype before = built.size();
        QTest::mouseClick(
            tabs.findChild<QAbstractButton *>(QStringLiteral("attempt-tab-attempted")),
            Qt::LeftButton);
        QCOMPARE(built.size(), before + 1);
        // A checkable button on its own would switch off at a second click; the button of the
        // shown tab has to stay checked.
        QVERIFY(tabs.findChild<QAbstractButton *>(QStringLiteral("attempt-tab-attempted"))
                    ->isChecked());
    }

    void emptyAttemptedTabText()
    {
        // The builder is an empty std::function, which throws when called. Since 4 tests are
        // waiting on the opening tab, the constructor too must cope without a builder before
        // showView moves to the empty tab.
        AttemptTabs tabs(4, 0, {});
        tabs.showView(AttemptView::attempted);
        QCOMPARE(tabs.body()->objectName(), QStringLiteral("attempt-tab-empty"));
        QCOMPARE(tabs.body()->findChild<PlainLabel *>()->text(),
                 QStringLiteral("You have not attempted any test here yet. Start one from the Not "
                                "attempted tab."));
    }

    void summaryOnlyFromSevenHundredTwenty_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::newRow("719") << 719 << false;
        QTest::newRow("720") << 720 << true;
        QTest::newRow("1000") << 1000 << true;
    }
    void summaryOnlyFromSevenHundredTwenty()
    {
        QFETCH(int, width);
        QFETCH(bool, shown);
        auto *tabs = new AttemptTabs(1, 2, [](AttemptTabs &, AttemptView) { return new QWidget; });
        tabs->resize(width, 200);
        // The surface is 20 px larger than the tabs each way, so the tabs' own width has to
        // decide: at 719 the surface is 739 wide and the summary is still expected to be hidden.
        Surface surface(tabs, {width + 20, 220});
        QVERIFY(surface.showActive());
        // The flag and the real visibility of the child are compared separately, so they cannot
        // drift apart unnoticed.
        QCOMPARE(tabs->isSummaryShown(), shown);
        QCOMPARE(tabs->findChild<QWidget *>(QStringLiteral("attempt-summary"))->isVisible(), shown);
    }

    // Only 1 takes the singular; 0 reads as a plural. The wording comes from a static function, so
    // no widget is needed.
    void summaryWording_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QStringLiteral("0 tests available");
        QTest::newRow("one") << 1 << QStringLiteral("1 test available");
        QTest::newRow("many") << 12 << QStringLiteral("12 tests available");
    }
    void summaryWording()
    {
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(AttemptTabs::summaryTotalText(total), text);
    }

    void serviceTilesKeysAndArrows_data()
    {
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("badge");
        QTest::newRow("no action") << false << false;
        QTest::newRow("action") << true << false;
        QTest::newRow("action and badge") << true << true;
    }
    // Leaving onOpen empty is what makes the tiles untappable, and leaving badgeFor empty means no
    // badges. The same tile, Interview, is then checked for its arrow, badge, lift and click.
    void serviceTilesKeysAndArrows()
    {
        QFETCH(bool, tappable);
        QFETCH(bool, badge);
        QList<ServiceKind> opened;
        int badgeCalls = 0;
        ServiceTiles::OnOpen onOpen;
        if (tappable)
            onOpen = [&opened](ServiceKind k) { opened << k; };
        // The lambda below spells out its return type because it returns both a QString and
        // nullopt, from which no single type can be deduced.
        ServiceTiles::BadgeFor badgeFor;
        if (badge)
            badgeFor = [&badgeCalls](ServiceKind k) -> std::optional<QString> {
                ++badgeCalls;
                if (k == ServiceKind::Interview)
                    return QStringLiteral("3 left");
                return std::nullopt;
            };
        ServiceTiles tiles(QList<ServiceKind>(kServiceKinds.begin(), kServiceKinds.end()), onOpen,
                           badgeFor);
        QCOMPARE(tiles.grid()->objectName(), QStringLiteral("service-tiles"));
        QCOMPARE(tiles.grid()->count(), 4);
        QCOMPARE(tiles.grid()->widgetAt(0)->objectName(), QStringLiteral("service-typing"));
        // badgeFor is asked once per tile while the four tiles are built and once more per tile by
        // updateBadges, giving 4 and then 8. Keeping the first answers would leave the second
        // count at 4.
        QCOMPARE(badgeCalls, badge ? 4 : 0);
        tiles.updateBadges();
        QCOMPARE(badgeCalls, badge ? 8 : 0);
        auto *interview = tiles.findChild<HoverCard *>(QStringLiteral("service-interview"));
        QVERIFY(interview);
        QCOMPARE(interview->isTappable(), tappable);
        const QColor kindColour = serviceColor(ServiceKind::Interview);
        // The arrow has three states: the border colour when a tap does nothing, the kind's own
        // colour when a badge is present, and muted for a tappable tile without a badge.
        const QColor expected = !tappable ? Palette::border : badge ? kindColour : Palette::muted;
        QCOMPARE(
            interview->findChild<IconGlyph *>(QStringLiteral("service-interview-arrow"))->colour(),
            expected);
        QCOMPARE(tiles.findChild<PlainLabel *>(QStringLiteral("service-interview-badge")) !=
                     nullptr,
                 badge);
        // Others have no badge even when badgeFor is given.
        QVERIFY(!tiles.findChild<PlainLabel *>(QStringLiteral("service-typing-badge")));
        Surface::hover(interview);
        if (tappable) {
            // The lift takes time to reach 1.0, so the test waits for it before clicking; an
            // untappable tile must not react to the hover at all.
            QTRY_COMPARE(interview->lift(), 1.0);
            QTest::mouseClick(interview, Qt::LeftButton, {}, QPoint(30, 30));
            QCOMPARE(opened, QList<ServiceKind>{ServiceKind::Interview});
        } else {
            QVERIFY(!interview->isLifted());
        }
    }

    // The visible cards reach the column's edges: four fit in one row from 968 px on.
    void serviceTilesFillTheirColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("968: four in a row") << 968 << 4;
        // A width just past the threshold: the 4 extra px have to go into the row, so the last
        // card still ends at the column's edge.
        QTest::newRow("972: four in a row") << 972 << 4;
        QTest::newRow("967: three") << 967 << 3;
    }
    void serviceTilesFillTheirColumn()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        ServiceTiles tiles(QList<ServiceKind>(kServiceKinds.begin(), kServiceKinds.end()),
                           [](ServiceKind) {}, {});
        tiles.resize(width, tiles.heightForWidth(width));
        tiles.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tiles));
        QTRY_COMPARE(tiles.grid()->width(), width);
        QCOMPARE(tiles.grid()->columns(), columns);
        // Measures the card as drawn, cardRect, and maps it into the tiles' coordinates. The
        // widget's own geometry would not show a gap between the drawn card and the column's edge.
        const auto edgesOf = [&tiles](const char *name) {
            auto *card = tiles.findChild<HoverCard *>(QLatin1String(name));
            return QRect(card->mapTo(&tiles, card->cardRect().topLeft()), card->cardRect().size());
        };
        QCOMPARE(edgesOf("service-typing").left(), 0);
        // The card that ends the first row depends on the columns: Interview with four, but with
        // three it wraps and Discussion is last. QRect counts its last pixel as inside, so at a
        // width of 968 the right edge is 967.
        const QRect last = edgesOf(columns == 4 ? "service-interview" : "service-discussion");
        QCOMPARE(last.right(), width - 1);
    }

    void serviceTileBadgesUpdateInPlace()
    {
        // Captured by reference, so each step only changes this value and calls updateBadges. It
        // starts empty, so the tile is built without badge text and the first step has to bring
        // the badge in.
        std::optional<QString> left;
        ServiceTiles tiles(
            {ServiceKind::Interview}, [](ServiceKind) {}, [&left](ServiceKind) { return left; });
        auto *tile = tiles.findChild<HoverCard *>(QStringLiteral("service-interview"));
        // Both pointers are taken once, and arrow is read after each update, so updateBadges must
        // change the tile in place; rebuilding it would leave them dangling.
        auto *arrow = tiles.findChild<IconGlyph *>(QStringLiteral("service-interview-arrow"));
        const QColor kindColour = serviceColor(ServiceKind::Interview);
        struct Step {
            std::optional<QString> badge;
            QColor arrow;
        };
        const Step steps[] = {{QStringLiteral("3 left"), kindColour},
                              {QStringLiteral("२ बाँकी"), kindColour},
                              {std::nullopt, Palette::muted}};
        for (const Step &step : steps) {
            left = step.badge;
            tiles.updateBadges();
            QCOMPARE(tiles.findChild<HoverCard *>(QStringLiteral("service-interview")), tile);
            QCOMPARE(arrow->colour(), step.arrow);
            auto *badge = tiles.findChild<PlainLabel *>(QStringLiteral("service-interview-badge"));
            // The label must exist in the last step too: a badge that has been shown is hidden
            // when its text goes away, not removed.
            QVERIFY(badge);
            // The tiles are never shown, so isVisible would be false in each step. isVisibleTo
            // asks whether the badge would appear if they were.
            QCOMPARE(badge->isVisibleTo(&tiles), step.badge.has_value());
            if (!step.badge)
                continue;
            QCOMPARE(badge->text(), *step.badge);
            // A badge that turns Nepali gets the Devanagari line height.
            QCOMPARE(badge->lineHeight(),
                     scriptStyle(TextStyles::label(), *step.badge).effectiveLineHeight());
        }
    }

    void styledTextFollowsTheScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lineHeight");
        QTest::newRow("latin") << QStringLiteral("Computer operator") << 1.4;
        QTest::newRow("devanagari") << QStringLiteral("कम्प्युटर अपरेटर") << 1.6;
    }
    // Only the line height depends on the script of the text; the 18 px size and the colour come
    // from the title style and are the same for both rows.
    void styledTextFollowsTheScript()
    {
        QFETCH(QString, text);
        QFETCH(double, lineHeight);
        std::unique_ptr<PlainLabel> label(styledText(text, TextStyles::title()));
        QVERIFY(qFuzzyCompare(label->lineHeight(), lineHeight));
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(label->color(), Palette::bright);
    }

    // A label made for texts that come later keeps its style, so a Devanagari name set on it
    // gets the taller lines; styledText's look is the one of the text it was made with.
    void changingTextFollowsEachNewText_data()
    {
        QTest::addColumn<bool>("changing");
        QTest::addColumn<QString>("later");
        QTest::addColumn<double>("lineHeight");
        QTest::newRow("changing, then devanagari") << true << QStringLiteral("कम्प्युटर") << 1.6;
        QTest::newRow("changing, back to latin") << true << QStringLiteral("Computer") << 1.4;
        QTest::newRow("styled, then devanagari") << false << QStringLiteral("कम्प्युटर") << 1.4;
    }
    void changingTextFollowsEachNewText()
    {
        QFETCH(bool, changing);
        QFETCH(QString, later);
        QFETCH(double, lineHeight);
        const QString first = QStringLiteral("अपरेटर");
        std::unique_ptr<PlainLabel> label(
            changing ? changingText({}, TextStyles::title(), nullptr, QStringLiteral("key"))
                     : styledText({}, TextStyles::title(), nullptr, QStringLiteral("key")));
        QCOMPARE(label->objectName(), QStringLiteral("key"));
        // Passing through Devanagari first makes the Latin row prove a real change back, from 1.6
        // to 1.4. The styled label skips this: made with empty text, it keeps 1.4 whatever is set
        // later.
        if (changing) {
            label->setText(first);
            QVERIFY(qFuzzyCompare(label->lineHeight(), 1.6));
        }
        label->setText(later);
        QVERIFY(qFuzzyCompare(label->lineHeight(), lineHeight));
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(label->color(), Palette::bright);
    }

    // A ticking clock keeps its width with tabular figures; the font's own figures differ, so
    // without them it would shift.
    void tabularFiguresKeepTheWidth_data()
    {
        QTest::addColumn<bool>("tabular");
        QTest::newRow("tabular") << true;
        QTest::newRow("the font's own, for contrast") << false;
    }
    void tabularFiguresKeepTheWidth()
    {
        QFETCH(bool, tabular);
        const auto widthOf = [tabular](const QString &text) {
            std::unique_ptr<PlainLabel> label(styledText(text, TextStyles::label()));
            // Without wrapping, the size hint is the width of the whole text on one line, which is
            // what the two texts are compared by.
            label->setWordWrap(false);
            label->setTabularFigures(tabular);
            return label->sizeHint().width();
        };
        // Both texts have the same length and punctuation. The first has 1 for every digit and the
        // second has none, so a difference in width can come only from the figures.
        const int ones = widthOf(QStringLiteral("11:11 / ~11 min"));
        const int eights = widthOf(QStringLiteral("08:48 / ~38 min"));
        // The contrast row expects the widths to differ. If the font's own figures were already
        // equally wide, the tabular row would pass without proving anything.
        QCOMPARE(ones == eights, tabular);
        if (tabular) {
            // Its own width holds it whole.
            std::unique_ptr<PlainLabel> label(
                styledText(QStringLiteral("11:11 / ~11 min"), TextStyles::label()));
            label->setWordWrap(false);
            label->setTabularFigures(true);
            label->resize(label->sizeHint());
            // A width hint even slightly too small would wrap or shorten the text, so the one
            // visible line must equal the full string.
            QCOMPARE(label->visibleLines(label->width()),
                     QStringList{QStringLiteral("11:11 / ~11 min")});
        }
    }
};

// Supplies main with the QApplication that widgets and qApp need. The moc include has to follow
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestComposites)
#include "test_composites.moc"
