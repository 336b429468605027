/*
 * Tests the look and the input handling of the push button, the icon button, the cards and the
 * back pill. The usual path is to build the control, host it in a Surface, activate the window,
 * put the control in a state and then read pixels or count actions. Expected colours are opaque
 * values as seen on the ink page, so translucent ones are blended first. The input table runs one
 * set of rules over different kinds of control and also watches which presses reach the window
 * behind them.
 */
#include "surface.h"

#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/back_pill.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/painting.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace zp;

// Lets the enum be a column type in the test tables. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(AppButtonVariant)

namespace {

// Picks the control that makeTappable() builds, so that one table can cover the different classes.
enum class Tappable { hoverCard, appCard, backPill, iconButton, appButton };

// A tap control with its action, or none.
TapButton *makeTappable(Tappable kind, std::function<void()> onTap)
{
    // Stays null only on the paths that return early. The other kinds share the setOnTap() call
    // after the switch.
    TapButton *control = nullptr;
    switch (kind) {
    case Tappable::hoverCard:
        control = new HoverCard;
        // An empty card has no content to give it a useful size. The explicit size also survives
        // in Surface, which leaves a resized control as it is.
        control->resize(200, 100);
        break;
    case Tappable::appCard:
        control = new AppCard;
        control->resize(200, 100);
        break;
    case Tappable::backPill:
        // The pill takes its action in the constructor, so it returns here. Falling through would
        // set the already moved action a second time.
        return new BackPill(QStringLiteral("Back"), std::move(onTap));
    case Tappable::iconButton:
        control = new IconButton(QStringLiteral("close"));
        break;
    case Tappable::appButton: {
        // Kept as AppButton because its action is set with setOnPressed(), which also decides
        // whether the button is enabled.
        auto *button = new AppButton(QStringLiteral("Start"));
        button->setOnPressed(std::move(onTap));
        return button;
    }
    }
    control->setOnTap(std::move(onTap));
    return control;
}

// Counts the presses that reach a widget after its child let them through.
class PassedOn final : public QObject {
public:
    // The watched widget must outlive this object's use of it. In the test the Surface is declared
    // first, so the filter goes away before the window does.
    explicit PassedOn(QWidget *watched) : m_watched(watched) { watched->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The Shift that QTest presses before a shifted key does not count.
        const bool key = event->type() == QEvent::KeyPress &&
                         static_cast<QKeyEvent *>(event)->key() != Qt::Key_Shift;
        // Qt offers a key or mouse press that a child ignores to its parent, and that is where
        // this filter sees it. Releases are not counted, so one click or key counts once.
        if (watched == m_watched && (key || event->type() == QEvent::MouseButtonPress))
            ++presses;
        // The filter only looks on: the event goes its normal way.
        return false;
    }

private:
    QWidget *m_watched;
};

// Goes through the test tables as an int and is cast back in the test, so it needs no metatype
// declaration.
enum class State { rest, hovered, pressed, hoveredPressed, focused, disabled, busy };

// Call this after Surface::showActive(), which moves the focus to the sink and would undo the
// focused state.
void putInState(AppButton *b, State state)
{
    switch (state) {
    case State::hovered:
        Surface::hover(b);
        break;
    case State::pressed:
        // Shows the button as held down without a click, so the action does not run.
        b->setDown(true);
        break;
    case State::hoveredPressed:
        // Both at once, to find out which of the two decides the colour.
        Surface::hover(b);
        b->setDown(true);
        break;
    case State::focused:
        // Gives the focus as the Tab key would, which is the way a keyboard user reaches the
        // button.
        b->setFocus(Qt::TabFocusReason);
        break;
    case State::disabled:
        // An empty action is what disables the button. setEnabled() is not called.
        b->setOnPressed({});
        break;
    case State::busy:
        b->setBusy(true);
        break;
    case State::rest:
        break;
    }
}

} // namespace

// The enum lives in the unnamed namespace above, so the declaration has to wait until that
// namespace is closed.
Q_DECLARE_METATYPE(Tappable)

class TestButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void appButtonColours_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<bool>("danger");
        // Holds a State as an int.
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("fill"); // as seen on the ink page
        QTest::addColumn<QColor>("edge"); // the leftmost column: outline or fill
        QTest::addColumn<QColor>("foreground");
        const auto solid = AppButtonVariant::solid;
        const auto outline = AppButtonVariant::outline;
        const auto ghost = AppButtonVariant::ghost;
        const QColor ink = Palette::ink;
        // The focus overlay is translucent, so what the screen shows is the base colour with the
        // overlay on top. The base comes first in the call.
        const QColor focusedBlue = painting::blend(Palette::blue, Palette::focusOverlay);
        const QColor focusedInk = painting::blend(ink, Palette::focusOverlay);
        // A disabled outline keeps its border colour at 0.6 opacity, so some of the ink shows
        // through it.
        const QColor faintBorder = painting::blend(ink, withAlpha(Palette::border, 0.6));
        const QColor white = Palette::white;

        // A solid button has no outline of its own, so the edge column repeats the fill in the
        // solid rows.
        QTest::newRow("solid rest")
            << solid << false << int(State::rest) << Palette::blue << Palette::blue << white;
        QTest::newRow("solid hovered") << solid << false << int(State::hovered)
                                       << Palette::blueHover << Palette::blueHover << white;
        QTest::newRow("solid pressed") << solid << false << int(State::pressed)
                                       << Palette::bluePressed << Palette::bluePressed << white;
        QTest::newRow("solid pressed wins over hovered")
            << solid << false << int(State::hoveredPressed) << Palette::bluePressed
            << Palette::bluePressed << white;
        QTest::newRow("solid focused overlay")
            << solid << false << int(State::focused) << focusedBlue << focusedBlue << white;
        QTest::newRow("solid without action")
            << solid << false << int(State::disabled) << Palette::raised << Palette::raised
            << Palette::muted;
        // Busy looks the same as having no action: raised fill and muted foreground.
        QTest::newRow("solid busy") << solid << false << int(State::busy) << Palette::raised
                                    << Palette::raised << Palette::muted;
        QTest::newRow("danger solid rest")
            << solid << true << int(State::rest) << Palette::red << Palette::red << white;
        QTest::newRow("danger solid hovered") << solid << true << int(State::hovered)
                                              << Palette::redHover << Palette::redHover << white;
        // Danger has one active shade. Hovered and pressed both expect redHover, while the blue
        // button has a separate pressed colour.
        QTest::newRow("danger solid pressed") << solid << true << int(State::pressed)
                                              << Palette::redHover << Palette::redHover << white;
        QTest::newRow("danger solid disabled")
            << solid << true << int(State::disabled) << Palette::raised << Palette::raised
            << Palette::muted;
        QTest::newRow("outline rest")
            << outline << false << int(State::rest) << ink << Palette::border << Palette::bright;
        QTest::newRow("outline hovered") << outline << false << int(State::hovered)
                                         << Palette::raised << Palette::border << Palette::bright;
        QTest::newRow("outline pressed") << outline << false << int(State::pressed)
                                         << Palette::raised << Palette::border << Palette::bright;
        // The overlay lies over the outline too, so the edge is blended as well as the fill.
        QTest::newRow("outline focused overlay")
            << outline << false << int(State::focused) << focusedInk
            << painting::blend(Palette::border, Palette::focusOverlay) << Palette::bright;
        QTest::newRow("outline disabled keeps a faint outline")
            << outline << false << int(State::disabled) << ink << faintBorder << Palette::muted;
        // On an outline button danger changes the foreground only. The fill and the border stay
        // those of the plain one.
        QTest::newRow("danger outline")
            << outline << true << int(State::rest) << ink << Palette::border << Palette::redSoft;
        QTest::newRow("danger outline disabled")
            << outline << true << int(State::disabled) << ink << faintBorder << Palette::muted;
        // A ghost button at rest draws neither fill nor outline, so both samples must read as the
        // page itself.
        QTest::newRow("ghost rest")
            << ghost << false << int(State::rest) << ink << ink << Palette::bright;
        QTest::newRow("ghost hovered") << ghost << false << int(State::hovered) << Palette::raised
                                       << Palette::raised << Palette::bright;
        QTest::newRow("danger ghost")
            << ghost << true << int(State::rest) << ink << ink << Palette::redSoft;
        QTest::newRow("ghost disabled")
            << ghost << false << int(State::disabled) << ink << ink << Palette::muted;
    }
    void appButtonColours()
    {
        QFETCH(AppButtonVariant, variant);
        QFETCH(bool, danger);
        QFETCH(int, state);
        QFETCH(QColor, fill);
        QFETCH(QColor, edge);
        QFETCH(QColor, foreground);
        auto *button = new AppButton(QStringLiteral("Start test"));
        button->setIconName(QStringLiteral("play_arrow"));
        button->setVariant(variant);
        button->setDanger(danger);
        // The action does nothing but has to be there, since a button without one is disabled and
        // would show the muted colours in each row.
        button->setOnPressed([] {});
        Surface surface(button);
        QVERIFY(surface.showActive());
        putInState(button, State(state));
        const QImage image = surface.shot();
        const int mid = image.height() / 2;
        // Four pixels in is past the outline but still inside the side padding of 14, so neither
        // icon nor label can touch the sample.
        QCOMPARE_COLOUR(image.pixelColor(4, mid), fill);
        // Taken at half height, where the rounded corners do not reach the left column.
        QCOMPARE_COLOUR(image.pixelColor(0, mid), edge);
        // Asked from the button and not read from the image, because the smoothed edges of text
        // mix the foreground with the fill.
        QCOMPARE_COLOUR(button->look().foreground, foreground);
    }

    void appButtonSizes_data()
    {
        QTest::addColumn<AppButtonVariant>("variant");
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("danger");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("roundCorner"); // radius 10 leaves pixel (2,2) empty, 6 does not
        // Two variants with three rows each give six rows. The danger rows show that danger leaves
        // height and corners as they are.
        for (auto [name, variant] : {std::pair{"solid", AppButtonVariant::solid},
                                     std::pair{"outline", AppButtonVariant::outline}}) {
            QTest::addRow("%s", name) << variant << false << false << 36 << false;
            QTest::addRow("%s large", name) << variant << true << false << 44 << true;
            QTest::addRow("%s large danger", name) << variant << true << true << 44 << true;
        }
    }
    void appButtonSizes()
    {
        QFETCH(AppButtonVariant, variant);
        QFETCH(bool, large);
        QFETCH(bool, danger);
        QFETCH(int, height);
        QFETCH(bool, roundCorner);
        auto *button = new AppButton(QStringLiteral("Buy plan"));
        button->setVariant(variant);
        button->setLarge(large);
        button->setDanger(danger);
        button->setOnPressed([] {});
        // A reference with the same text and default settings that is never shown. The text width
        // cancels out in the subtraction, which leaves the padding: 2 * (20 - 14) = 12 when large,
        // otherwise 0.
        AppButton plain(QStringLiteral("Buy plan"));
        QCOMPARE(button->sizeHint().height(), height);
        // 20-px side padding when large, 14 otherwise.
        QCOMPARE(button->sizeHint().width() - plain.sizeHint().width(), large ? 12 : 0);
        Surface surface(button);
        QVERIFY(surface.showActive());
        const QImage image = surface.shot();
        // With radius 10 the corner's centre is (10, 10), and the middle of this pixel, (2.5,
        // 2.5), is about 10.6 away, so it lies outside. With radius 6 the centre is (6, 6) and the
        // distance about 4.9, so it is filled.
        const QColor corner = image.pixelColor(2, 2);
        const QColor inside = image.pixelColor(4, height / 2);
        // An outline button at rest is filled with ink like the page, so its corner and inside
        // would match at either radius. The solid one can tell them apart.
        if (variant == AppButtonVariant::solid)
            QCOMPARE(sameColour(corner, inside), !roundCorner);
    }

    void busyShowsOnlyTheSpinner()
    {
        auto *button = new AppButton(QStringLiteral("Submit"));
        button->setIconName(QStringLiteral("send"));
        // With an action set, the raised fill below can come only from the busy state and not from
        // a missing action.
        button->setOnPressed([] {});
        button->setBusy(true);
        // A fixed size gives known numbers: the spinner area below starts at (80 - 9, 18 - 9) =
        // (71, 9) and is 18 wide, one pixel more than the spinner on each side.
        button->resize(160, 36);
        Surface surface(button);
        QVERIFY(surface.showActive());
        const QImage image = surface.shot();
        // Everything but the 16-px spinner square in the middle is plain fill.
        const QRect spinner(image.width() / 2 - 9, image.height() / 2 - 9, 18, 18);
        // The outer two pixels are left out because the rounded corners and their smoothed edge
        // lie there. A trace of the label or icon anywhere else outside the spinner area fails the
        // test.
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x)
                if (!spinner.contains(x, y))
                    QCOMPARE_COLOUR(image.pixelColor(x, y), Palette::raised);
        // The loop above would also pass for a button that draws nothing on its fill, so the
        // spinner itself has to be found too.
        bool spinnerDrawn = false;
        // QRect's bottom() and right() are the last row and column inside it, hence <=. The wide
        // tolerance of 40 makes sure that a clear mark is found and not just a faint shade.
        for (int y = spinner.top(); y <= spinner.bottom(); ++y)
            for (int x = spinner.left(); x <= spinner.right(); ++x)
                spinnerDrawn |= !sameColour(image.pixelColor(x, y), Palette::raised, 40);
        QVERIFY(spinnerDrawn);
    }

    void pressingRunsTheActionOnlyWhenEnabled_data()
    {
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("runs");
        QTest::newRow("action") << true << false << 1;
        QTest::newRow("no action") << false << false << 0;
        // The action is set here, so it is the busy state alone that stops it.
        QTest::newRow("busy") << true << true << 0;
    }
    void pressingRunsTheActionOnlyWhenEnabled()
    {
        QFETCH(bool, withAction);
        QFETCH(bool, busy);
        QFETCH(int, runs);
        // Declared before the surface, so it outlives the button whose action refers to it.
        int count = 0;
        auto *button = new AppButton(QStringLiteral("Retry"));
        if (withAction)
            button->setOnPressed([&count] { ++count; });
        button->setBusy(busy);
        Surface surface(button);
        QVERIFY(surface.showActive());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(count, runs);
        // Being enabled follows from the two inputs: there must be an action and the button must
        // not be busy.
        QCOMPARE(button->isEnabled(), withAction && !busy);
    }

    void clickDoesNotTakeTheFocus()
    {
        auto *button = new AppButton(QStringLiteral("Open"));
        button->setOnPressed([] {});
        Surface surface(button);
        QVERIFY(surface.showActive());
        QTest::mouseClick(button, Qt::LeftButton);
        // showActive() left the focus on the sink, so a click that took it would show here.
        QVERIFY(!button->hasFocus());
        // The button can still be reached with the Tab key, which is how the focused look comes
        // about.
        QCOMPARE(button->focusPolicy(), Qt::TabFocus);
    }

    void labelIsPlainText()
    {
        // On the stack, as no Surface takes ownership of it here.
        AppButton button(QStringLiteral("Q&A <b>now</b>"));
        QCOMPARE(button.label(), QStringLiteral("Q&A <b>now</b>"));
        // The button text escapes '&', so no mnemonic is made of the backend's text.
        QCOMPARE(button.text(), QStringLiteral("Q&&A <b>now</b>"));
    }

    void iconButtonStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("icon");
        QTest::newRow("rest") << int(State::rest) << Palette::ink << Palette::muted;
        QTest::newRow("hovered") << int(State::hovered) << Palette::raised << Palette::bright;
        QTest::newRow("pressed") << int(State::pressed) << Palette::raised << Palette::bright;
        // The disabled icon is half transparent, so the test blends it over the background to get
        // the colour on screen.
        QTest::newRow("disabled") << int(State::disabled) << Palette::ink
                                  << withAlpha(Palette::muted, 0.5);
    }
    void iconButtonStates()
    {
        QFETCH(int, state);
        QFETCH(QColor, background);
        QFETCH(QColor, icon);
        auto *button = new IconButton(QStringLiteral("stop"));
        Surface surface(button);
        QVERIFY(surface.showActive());
        // putInState() takes an AppButton, so the states are set by hand here. This button is
        // disabled directly with setEnabled().
        if (State(state) == State::hovered)
            Surface::hover(button);
        if (State(state) == State::pressed)
            button->setDown(true);
        if (State(state) == State::disabled)
            button->setEnabled(false);
        // No size was set, so this is the size hint that Surface applied. It also fixes the sample
        // points below: (16, 16) is the middle.
        QCOMPARE(button->size(), QSize(32, 32));
        const QImage image = surface.shot();
        // Close to the left edge at half height, outside the icon.
        QCOMPARE_COLOUR(image.pixelColor(3, 16), background);
        // "stop" is a filled square: its middle shows the icon colour over the background.
        QCOMPARE_COLOUR(image.pixelColor(16, 16), painting::blend(background, icon));
    }

    void tapControlsTakeKeysAndClicks_data()
    {
        QTest::addColumn<Tappable>("kind");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("key"); // 0: a left click
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("taps");
        // True if the window behind the control should see the press as well.
        QTest::addColumn<bool>("passedOn");
        // Declared with the flags type, because a bare Qt::NoModifier has the type of a single
        // enumerator and would not match the column.
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
        QTest::newRow("hover card: Return")
            << Tappable::hoverCard << true << int(Qt::Key_Return) << none << 1 << false;
        // Qt marks keys of the number pad with KeypadModifier. That flag must not count as a held
        // modifier, or this Enter would be refused like Shift+Return.
        QTest::newRow("hover card: keypad Enter")
            << Tappable::hoverCard << true << int(Qt::Key_Enter) << keypad << 1 << false;
        QTest::newRow("hover card: Space")
            << Tappable::hoverCard << true << int(Qt::Key_Space) << none << 1 << false;
        // A Return with Shift is not taken, so it must go on to the window and not be swallowed.
        QTest::newRow("hover card: Shift+Return is no tap")
            << Tappable::hoverCard << true << int(Qt::Key_Return)
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << true;
        QTest::newRow("hover card: click")
            << Tappable::hoverCard << true << 0 << none << 1 << false;
        QTest::newRow("app card: click") << Tappable::appCard << true << 0 << none << 1 << false;
        QTest::newRow("back pill: keypad Enter")
            << Tappable::backPill << true << int(Qt::Key_Enter) << keypad << 1 << false;
        QTest::newRow("icon button: Return")
            << Tappable::iconButton << true << int(Qt::Key_Return) << none << 1 << false;
        QTest::newRow("app button: Return")
            << Tappable::appButton << true << int(Qt::Key_Return) << none << 1 << false;
        QTest::newRow("app button: keypad Enter")
            << Tappable::appButton << true << int(Qt::Key_Enter) << keypad << 1 << false;
        QTest::newRow("app button: Space")
            << Tappable::appButton << true << int(Qt::Key_Space) << none << 1 << false;
        QTest::newRow("app button: Shift+Return is no tap")
            << Tappable::appButton << true << int(Qt::Key_Return)
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0 << true;
        QTest::newRow("app button: click")
            << Tappable::appButton << true << 0 << none << 1 << false;
        // Disabled, as a push button is: the click neither taps nor reaches the page.
        QTest::newRow("app button without action takes no click")
            << Tappable::appButton << false << 0 << none << 0 << false;
        // A card without an action behaves like a plain surface: the press is not used up, unlike
        // the click on the disabled button in the row before.
        QTest::newRow("hover card without action passes Return on")
            << Tappable::hoverCard << false << int(Qt::Key_Return) << none << 0 << true;
        QTest::newRow("app card without action passes the click on")
            << Tappable::appCard << false << 0 << none << 0 << true;
    }
    void tapControlsTakeKeysAndClicks()
    {
        QFETCH(Tappable, kind);
        QFETCH(bool, withAction);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, taps);
        QFETCH(bool, passedOn);
        int tapped = 0;
        // Left empty in the rows without an action, which is how a control is told that it cannot
        // be tapped.
        std::function<void()> onTap;
        if (withAction)
            onTap = [&tapped] { ++tapped; };
        TapButton *control = makeTappable(kind, onTap);
        // The window is larger than the default in height, so a 200 by 100 card placed at (10, 10)
        // fits with its end at (210, 110).
        Surface surface(control, {260, 140});
        QVERIFY(surface.showActive());
        // Checked before any input, so a wrong tappable state is reported as such and not as a
        // missing tap.
        QCOMPARE(control->isTappable(), withAction);
        // Watches the window, the control's parent, and is made after showing, so it counts from
        // just before the one input sent below.
        PassedOn page(&surface.window());
        // Key 0 is no key to press here but stands for the click, aimed at the control's middle.
        if (key == 0)
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        else
            QTest::keyClick(control, Qt::Key(key), modifiers);
        QCOMPARE(tapped, taps);
        // What the control does not take goes on to the page, as with a plain widget.
        QCOMPARE(page.presses, passedOn ? 1 : 0);
    }

    // Hover and focus are separate ways to the same bright look, so each has a row of its own.
    void backPillBrightensWhenActive_data()
    {
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QColor>("foreground");
        QTest::newRow("rest") << false << false << Palette::muted;
        QTest::newRow("hovered") << true << false << Palette::bright;
        QTest::newRow("focused") << false << true << Palette::bright;
    }
    void backPillBrightensWhenActive()
    {
        QFETCH(bool, hovered);
        QFETCH(bool, focused);
        QFETCH(QColor, foreground);
        int taps = 0;
        auto *pill = new BackPill(QStringLiteral("Back to packages"), [&taps] { ++taps; });
        Surface surface(pill);
        QVERIFY(surface.showActive());
        QCOMPARE(pill->sizeHint().height(), 40);
        if (hovered)
            Surface::hover(pill);
        if (focused)
            pill->setFocus(Qt::TabFocusReason);
        // The pill moves between 0 and 1 over time, so the test waits up to a second for the end
        // value. Reading colours earlier could catch a shade in between.
        QTRY_COMPARE_WITH_TIMEOUT(pill->activeness(), (hovered || focused) ? 1.0 : 0.0, 1000);
        QCOMPARE_COLOUR(pill->foreground(), foreground);
        const QImage image = surface.shot();
        // Circle outline at its left edge, middle row.
        const QColor edge = (hovered || focused) ? Palette::muted : Palette::border;
        // The pill is 40 high, so row 20 is its middle, where the circle touches the left edge.
        // The thin curve is smoothed into the ink there, hence the wide tolerance of 40.
        QVERIFY(sameColour(image.pixelColor(0, 20), painting::blend(Palette::ink, edge), 40));
        // With the focus on the pill, Return and Space each run the action once, which makes two
        // taps.
        if (focused) {
            QTest::keyClick(pill, Qt::Key_Return);
            QTest::keyClick(pill, Qt::Key_Space);
            QCOMPARE(taps, 2);
        }
    }
};

QTEST_MAIN(TestButtons)
#include "test_buttons.moc"
