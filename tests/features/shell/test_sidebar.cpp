/*
 * Drives the sidebar in a real window and checks what a person would notice: the selected row, the
 * focus, the hover, the folded layout and the painted colours. The tests of the whole sidebar each
 * build their own Rig, which ties a window, a container and the sidebar together. A key press
 * lands in the container as a new section, and the test then hands the sidebar a model for it, by
 * follow() or setModel(). Rows are looked up by object name before and after, so a row that was
 * rebuilt instead of updated is caught. Colours that fade are awaited with the QTRY macros.
 */
#include "surface.h"

#include "features/shell/app_sidebar.h"
#include "features/shell/nav_item.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "ui_kit.h"

#include <QPointer>
#include <QTest>

using namespace zp;

namespace {

// Level and subscription are the same for each post, so two posts differ only in the id and the
// name that the header tests compare.
PostPackage post(qint64 id, const QString &name)
{
    PostPackage p;
    p.id = id;
    p.name = name;
    p.level = QStringLiteral("Level 5");
    p.subscribed = true;
    return p;
}

// Each call builds a full model, so two models differ only in the section and tab asked for. Post
// 7 is active, which gives the header "Computer Operator" and, once folded, the letter "C"; post 8
// is there to be switched to.
SidebarModel modelAt(Section section, ComputerTab tab = ComputerTab::practical)
{
    SidebarModel model;
    model.shell.section = section;
    model.shell.computerTab = tab;
    Dashboard dashboard;
    dashboard.posts = {post(7, QStringLiteral("Computer Operator")),
                       post(8, QStringLiteral("Nayab Subba"))};
    dashboard.activePostId = 7;
    model.dashboard = dashboard;
    AuthUser user;
    user.fullName = QStringLiteral("Sita Sharma");
    user.email = QStringLiteral("sita@example.org");
    model.user = user;
    return model;
}

// The sidebar in a window of its own, wired to a container as the shell wires it.
struct Rig {
    Rig()
    {
        // The sidebar is given nothing but its parent window, so the container has to be attached
        // to that window for the rows' key presses to reach it.
        container.attach(&window);
        window.resize(kSidebarUnfolded, 700);
        sidebar = new AppSidebar(&window);
        // Set before the window is shown, so the first selection never changes on screen.
        // onlyChangesOnScreenFade() relies on this.
        sidebar->setModel(modelAt(Section::dashboard));
        sidebar->setFolded(false);
        sidebar->resize(kSidebarUnfolded, 700);
    }
    // Key and focus checks need an active window, as a widget has the keyboard focus only there. A
    // test must check the result before it goes on.
    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    // The rows carry their key as object name. A key that no row has gives nullptr.
    NavItem *item(const QString &key) const { return sidebar->findChild<NavItem *>(key); }
    // What the shell does when the section changes.
    void follow() { sidebar->setModel(modelAt(container.read(shellProvider).section)); }

    // Members go in reverse order: the window is destroyed first and takes its child sidebar with
    // it, then the container. Declared the other way round, the sidebar would outlive the
    // container it is wired to.
    zp::Container container;
    QWidget window;
    AppSidebar *sidebar = nullptr;
};

} // namespace

class TestSidebar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Once for the run and before any widget is made, since the tests compare painted pixels with
    // the palette.
    void initTestCase() { applyTheme(*qApp); }
    // Qt forgets these patterns when a test function ends, so they are set again before each one.
    // The pattern matches any text, so a single warning fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void keysActivateAndFocusSurvives_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        // Qt reports the keypad's Enter as another key code than Return, with the keypad modifier
        // set, so a row that handled only Return would fail here.
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    }
    void keysActivateAndFocusSurvives()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Rig rig;
        QVERIFY(rig.showActive());
        // A QPointer turns null when its widget is deleted, so a rebuilt row shows up as a failed
        // comparison and not as a read of freed memory.
        QPointer<NavItem> discussion = rig.item(QStringLiteral("nav-discussion"));
        QPointer<NavItem> interview = rig.item(QStringLiteral("nav-interview"));
        QPointer<NavItem> dashboard = rig.item(QStringLiteral("nav-dashboard"));
        discussion->setFocus(Qt::TabFocusReason);
        // The hover is put on another row than the focus, so the checks after the update can tell
        // which of the two was lost.
        Surface::hover(interview);
        QVERIFY(interview->isHovered());

        QTest::keyClick(discussion, Qt::Key(key), modifiers);
        QCOMPARE(rig.container.read(shellProvider).section, Section::discussion);
        rig.follow();

        // The same rows, updated: the focus and the hover stay where they were.
        QCOMPARE(rig.item(QStringLiteral("nav-discussion")), discussion.data());
        QCOMPARE(rig.item(QStringLiteral("nav-interview")), interview.data());
        QVERIFY(discussion->hasFocus());
        QVERIFY(discussion->isSelected());
        QVERIFY(!dashboard->isSelected());
        QVERIFY(interview->isHovered());
        // Asks the row for its fill instead of grabbing a pixel, so there is no fade to wait for,
        // as there is in screenshots().
        QCOMPARE(interview->targetFill(), Palette::panel);
    }

    // A selection the sidebar is built with is painted as it stands; one made on screen fades in.
    void onlyChangesOnScreenFade()
    {
        Rig rig;
        QVERIFY(rig.showActive());
        // Grabs the row as painted and samples one pixel at mid-height, 4 in from the right edge.
        const auto fill = [](NavItem *item) {
            return item->grab().toImage().pixelColor(item->width() - 4, item->height() / 2);
        };
        NavItem *dashboard = rig.item(QStringLiteral("nav-dashboard"));
        QVERIFY(sameColour(fill(dashboard), Palette::raised));

        rig.sidebar->setModel(modelAt(Section::discussion));
        NavItem *discussion = rig.item(QStringLiteral("nav-discussion"));
        // Read straight after the model changed, before the event loop has run: a fill that jumped
        // to its end colour would fail here. The next line then waits for the fade to finish.
        QVERIFY(!sameColour(fill(discussion), Palette::raised));
        QTRY_VERIFY(sameColour(fill(discussion), Palette::raised));
    }

    void subItemsComeAndGoInPlace()
    {
        Rig rig;
        QVERIFY(rig.showActive());
        QPointer<NavItem> computer = rig.item(QStringLiteral("nav-computer"));
        QPointer<NavItem> nepali = rig.item(QStringLiteral("nav-nepali"));
        // The sub-item is found while it is hidden, so it exists from the start and is only shown
        // and hidden.
        QVERIFY(nepali->isHidden());
        computer->setFocus(Qt::TabFocusReason);
        QTest::keyClick(computer, Qt::Key_Return);
        // The model is set by hand because follow() would pass the default practical tab, and this
        // test needs the Nepali one.
        rig.sidebar->setModel(modelAt(Section::computer, ComputerTab::nepali));
        QVERIFY(nepali->isVisibleTo(rig.sidebar));
        QVERIFY(nepali->isSelected());
        QVERIFY(computer->hasFocus());
        // Folding keeps the rows and hides the sub-items.
        rig.sidebar->setFolded(true);
        // The width is polled until it arrives, so the checks below see the sidebar at its folded
        // size.
        QTRY_COMPARE(rig.sidebar->width(), kSidebarFolded);
        QVERIFY(rig.sidebar->isCompact());
        QCOMPARE(rig.item(QStringLiteral("nav-computer")), computer.data());
        QVERIFY(computer->isCompact());
        QCOMPARE(computer->toolTip().isEmpty(), false);
        QVERIFY(nepali->isHidden());
        QVERIFY(computer->hasFocus());
        // The post header shrinks to its first letter, in the middle of its square.
        QWidget *letter = zp::test::findVisible(QStringLiteral("post-name"), rig.sidebar);
        QCOMPARE(zp::test::textOf(letter), QStringLiteral("C"));
        QCOMPARE(letter->parentWidget()->size(), QSize(44, 44));
        // QRect::center() rounds down. In the 44 wide square a 10 wide letter sits at x 17 to 26,
        // its centre is 43 / 2 = 21, and 44 / 2 - 1 is 21 as well.
        QTRY_COMPARE(letter->geometry().center().x(), letter->parentWidget()->width() / 2 - 1);
    }

    void accountAndHeaderFollowTheModel()
    {
        Rig rig;
        QVERIFY(rig.showActive());
        QWidget *tile = rig.sidebar->findChild<QWidget *>(QStringLiteral("account-tile"));
        QVERIFY(tile->isVisibleTo(rig.sidebar));
        SidebarModel model = modelAt(Section::dashboard);
        model.user->fullName = QStringLiteral("राम थापा");
        model.dashboard->activePostId = 8;
        rig.sidebar->setModel(model);
        // The same pointer as before means the tile was updated in place.
        QCOMPARE(rig.sidebar->findChild<QWidget *>(QStringLiteral("account-tile")), tile);
        auto *name = rig.sidebar->findChild<PlainLabel *>(QStringLiteral("account-name"));
        QCOMPARE(name->text(), QStringLiteral("राम थापा"));
        // A Nepali name gets the taller Devanagari line.
        QCOMPARE(name->lineHeight(),
                 scriptStyle(TextStyles::label().withSize(13), name->text()).effectiveLineHeight());
        QCOMPARE(zp::test::textOf(QStringLiteral("post-name"), rig.sidebar),
                 QStringLiteral("Nayab Subba"));
        // Without a user the tile hides but is not deleted, so the pointer taken at the start can
        // still be asked.
        model.user.reset();
        rig.sidebar->setModel(model);
        QVERIFY(tile->isHidden());
    }

    // For a person to look at: unfolded with a selected, a focused and a hovered row; folded.
    void screenshots()
    {
        Rig rig;
        QVERIFY(rig.showActive());
        rig.sidebar->setModel(modelAt(Section::computer, ComputerTab::english));
        rig.item(QStringLiteral("nav-interview"))->setFocus(Qt::TabFocusReason);
        NavItem *hovered = rig.item(QStringLiteral("nav-discussion"));
        Surface::hover(hovered);
        // Waits until the hover colour is fully painted, or the picture would show a row in the
        // middle of its fade.
        QTRY_VERIFY(sameColour(
            hovered->grab().toImage().pixelColor(hovered->width() - 4, hovered->height() / 2),
            Palette::panel));
        QVERIFY(
            !zp::test::saveScreenshot(&rig.window, QStringLiteral("sidebar_unfolded")).isEmpty());
        rig.sidebar->setFolded(true);
        QTRY_COMPARE(rig.sidebar->width(), kSidebarFolded);
        QVERIFY(!zp::test::saveScreenshot(&rig.window, QStringLiteral("sidebar_folded")).isEmpty());
    }

    // Tabbing through the sidebar, unfolded and folded, the post switcher and the account tile
    // among the stops, every stop shows that it holds the focus.
    void everyStopShowsItsFocus_data()
    {
        QTest::addColumn<bool>("folded");
        QTest::newRow("unfolded") << false;
        QTest::newRow("folded") << true;
    }
    void everyStopShowsItsFocus()
    {
        QFETCH(bool, folded);
        Rig rig;
        rig.sidebar->setFolded(folded);
        QVERIFY(rig.showActive());
        QVERIFY(zp::test::waitUntilLaidOut(&rig.window));
        // Both stops must be on screen first. If one were hidden, the tab round would skip it and
        // the last check would pass without having looked at it.
        QVERIFY(zp::test::findVisible(QStringLiteral("account-tile"), rig.sidebar));
        QVERIFY(zp::test::findVisible(QStringLiteral("post-switcher"), rig.sidebar));
        QCOMPARE(zp::test::stopsWithoutFocusLook(rig.sidebar), QStringList());
    }

    void focusRingIsNotTheSelectedFill_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("focused");
        // "edge" is the pixel in column 0 and "inside" the one in column 4. A row that is only
        // selected has one colour in both; a focused one has the ring at the edge and its own fill
        // inside.
        QTest::addColumn<QColor>("edge");
        QTest::addColumn<QColor>("inside");
        QTest::newRow("selected") << true << false << Palette::raised << Palette::raised;
        QTest::newRow("focused") << false << true << NavItem::focusRingColour() << Palette::ink;
        QTest::newRow("selected and focused")
            << true << true << NavItem::focusRingColour() << Palette::raised;
    }
    void focusRingIsNotTheSelectedFill()
    {
        QFETCH(bool, selected);
        QFETCH(bool, focused);
        QFETCH(QColor, edge);
        QFETCH(QColor, inside);
        // Checked before anything is painted: were the two colours close, "selected and focused"
        // could not be told from "selected".
        QVERIFY(!sameColour(NavItem::focusRingColour(), Palette::raised, 40));
        auto *item = new NavItem(QStringLiteral("groups_outlined"), QStringLiteral("Discussion"),
                                 selected, false, false);
        item->resize(180, 40);
        Surface surface(item, {220, 80});
        QVERIFY(surface.showActive());
        if (focused)
            item->setFocus(Qt::TabFocusReason);
        // Also catches a row that got the focus merely because its window became active, which
        // would paint a ring in the "selected" case.
        QCOMPARE(item->hasFocus(), focused);
        const QImage image = surface.shot();
        // Half the height keeps both samples on the straight left side, away from the corners.
        const int middle = image.height() / 2;
        QCOMPARE_COLOUR(image.pixelColor(0, middle), edge);
        QCOMPARE_COLOUR(image.pixelColor(4, middle), inside);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestSidebar)
#include "test_sidebar.moc"
