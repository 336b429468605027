/*
 * Lays out the shared widgets in their different states on one page, then checks the window and
 * saves a picture of it. The page is built row by row first, and widgets that need a live state
 * are remembered in local pointers. Hover, pressed and focus are applied after the window is shown
 * and active, because keyboard focus is not granted in an inactive window. The test then waits for
 * two animations to reach their end before it grabs the window, so the picture does not catch them
 * halfway. One background pixel is compared before the PNG is written.
 */
#include "surface.h"

#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/back_pill.h"
#include "kit/widgets/brand_logo.h"
#include "kit/widgets/equal_height_grid.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_tile.h"
#include "kit/widgets/labeled_field.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/skeleton_block.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {

// No parent is passed here: a label put in a layout gets its parent once that layout is installed
// on a widget.
PlainLabel *text(const QString &s, const TextStyle &style)
{
    return styledText(s, style);
}

} // namespace

// One window with every shared control in each of its states, saved for a person to look at.
class TestWidgetGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme goes on the application before a widget exists, so the gallery's widgets are
    // created under it.
    void initTestCase() { applyTheme(*qApp); }
    // The pattern matches any text, so a single Qt warning fails the test. Qt Test forgets the
    // setting after each test function, which is why it is set in init() and not once in
    // initTestCase().
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void gallery()
    {
        // The window lives on the stack and owns its children, so the widgets created with new
        // below are deleted with it.
        QWidget window;
        // Background filling must be on for the palette's Window colour to be painted; the pixel
        // check at the end depends on it.
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Palette::ink);
        window.setPalette(pal);
        // The layout sits on a child, so the offscreen window gets no size hints to pass on.
        auto *content = new QWidget(&window);
        auto *page = new QVBoxLayout(content);
        // The 24 px margin keeps widgets away from the corner, where the test later samples the
        // bare background at (2, 2).
        page->setContentsMargins(24, 24, 24, 24);
        page->setSpacing(14);

        auto *header = new QHBoxLayout;
        header->addWidget(new BrandLogo(36));
        header->addWidget(text(QStringLiteral("Widget gallery"), TextStyles::pageTitle()));
        header->addStretch();
        header->addWidget(new BackPill(QStringLiteral("Back"), [] {}));
        // Kept in a variable because its hover is switched on only after the window is shown.
        auto *hoveredPill = new BackPill(QStringLiteral("Back (hovered)"), [] {});
        header->addWidget(hoveredPill);
        page->addLayout(header);

        auto *styles = new QHBoxLayout;
        styles->setSpacing(18);
        styles->addWidget(text(QStringLiteral("Headline"), TextStyles::headline()));
        styles->addWidget(text(QStringLiteral("Title"), TextStyles::title()));
        styles->addWidget(text(QStringLiteral("Label"), TextStyles::label()));
        styles->addWidget(text(QStringLiteral("Body"), TextStyles::body()));
        styles->addWidget(text(QStringLiteral("Small"), TextStyles::smallText()));
        styles->addWidget(text(QStringLiteral("Muted body"), TextStyles::mutedBody()));
        // Devanagari text in the same row as the Latin samples lets a person compare the two
        // scripts' height and baseline.
        styles->addWidget(text(QStringLiteral("कम्प्युटर अपरेटर क्षेत्र श्री"), TextStyles::title()));
        styles->addStretch();
        page->addLayout(styles);

        // Buttons: one row per variant, one column per state.
        auto *buttons = new QGridLayout;
        buttons->setHorizontalSpacing(10);
        buttons->setVerticalSpacing(10);
        // These strings are both the column headings and the keys compared in the loop below, so a
        // renamed state must be renamed in both places or its column silently stays at rest.
        const QStringList states = {QStringLiteral("rest"),     QStringLiteral("hovered"),
                                    QStringLiteral("pressed"),  QStringLiteral("focused"),
                                    QStringLiteral("disabled"), QStringLiteral("busy")};
        struct Kind {
            const char *name;
            AppButtonVariant variant;
            bool danger;
            bool large;
        };
        // Danger and large are flags on top of a variant, not variants themselves, so "danger
        // outline" is outline plus danger and "large" is a solid button with the large flag.
        const Kind kinds[] = {{"solid", AppButtonVariant::solid, false, false},
                              {"outline", AppButtonVariant::outline, false, false},
                              {"ghost", AppButtonVariant::ghost, false, false},
                              {"danger solid", AppButtonVariant::solid, true, false},
                              {"danger outline", AppButtonVariant::outline, true, false},
                              {"large", AppButtonVariant::solid, false, true}};
        QList<AppButton *> hovered, pressed;
        // One pointer is enough, as only one widget can hold the keyboard focus.
        AppButton *focused = nullptr;
        // Row 0 holds the state names and column 0 the variant names, so state c stands in column
        // c + 1 and the top left cell stays empty.
        for (int c = 0; c < states.size(); ++c)
            buttons->addWidget(text(states[c], TextStyles::smallText()), 0, c + 1);
        int r = 1;
        for (const Kind &k : kinds) {
            buttons->addWidget(text(QString::fromLatin1(k.name), TextStyles::smallText()), r, 0);
            for (int c = 0; c < states.size(); ++c) {
                auto *b = new AppButton(QStringLiteral("Start & go"));
                // Odd columns get the arrow and even ones the play icon. With c = 1 (hovered) the
                // arrow is placed at the end, with c = 2 (pressed) the play icon is placed at the
                // start, so both positions show up in each row.
                b->setIconName(c % 2 ? QStringLiteral("arrow_forward")
                                     : QStringLiteral("play_arrow"));
                b->setIconAtEnd(c % 2);
                b->setVariant(k.variant);
                b->setDanger(k.danger);
                b->setLarge(k.large);
                // Each button first gets a handler that does nothing; the disabled column takes it
                // away again below.
                b->setOnPressed([] {});
                if (states[c] == QLatin1String("hovered"))
                    hovered << b;
                if (states[c] == QLatin1String("pressed"))
                    pressed << b;
                // Rows start at 1, so this picks the solid button. In the other five rows the
                // "focused" column shows a button without focus.
                if (states[c] == QLatin1String("focused") && r == 1)
                    focused = b;
                // The disabled look is reached by clearing the handler, while the icon button
                // further down uses setEnabled(false).
                if (states[c] == QLatin1String("disabled"))
                    b->setOnPressed({});
                if (states[c] == QLatin1String("busy"))
                    b->setBusy(true);
                buttons->addWidget(b, r, c + 1);
            }
            ++r;
        }
        auto *iconRow = new QHBoxLayout;
        auto *iconRest = new IconButton(QStringLiteral("close"));
        auto *iconHover = new IconButton(QStringLiteral("close"));
        auto *iconDisabled = new IconButton(QStringLiteral("close"));
        iconDisabled->setEnabled(false);
        iconRow->addWidget(iconRest);
        iconRow->addWidget(iconHover);
        iconRow->addWidget(iconDisabled);
        iconRow->addStretch();
        // After six kinds r has gone from 1 to 7, so the icon buttons get the first free row.
        buttons->addWidget(text(QStringLiteral("icon"), TextStyles::smallText()), r, 0);
        // The row spans columns 1 to 3. Its three buttons sit side by side in a layout of their
        // own and do not line up with the state headings.
        buttons->addLayout(iconRow, r, 1, 1, 3);
        page->addLayout(buttons);

        auto *badges = new QHBoxLayout;
        badges->addWidget(new TagBadge(QStringLiteral("Skill test starts in 3 days"),
                                       Palette::amber, QStringLiteral("event")));
        badges->addWidget(new TagBadge(QStringLiteral("Lok Sewa PSC"), Palette::blue, {}, true));
        badges->addWidget(new TagBadge(QStringLiteral("Interview is running"), Palette::green,
                                       QStringLiteral("event"), true));
        badges->addWidget(new TagBadge(QStringLiteral("Muted"), Palette::muted, {}, true));
        badges->addWidget(new TagBadge(QStringLiteral("काठमाडौं"), Palette::orange));
        badges->addWidget(new IconTile(QStringLiteral("keyboard"), Palette::blue, 32));
        badges->addWidget(new IconTile(QStringLiteral("mic"), Palette::green, 40));
        badges->addWidget(new SkeletonBlock(220, 34, 6));
        badges->addStretch();
        page->addLayout(badges);

        auto *inputs = new QHBoxLayout;
        inputs->setSpacing(16);
        // The two fields show the two lower texts: this one is empty with a hint and a helper
        // text, the next is filled in and has an error.
        auto *phone = new LabeledField(QStringLiteral("Mobile number"));
        phone->setHint(QStringLiteral("98XXXXXXXX"));
        phone->setHelperText(QStringLiteral("We send a one-time code by SMS."));
        auto *code = new LabeledField(QStringLiteral("Code"));
        code->edit()->setText(QStringLiteral("12"));
        code->setError(QStringLiteral("Enter the 6-digit code."));
        inputs->addWidget(phone);
        inputs->addWidget(code);
        auto *segments = new QHBoxLayout;
        segments->setSpacing(0);
        for (const char *name : {"English", "नेपाली"}) {
            auto *segment = new QPushButton(QString::fromUtf8(name));
            segment->setProperty("segmented", true);
            segment->setCheckable(true);
            // The count is read before the segment is added: it is 0 for the first, which gets
            // checked, and 1 for the second, which does not.
            segment->setChecked(segments->count() == 0);
            segments->addWidget(segment);
        }
        inputs->addLayout(segments);
        auto *progress = new QProgressBar;
        progress->setValue(60);
        progress->setFixedWidth(160);
        inputs->addWidget(progress);
        inputs->addStretch();
        page->addLayout(inputs);

        auto *banner =
            new NoticeBanner(QStringLiteral("warning_amber_rounded"), Palette::orange,
                             text(QStringLiteral("Your plan ends tomorrow. नयाँ योजना किन्नुहोस्।"),
                                  TextStyles::body()));
        page->addWidget(banner);

        auto *cards = new EqualHeightGrid;
        auto addCard = [&](QWidget *w) { cards->addWidget(w); };
        auto *plain =
            new AppCard(text(QStringLiteral("Plain card, radius 6"), TextStyles::body()), nullptr);
        auto *prominent = new AppCard(
            text(QStringLiteral("Prominent card in blue 50 %, radius 14"), TextStyles::body()),
            nullptr);
        prominent->setProminent(true);
        // Blue at half opacity, which is the 50 % the card's own text speaks of.
        prominent->setBorderColor(withAlpha(Palette::blue, 0.5));
        addCard(plain);
        addCard(prominent);
        // Set in the second pass of the loop and used after the window is shown, when the hover is
        // applied.
        HoverCard *lifted = nullptr;
        // Both cards are built alike; the first stays at rest and the second is hovered, so the
        // picture shows them next to each other.
        for (int i = 0; i < 2; ++i) {
            auto *card = new HoverCard;
            auto *body = new QWidget;
            auto *col = new QVBoxLayout(body);
            col->setContentsMargins(0, 0, 0, 0);
            col->addWidget(new IconTile(QStringLiteral("record_voice_over"), Palette::green, 40));
            col->addWidget(
                text(i ? QStringLiteral("Lifted hover card") : QStringLiteral("Resting hover card"),
                     TextStyles::title()));
            col->addWidget(
                text(QStringLiteral("Accent green, 150 ms lift"), TextStyles::mutedBody()));
            card->setChild(body);
            card->setPadding(QMargins(16, 16, 16, 16));
            card->setAccent(Palette::green);
            card->setOnTap([] {});
            if (i)
                lifted = card;
            addCard(card);
        }
        page->addWidget(cards);
        page->addStretch();

        window.resize(1200, 900);
        // No layout ties the content to the window, so it does not follow the resize above and
        // needs the same size set by hand.
        content->resize(1200, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        // Without an active window the setFocus() call below would not take effect and the focused
        // button would look like one at rest.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (auto *b : hovered)
            Surface::hover(b);
        // Setting the down state by hand gives the pressed look without a click, so no handler
        // runs and the button stays down for the picture.
        for (auto *b : pressed)
            b->setDown(true);
        Surface::hover(iconHover);
        Surface::hover(hoveredPill);
        Surface::hover(lifted);
        // Given as a Tab press, so that a style which shows focus only for keyboard users still
        // draws it.
        focused->setFocus(Qt::TabFocusReason);
        // Lift and activeness run up to 1.0 over time. Grabbing earlier would give a picture that
        // differs from run to run.
        QTRY_COMPARE(lifted->lift(), 1.0);
        QTRY_COMPARE(hoveredPill->activeness(), 1.0);

        const QImage image = window.grab().toImage();
        // Point (2, 2) lies inside the page margin, so it must have the plain window colour;
        // anything else means the background was not painted.
        QCOMPARE(image.pixelColor(2, 2), Palette::ink);
        // The system's temporary folder is used when the variable is not set. mkpath() also
        // succeeds if the folder is already there.
        const QString dir = qEnvironmentVariable("ZP_SCREENSHOT_DIR", QDir::tempPath());
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(image.save(dir + QStringLiteral("/widget_gallery.png")));
    }
};

QTEST_MAIN(TestWidgetGallery)
#include "test_widget_gallery.moc"
