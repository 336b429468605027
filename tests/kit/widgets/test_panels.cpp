#include "surface.h"

#include "kit/widgets/app_card.h"
#include "kit/widgets/brand_logo.h"
#include "kit/widgets/divider.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_circle.h"
#include "kit/widgets/icon_tile.h"
#include "kit/widgets/labeled_field.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/skeleton_block.h"
#include "kit/widgets/tag_badge.h"
#include "kit/widgets/visible_scrollbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

using namespace zp;

using OptColour = std::optional<QColor>;
Q_DECLARE_METATYPE(OptColour)
Q_DECLARE_METATYPE(zp::BoxLook)

class TestPanels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void appCardOutline_data()
    {
        QTest::addColumn<OptColour>("borderColor");
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<QColor>("outline");
        QTest::addColumn<int>("radius");
        QTest::newRow("plain card") << OptColour() << false << Palette::border << 6;
        QTest::newRow("prominent without colour") << OptColour() << true << Palette::border << 14;
        QTest::newRow("own colour") << OptColour(Palette::amber) << false << Palette::amber << 6;
        QTest::newRow("prominent in half blue")
            << OptColour(withAlpha(Palette::blue, 0.5)) << true
            << painting::blend(Palette::panel, withAlpha(Palette::blue, 0.5)) << 14;
    }
    void appCardOutline()
    {
        QFETCH(OptColour, borderColor);
        QFETCH(bool, prominent);
        QFETCH(QColor, outline);
        QFETCH(int, radius);
        auto *card = new AppCard(new QWidget, nullptr);
        card->setBorderColor(borderColor);
        card->setProminent(prominent);
        card->resize(200, 80);
        Surface surface(card, {260, 120});
        QVERIFY(surface.showActive());
        QCOMPARE(card->radius(), radius);
        const QImage image = surface.shot();
        QCOMPARE_COLOUR(image.pixelColor(100, 0), outline);
        QCOMPARE_COLOUR(image.pixelColor(100, 40), Palette::panel);
        // Radius 14 leaves pixel (3,3) outside the card, radius 6 does not.
        QCOMPARE(sameColour(image.pixelColor(3, 3), Palette::ink), radius == 14);
    }

    // A painted box stands where a styled frame stood: pixels and the place of its contents are
    // the sheet's.
    void framedBoxMatchesTheSheet_data()
    {
        QTest::addColumn<BoxLook>("look");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QSize>("size");
        const QString border = Palette::border.name();
        const QString panel = Palette::panel.name();
        const auto outlined = [&](int radius) {
            return QStringLiteral("border: 1px solid %1; border-radius: %2px;")
                .arg(border)
                .arg(radius);
        };
        QTest::newRow("outline, small radius")
            << BoxLook{std::nullopt, Palette::border, 6} << outlined(6) << QSize(180, 60);
        QTest::newRow("outline, pill")
            << BoxLook{std::nullopt, Palette::border, 14} << outlined(14) << QSize(120, 28);
        QTest::newRow("fill and outline")
            << BoxLook{Palette::panel, Palette::border, 8}
            << QStringLiteral("background: %1; ").arg(panel) + outlined(8) << QSize(200, 90);
        QTest::newRow("fill, no outline")
            << BoxLook{Palette::white, std::nullopt, 8}
            << QStringLiteral("background: #ffffff; border-radius: 8px;") << QSize(16, 16);
        QTest::newRow("rule on top of a fill")
            << BoxLook{Palette::panel, Palette::border, 0, Qt::TopEdge}
            << QStringLiteral("border-top: 1px solid %1; background: %2;").arg(border, panel)
            << QSize(240, 40);
        QTest::newRow("corners too big for the box")
            << BoxLook{Palette::panel, Palette::border, 20}
            << QStringLiteral("background: %1; ").arg(panel) + outlined(20) << QSize(100, 30);
    }
    void framedBoxMatchesTheSheet()
    {
        QFETCH(BoxLook, look);
        QFETCH(QString, rule);
        QFETCH(QSize, size);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto *styled = new QFrame(row);
        styled->setObjectName(QStringLiteral("styled"));
        styled->setStyleSheet(QStringLiteral("#styled { %1 }").arg(rule));
        auto *painted = new FramedBox(look, row);
        std::array<QWidget *, 2> contents{};
        for (QWidget *box : std::array<QWidget *, 2>{styled, painted}) {
            box->setFixedSize(size);
            auto *inner = new QVBoxLayout(box);
            inner->setContentsMargins(2, 2, 2, 2);
            contents[box == painted] = new QWidget(box);
            inner->addWidget(contents[box == painted]);
            layout->addWidget(box);
        }
        row->resize(2 * size.width() + 10, size.height());
        Surface surface(row, {2 * size.width() + 40, size.height() + 40});
        QVERIFY(surface.showActive());
        QCOMPARE(contents[1]->geometry(), contents[0]->geometry());
        const QImage shot = surface.window().grab().toImage();
        QCOMPARE(shot.copy(QRect(row->mapTo(&surface.window(), painted->pos()), size)),
                 shot.copy(QRect(row->mapTo(&surface.window(), styled->pos()), size)));
    }

    void backdropUnderALabel()
    {
        auto *row = new QWidget;
        row->resize(60, 16);
        auto *styled = new QLabel(QStringLiteral("2"), row);
        styled->setStyleSheet(QStringLiteral("background: #ffffff; color: %1; border-radius: 8px;")
                                  .arg(Palette::ink.name()));
        auto *painted = new QLabel(QStringLiteral("2"), row);
        QPalette colours = painted->palette();
        colours.setColor(QPalette::WindowText, Palette::ink);
        painted->setPalette(colours);
        setBackdrop(*painted, {Palette::blue, std::nullopt, 8});
        // The later look is the one drawn.
        setBackdrop(*painted, {Palette::white, std::nullopt, 8});
        for (QLabel *label : {styled, painted}) {
            label->setAlignment(Qt::AlignCenter);
            label->setFixedSize(16, 16);
        }
        painted->move(30, 0);
        Surface surface(row, {100, 60});
        QVERIFY(surface.showActive());
        const QImage shot = surface.window().grab().toImage();
        QCOMPARE(shot.copy(QRect(row->mapTo(&surface.window(), painted->pos()), QSize(16, 16))),
                 shot.copy(QRect(row->mapTo(&surface.window(), styled->pos()), QSize(16, 16))));
    }

    void appCardTapAndHover()
    {
        int taps = 0;
        auto *card = new AppCard(new QLabel(QStringLiteral("Open")), nullptr);
        card->resize(200, 60);
        Surface surface(card, {260, 120});
        QVERIFY(surface.showActive());
        Surface::hover(card);
        QCOMPARE_COLOUR(surface.shot().pixelColor(100, 30), Palette::panel); // no action, no tint
        card->setOnTap([&taps] { ++taps; });
        QCOMPARE_COLOUR(surface.shot().pixelColor(100, 30),
                        painting::blend(Palette::panel, Palette::hoverTint));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(taps, 1);
    }

    void tagBadgeLook_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("large");
        QTest::addColumn<QColor>("outline");
        QTest::addColumn<QColor>("inside");
        QTest::addColumn<int>("height");
        const QColor ink = Palette::ink;
        QTest::newRow("muted") << Palette::muted << false << Palette::border << ink << 22;
        QTest::newRow("muted large has no fill")
            << Palette::muted << true << Palette::border << ink << 24;
        QTest::newRow("green") << Palette::green << false
                               << painting::blend(ink, withAlpha(Palette::green, 0.7)) << ink << 22;
        QTest::newRow("green large fills at 12 %")
            << Palette::green << true
            << painting::blend(painting::blend(ink, withAlpha(Palette::green, 0.12)),
                               withAlpha(Palette::green, 0.7))
            << painting::blend(ink, withAlpha(Palette::green, 0.12)) << 24;
    }
    void tagBadgeLook()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, large);
        QFETCH(QColor, outline);
        QFETCH(QColor, inside);
        QFETCH(int, height);
        auto *badge =
            new TagBadge(QStringLiteral("Skill test"), colour, QStringLiteral("event"), large);
        Surface surface(badge);
        QVERIFY(surface.showActive());
        QCOMPARE(badge->size().height(), height);
        QCOMPARE(badge->radius(), large ? 6 : 4);
        const QImage image = surface.shot();
        QCOMPARE_COLOUR(image.pixelColor(image.width() / 2, 0), outline);
        QCOMPARE_COLOUR(image.pixelColor(3, image.height() / 2), inside);
    }

    void tagBadgeCutsItsLabel()
    {
        TagBadge badge(QStringLiteral("A very long commission label that does not fit"),
                       Palette::blue);
        QVERIFY(badge.minimumSizeHint().width() < badge.sizeHint().width());
        QCOMPARE(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    }

    void iconTileTintsAtSixteenPercent()
    {
        auto *tile = new IconTile(QStringLiteral("stop"), Palette::amber, 40);
        Surface surface(tile);
        QVERIFY(surface.showActive());
        QCOMPARE(tile->size(), QSize(40, 40));
        const QImage image = surface.shot();
        QCOMPARE_COLOUR(image.pixelColor(3, 20),
                        painting::blend(Palette::ink, withAlpha(Palette::amber, 0.16)));
        QCOMPARE_COLOUR(image.pixelColor(20, 20),
                        Palette::amber); // "stop" at 20 px fills the middle
    }

    void shareBarFillsToItsShare_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<int>("filledTo"); // of 200 px
        QTest::newRow("a quarter") << 0.25 << 50;
        QTest::newRow("above one is full") << 1.7 << 200;
        QTest::newRow("below zero is empty") << -0.5 << 0;
        QTest::newRow("not a number is empty") << std::nan("") << 0;
    }
    void shareBarFillsToItsShare()
    {
        QFETCH(double, share);
        QFETCH(int, filledTo);
        auto *bar = new ShareBar(share, Palette::green);
        bar->resize(200, 20);
        Surface surface(bar, {240, 60});
        QVERIFY(surface.showActive());
        QCOMPARE(bar->height(), 6);
        QCOMPARE(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        const QImage image = surface.shot();
        for (const int x : {10, 40, 60, 120, 190}) {
            QCOMPARE_COLOUR(image.pixelColor(x, 3),
                            x < filledTo ? Palette::green : Palette::border);
        }
    }

    void dividerDrawsWhatTheStyledLineDid()
    {
        // Beside it the line as the pages drew it before the kit had one.
        auto *column = new QWidget;
        column->resize(200, 40);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto *styled = new QFrame(column);
        styled->setFixedHeight(1);
        styled->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::border.name()));
        auto *divider = new Divider(column);
        layout->addWidget(styled);
        layout->addWidget(divider);
        layout->addStretch();
        Surface surface(column, {240, 80});
        QVERIFY(surface.showActive());
        QCOMPARE(divider->height(), 1);
        QCOMPARE(divider->width(), 200);
        const QImage image = surface.shot();
        for (int x = 0; x < 200; ++x) {
            QCOMPARE(image.pixelColor(x, divider->y()), image.pixelColor(x, styled->y()));
            QCOMPARE_COLOUR(image.pixelColor(x, divider->y()), Palette::border);
            QCOMPARE_COLOUR(image.pixelColor(x, divider->y() + 1), Palette::ink);
        }
    }

    void iconCircleTints_data()
    {
        QTest::addColumn<bool>("text");
        QTest::newRow("icon") << false;
        QTest::newRow("step number") << true;
    }
    void iconCircleTints()
    {
        QFETCH(bool, text);
        auto *circle = text ? IconCircle::withText(QStringLiteral("2"), Palette::blue, 44)
                            : new IconCircle(QStringLiteral("mic"), Palette::blue, 44);
        Surface surface(circle);
        QVERIFY(surface.showActive());
        QCOMPARE(circle->size(), QSize(44, 44));
        const QImage image = surface.shot();
        // Round: the corner is the page, the rim the 16 % tint.
        QCOMPARE_COLOUR(image.pixelColor(1, 1), Palette::ink);
        QCOMPARE_COLOUR(image.pixelColor(3, 22),
                        painting::blend(Palette::ink, withAlpha(Palette::blue, 0.16)));
        // Something in the colour in the middle: the glyph or the number.
        bool drawn = false;
        for (int x = 12; x < 32 && !drawn; ++x)
            for (int y = 12; y < 32 && !drawn; ++y)
                drawn = sameColour(image.pixelColor(x, y), Palette::blue, 30);
        QVERIFY(drawn);
    }

    void noticeBannerOutlineOnly()
    {
        auto *text = new QLabel(QStringLiteral("Your plan ends tomorrow."));
        auto *banner = new NoticeBanner(QStringLiteral("info_outline"), Palette::orange, text);
        banner->resize(300, 40);
        Surface surface(banner, {340, 80});
        QVERIFY(surface.showActive());
        const QImage image = surface.shot();
        QCOMPARE_COLOUR(image.pixelColor(150, 0),
                        painting::blend(Palette::ink, withAlpha(Palette::orange, 0.7)));
        QCOMPARE_COLOUR(image.pixelColor(4, 20), Palette::ink);
        // Icon 16 px at the padding, 2 px lower; the child starts 10 px after it.
        QCOMPARE(text->geometry().left(), 12 + 16 + 10);
    }

    void hoverCardLifts_data()
    {
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("lifted");
        QTest::newRow("tappable at rest") << true << false << false << false;
        QTest::newRow("tappable hovered") << true << true << false << true;
        QTest::newRow("tappable focused alone") << true << false << true << true;
        QTest::newRow("untappable hovered") << false << true << false << false;
    }
    void hoverCardLifts()
    {
        QFETCH(bool, tappable);
        QFETCH(bool, hovered);
        QFETCH(bool, focused);
        QFETCH(bool, lifted);
        auto *card = new HoverCard;
        card->setChild(new QLabel(QStringLiteral("Interview")));
        card->setPadding(QMargins(16, 16, 16, 16));
        card->setAccent(Palette::green);
        if (tappable)
            card->setOnTap([] {});
        card->resize(260, 120);
        Surface surface(card, {300, 160});
        QVERIFY(surface.showActive());
        const QRect restChild = card->child()->geometry();
        if (hovered)
            Surface::hover(card);
        if (focused)
            card->setFocus(Qt::TabFocusReason);
        QCOMPARE(card->hasFocus(), focused && tappable);
        QTRY_COMPARE_WITH_TIMEOUT(card->lift(), lifted ? 1.0 : 0.0, 1000);
        QCOMPARE(card->isLifted(), lifted);
        const QImage image = surface.shot();
        const QRect box = card->cardRect();
        const QColor accent = Palette::green;
        // Outline at 80 % when lifted, 30 % at rest, with the card 2 px higher when lifted.
        QCOMPARE_COLOUR(card->outlineColour(), withAlpha(accent, lifted ? 0.8 : 0.3));
        QCOMPARE(sameColour(image.pixelColor(box.center().x(), box.top() - 2), Palette::ink),
                 !lifted);
        // A shadow only when lifted: below the card the page darkens.
        const QColor belowCard = image.pixelColor(box.center().x(), box.bottom() + 4);
        QCOMPARE(sameColour(belowCard, Palette::ink), !lifted);
        QCOMPARE(card->child()->geometry().top(), restChild.top() - (lifted ? 2 : 0));
        // The layout around the card never moves.
        QCOMPARE(card->geometry(), QRect(QPoint(10, 10), QSize(260, 120)));
    }

    void hoverCardGradientEnds()
    {
        HoverCard card;
        card.setAccent(Palette::blue);
        auto [start, end] = card.fillColours();
        QCOMPARE_COLOUR(start, painting::blend(Palette::panel, withAlpha(Palette::blue, 0.13)));
        QCOMPARE_COLOUR(end, Palette::panel);
        card.setAccent(std::nullopt);
        std::tie(start, end) = card.fillColours();
        QCOMPARE_COLOUR(start, Palette::panel);
        QCOMPARE_COLOUR(card.outlineColour(), Palette::border);
    }

    void hoverCardActivates_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void hoverCardActivates()
    {
        QFETCH(int, key);
        int taps = 0;
        auto *card = new HoverCard;
        card->setOnTap([&taps] { ++taps; });
        card->resize(200, 100);
        Surface surface(card, {260, 140});
        QVERIFY(surface.showActive());
        card->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card, Qt::Key(key));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(taps, 2);
    }

    void skeletonBlockSizes_data()
    {
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<int>("expectedWidth");
        QTest::newRow("fixed 220") << std::optional<int>(220) << 220;
        QTest::newRow("full width") << std::optional<int>() << 280;
    }
    void skeletonBlockSizes()
    {
        QFETCH(std::optional<int>, width);
        QFETCH(int, expectedWidth);
        QWidget window;
        auto *host = new QWidget(&window);
        host->resize(300, 100);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(10, 10, 10, 10);
        auto *block = new SkeletonBlock(width, 34, 6);
        layout->addWidget(block, 0, Qt::AlignLeft);
        if (!width)
            layout->setAlignment(block, {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(block->size(), QSize(expectedWidth, 34));
        QImage image(block->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        block->render(&image, {}, {}, QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(expectedWidth / 2, 17).alpha(), qRound(0.7 * 255));
    }

    void brandLogoKeepsItsAspect()
    {
        BrandLogo logo(88);
        QCOMPARE(logo.width(), 88);
        QCOMPARE(logo.height(), 88); // the bundled image is square
        QCOMPARE(logo.accessibleName(), QStringLiteral("Zorim Pelvar Skill Test & Interview"));
    }

    // Drawn ahead at its own size, the logo shows exactly what drawing the full picture there
    // would, at each size it is used at.
    void brandLogoLooksAsTheFullPictureDrawnThere_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("sidebar") << 32;
        QTest::newRow("guest home") << 36;
        QTest::newRow("update") << 88;
    }
    void brandLogoLooksAsTheFullPictureDrawnThere()
    {
        QFETCH(int, size);
        BrandLogo logo(size);
        QImage shown(logo.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        logo.render(&shown, {}, {}, QWidget::DrawChildren);

        const QImage picture(QStringLiteral(":/assets/images/qvx_logo.png"));
        QVERIFY(!picture.isNull());
        QImage expected(logo.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(), logo.size()), picture);
        p.end();
        QCOMPARE(shown, expected);
        QVERIFY(shown.pixelColor(size / 2, size / 2).alpha() > 0);
    }

    void labeledFieldShowsHelperOrError()
    {
        auto *field = new LabeledField(QStringLiteral("Mobile number"));
        field->setHint(QStringLiteral("98XXXXXXXX"));
        field->setHelperText(QStringLiteral("We send a code by SMS."));
        field->resize(300, 110);
        Surface surface(field, {340, 140});
        QVERIFY(surface.showActive());
        QCOMPARE(field->messageLabel()->text(), QStringLiteral("We send a code by SMS."));
        QCOMPARE(field->messageLabel()->color(), Palette::muted);
        const auto borderAt = [&] {
            const QImage image = field->edit()->grab().toImage();
            return image.pixelColor(image.width() / 2, 0);
        };
        QCOMPARE_COLOUR(borderAt(), Palette::border);
        field->setError(QStringLiteral("Enter a 10-digit number."));
        QCOMPARE(field->messageLabel()->text(), QStringLiteral("Enter a 10-digit number."));
        QCOMPARE(field->messageLabel()->color(), Palette::redSoft);
        QCOMPARE(field->messageLabel()->font().pixelSize(), 12);
        QCOMPARE_COLOUR(borderAt(), Palette::red);
        field->setError({});
        QCOMPARE_COLOUR(borderAt(), Palette::border);
        QCOMPARE(field->messageLabel()->text(), QStringLiteral("We send a code by SMS."));
    }

    // Typed key by key, as a candidate types a name.
    void labeledFieldCapitalisesWords_data()
    {
        QTest::addColumn<bool>("capitalises");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("each word") << true << u"ram bahadur thapa"_s << u"Ram Bahadur Thapa"_s;
        QTest::newRow("inside a word it stays")
            << true << u"mcdonald o'neil"_s << u"Mcdonald O'neil"_s;
        QTest::newRow("capitals typed stay") << true << u"RAM Thapa"_s << u"RAM Thapa"_s;
        QTest::newRow("after several blanks") << true << u"  sita   rai"_s << u"  Sita   Rai"_s;
        QTest::newRow("a plain field keeps what is typed")
            << false << u"ram thapa"_s << u"ram thapa"_s;
    }
    void labeledFieldCapitalisesWords()
    {
        QFETCH(bool, capitalises);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto *field = new LabeledField(u"Full name"_s);
        field->setCapitalisesWords(capitalises);
        field->resize(300, 80);
        Surface surface(field, {340, 120});
        QVERIFY(surface.showActive());
        field->edit()->setFocus();
        QTest::keyClicks(field->edit(), typed);
        QCOMPARE(field->edit()->text(), shown);
    }
    void labeledFieldCapitalisesOnlyWhatIsTyped()
    {
        auto *field = new LabeledField(u"Full name"_s);
        field->setCapitalisesWords(true);
        field->resize(300, 80);
        Surface surface(field, {340, 120});
        QVERIFY(surface.showActive());
        field->edit()->setFocus();
        // Pasted text is the candidate's own spelling.
        field->edit()->insert(u"ram thapa"_s);
        QCOMPARE(field->edit()->text(), u"ram thapa"_s);
        // A word begun in the middle of the text, and one typed over a selection at a word start.
        field->edit()->setCursorPosition(3);
        QTest::keyClicks(field->edit(), u" k"_s);
        QCOMPARE(field->edit()->text(), u"ram K thapa"_s);
        field->edit()->setSelection(6, 5);
        QTest::keyClicks(field->edit(), u"rai"_s);
        QCOMPARE(field->edit()->text(), u"ram K Rai"_s);
        // Shortcuts are not letters.
        QTest::keyClick(field->edit(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field->edit()->selectedText(), u"ram K Rai"_s);
    }

    void segmentedButtonLook_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("selected") << true << Palette::raised;
        QTest::newRow("not selected") << false << Palette::ink;
    }
    void segmentedButtonLook()
    {
        QFETCH(bool, selected);
        QFETCH(QColor, fill);
        auto *segment = new QPushButton(QStringLiteral("English"));
        segment->setProperty("segmented", true);
        segment->setCheckable(true);
        segment->setChecked(selected);
        segment->resize(120, 36);
        Surface surface(segment, {160, 60});
        QVERIFY(surface.showActive());
        const QImage image = surface.shot();
        QCOMPARE_COLOUR(image.pixelColor(image.width() / 2, 0), Palette::border);
        QCOMPARE_COLOUR(image.pixelColor(6, image.height() / 2), fill);
    }

    void visibleScrollbarStaysInPlace()
    {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto *content = new QWidget;
        content->setMinimumHeight(100);
        area.setWidget(content);
        area.resize(200, 300);
        VisibleScrollbar::attach(&area);
        QCOMPARE(VisibleScrollbar::attach(&area), area.findChild<VisibleScrollbar *>());
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QScrollBar *bar = area.verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 6);
        QCOMPARE(bar->property("scrollable").toBool(), false);
        content->setMinimumHeight(1000);
        QTRY_COMPARE(bar->property("scrollable").toBool(), true);
    }
};

QTEST_MAIN(TestPanels)
#include "test_panels.moc"
