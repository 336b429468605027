/*
 * Tests how the theme treats text and a few controls: finding Devanagari, adapting the line height
 * to it, choosing faces and weights, renaming font data, and the look of inputs, scroll bars and
 * tooltips. The font cases depend on applyTheme() having run in initTestCase(). Several of them
 * ask Qt which face it really used, since a font request alone would look right even if the face
 * were missing. Most cases are driven by a table of rows from the matching _data function.
 */
#include "kit/theme.h"

#include "font_data.h"
#include "source_tree.h"
#include "ui_kit.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QResource>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QtEndian>

using namespace zp;

class TestTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void devanagariBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("latin") << QStringLiteral("Computer operator") << false;
        // The rows around the block test both edges: 0x08FF and 0x0980 are out, 0x0900 and 0x097F
        // are in.
        QTest::newRow("U+08FF just below") << QString(QChar(0x08FF)) << false;
        QTest::newRow("U+0900 first") << QString(QChar(0x0900)) << true;
        QTest::newRow("U+097F last") << QString(QChar(0x097F)) << true;
        QTest::newRow("U+0980 just above (Bengali)") << QString(QChar(0x0980)) << false;
        // A single Devanagari letter anywhere in the text is enough.
        QTest::newRow("one letter in latin") << QStringLiteral("Post: ") + QChar(0x0915) << true;
        QTest::newRow("nepali word") << QStringLiteral("नेपाल") << true;
    }
    void devanagariBlock()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(hasDevanagari(text), expected);
    }

    void scriptStyleLineHeight_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // A style without a line height of its own. With Devanagari it must end at 1.7, the same
        // as body, whose Latin height is 1.5.
        const TextStyle noHeight{14, QFont::Normal, std::nullopt, Palette::bright};
        const QString nepali = QStringLiteral("Officer ") + QChar(0x0915);
        QTest::newRow("body, latin") << TextStyles::body() << QStringLiteral("Officer") << 1.5;
        QTest::newRow("body, one devanagari letter") << TextStyles::body() << nepali << 1.7;
        QTest::newRow("no line height counts as 1.5") << noHeight << nepali << 1.7;
        // The Devanagari height depends on the style and is not one fixed number: page title ends
        // at 1.45 and headline at 1.5, while body goes up to 1.7.
        QTest::newRow("page title") << TextStyles::pageTitle() << nepali << 1.45;
        QTest::newRow("headline") << TextStyles::headline() << nepali << 1.5;
    }
    void scriptStyleLineHeight()
    {
        QFETCH(TextStyle, style);
        QFETCH(QString, text);
        QFETCH(double, expected);
        const TextStyle result = scriptStyle(style, text);
        // Compared through effectiveLineHeight() because lineHeight is optional. The fuzzy compare
        // takes in floating-point rounding.
        QVERIFY(qFuzzyCompare(result.effectiveLineHeight(), expected));
        // Puts the original line height back so that the final compare covers the other fields.
        // For body with a Devanagari letter, 1.7 is replaced by the style's own height before
        // comparing.
        TextStyle rest = result;
        rest.lineHeight = style.lineHeight;
        // Without Devanagari the height must not change either, so the result's own height is
        // restored and the compare covers the whole style.
        if (!hasDevanagari(text))
            rest.lineHeight = result.lineHeight;
        QCOMPARE(rest, style); // nothing but the line height changes
    }

    void latinTextKeepsTheStyleWhole()
    {
        const TextStyle noHeight{12, QFont::Medium, std::nullopt, Palette::amber};
        QCOMPARE(scriptStyle(noHeight, u"Interview"), noHeight);
        // An absent height must stay absent. Filling in 1.5 would give the same effective height
        // but a different style.
        QVERIFY(!scriptStyle(noHeight, u"Interview").lineHeight.has_value());
    }

    void styleFontUsesInterThenMukta()
    {
        const QFont f = TextStyles::label().font();
        // The order matters: Qt takes the first family that has a letter, so Mukta serves the
        // letters that Inter lacks.
        QCOMPARE(f.families(), (QStringList{QStringLiteral("Inter"), QStringLiteral("Mukta")}));
        QCOMPARE(f.pixelSize(), 14);
        QCOMPARE(f.weight(), QFont::Medium);
        // QFont repeats what was asked for, while QFontInfo tells what was matched. This line
        // fails if Inter is not available to the program.
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("Inter"));
    }

    void bundledFontsCoverLatinDevanagariAndIcons()
    {
        // Has to report success here as well, after the theme has already been applied.
        QVERIFY(loadBundledFonts());
        // With font merging on, a fallback face could answer for a letter that the named family
        // lacks, and the last check, that Inter has no Devanagari, would mean nothing.
        const auto unmerged = [](const char *family) {
            QFont f(QString::fromLatin1(family));
            f.setStyleStrategy(QFont::NoFontMerging);
            return QFontMetrics(f);
        };
        QVERIFY(unmerged("Mukta").inFontUcs4(0x0915));
        QVERIFY(unmerged("Inter").inFontUcs4(U'A'));
        QVERIFY(!unmerged("Inter").inFontUcs4(0x0915));
    }

    // Where the computer has a font of the same family, the program still draws with its own.
    void bundledIconFaceWinsOverAnInstalledOne()
    {
        const QResource bundled(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        QVERIFY(bundled.isValid());
        // Built straight from the resource bytes, without the font database, so it is a reference
        // that an installed font cannot replace.
        const QRawFont ownFace(
            QByteArray(reinterpret_cast<const char *>(bundled.data()), qsizetype(bundled.size())),
            24);
        QVERIFY(ownFace.isValid());
        QFont icons(theme::kIconFamily.toString());
        icons.setPixelSize(24);
        // Goes through normal font matching, as drawing does, to get the face that Qt picks for
        // the family name.
        const QRawFont drawn = QRawFont::fromFont(icons);
        QCOMPARE(drawn.familyName(), theme::kIconFamily.toString());
        // Two fonts of one family share the name, so the name alone cannot tell them apart. The
        // raw tables can: "head" is the font's header and "glyf" holds its outlines, and both must
        // match byte for byte.
        QCOMPARE(drawn.fontTable("head"), ownFace.fontTable("head"));
        QCOMPARE(drawn.fontTable("glyf"), ownFace.fontTable("glyf"));
    }

    void everyStyleDrawsDevanagariInItsWeight_data()
    {
        QTest::addColumn<TextStyle>("style");
        QTest::newRow("headline, semibold") << TextStyles::headline();
        QTest::newRow("title, semibold") << TextStyles::title();
        QTest::newRow("label, medium") << TextStyles::label();
        QTest::newRow("body, regular") << TextStyles::body();
        QTest::newRow("small, regular") << TextStyles::smallText();
        QTest::newRow("muted body, regular") << TextStyles::mutedBody();
        QTest::newRow("page title, bold") << TextStyles::pageTitle();
        // Covers a weight changed after the style was made: the Devanagari face must follow the
        // new weight, not the medium one of the label.
        QTest::newRow("account name, label made semibold")
            << TextStyles::label().withWeight(QFont::DemiBold);
    }
    void everyStyleDrawsDevanagariInItsWeight()
    {
        QFETCH(TextStyle, style);
        const QFont font = style.font();
        // Text in one script must give a single weight, and mixed text one for each script. A
        // Devanagari face missing in some weight would show here as a different number.
        QCOMPARE(zp::test::drawnWeights(QStringLiteral("Sita Sharma"), font),
                 QList<int>{style.weight});
        QCOMPARE(zp::test::drawnWeights(QStringLiteral("सीता शर्मा"), font),
                 QList<int>{style.weight});
        // Mixed text: both runs in the one weight.
        QCOMPARE(zp::test::drawnWeights(QStringLiteral("Sita सीता"), font),
                 (QList<int>{style.weight, style.weight}));
    }

    // Both scripts of every style side by side, to look at.
    void stylesGallery()
    {
        const std::pair<const char *, TextStyle> styles[] = {
            {"page title 700", TextStyles::pageTitle()},
            {"headline 600", TextStyles::headline()},
            {"title 600", TextStyles::title()},
            {"label 500", TextStyles::label()},
            {"body 400", TextStyles::body()},
            {"small 400", TextStyles::smallText()},
        };
        // Each style gets a row of 60 pixels, so six styles make 6 * 60 + 20 = 380. Rows start at
        // y = 10, the last one at 310.
        QImage image(760, 60 * int(std::size(styles)) + 20, QImage::Format_RGB32);
        image.fill(Palette::ink);
        QPainter p(&image);
        int y = 10;
        for (const auto &[name, style] : styles) {
            // The name column is set in one fixed style. Pen and font must then be switched to the
            // row's style before the samples are drawn.
            p.setPen(Palette::muted);
            p.setFont(TextStyles::smallText().font());
            p.drawText(QRect(16, y, 130, 50), Qt::AlignVCenter, QString::fromLatin1(name));
            p.setPen(style.colour);
            p.setFont(style.font());
            p.drawText(QRect(150, y, 290, 50), Qt::AlignVCenter, QStringLiteral("Sita Sharma"));
            p.drawText(QRect(450, y, 300, 50), Qt::AlignVCenter, QStringLiteral("सीता शर्मा"));
            y += 60;
        }
        // The painter must let go of the image before it is saved.
        p.end();
        // The picture is for the eye, so the check is only that saving gave a non-empty result.
        QVERIFY(!zp::test::saveImage(image, QStringLiteral("theme-text-styles")).isEmpty());
    }

    void fontWithFamilyRenamesTheFace_data()
    {
        QTest::addColumn<QString>("file");
        // The two rows feed two containers: a WOFF file, whose tables may be packed, read from the
        // source tree, and a plain OpenType file from the program's resources.
        QTest::newRow("WOFF") << test::sourceFile(
            QStringLiteral("src/kit/assets/fonts/mukta-devanagari-600-normal.woff"));
        QTest::newRow("OpenType") << QStringLiteral(":/fonts/Inter-Medium.otf");
    }
    void fontWithFamilyRenamesTheFace()
    {
        QFETCH(QString, file);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray data = fontWithFamily(in.readAll(), u"Zp Renamed", u"Heavy");
        QVERIFY(!data.isEmpty());
        // Qt returns -1 for data it cannot load, so a valid id shows that the rewritten bytes
        // still form a usable font.
        const int id = QFontDatabase::addApplicationFontFromData(data);
        QVERIFY(id >= 0);
        QCOMPARE(QFontDatabase::applicationFontFamilies(id),
                 QStringList{QStringLiteral("Zp Renamed")});
        // The third argument of fontWithFamily() must come back as the style name of the new
        // family.
        QVERIFY(
            QFontDatabase::styles(QStringLiteral("Zp Renamed")).contains(QStringLiteral("Heavy")));
        // Both rows register the same family. If the first face stayed, it could answer the style
        // lookup for the second row.
        QVERIFY(QFontDatabase::removeApplicationFont(id));
    }

    void fontWithFamilyRefusesDamagedData_data()
    {
        QFile in(test::sourceFile(
            QStringLiteral("src/kit/assets/fonts/mukta-devanagari-400-normal.woff")));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray woff = in.readAll();
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("zlibComplains");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("no font") << QByteArray("<html>not a font</html>") << false;
        QTest::newRow("only the signature") << QByteArray("wOFF") << false;
        // A WOFF header takes 44 bytes and each table entry 20, so the first entry ends at 64 and
        // a cut at 60 falls inside it.
        QTest::newRow("cut in the table list") << woff.left(60) << false;
        // Here the table list can still be read, but it points at data beyond the cut.
        QTest::newRow("cut in the tables") << woff.left(woff.size() / 2) << false;
        QByteArray packed = woff;
        // A WOFF entry is the tag, then the offset, then the packed size, each 4 bytes and
        // big-endian. The byte at tag + 8 is thus the highest of the packed size, and 0x7f there
        // makes it more than two thousand million bytes.
        packed[woff.indexOf("name") + 8] = '\x7f'; // a packed size beyond the file
        QTest::newRow("table past the end") << packed << false;
        QByteArray garbled = woff;
        // Every table's zlib stream broken.
        for (int i = 0; i < qFromBigEndian<quint16>(woff.constData() + 12); ++i) {
            // The table count is a 16-bit number at byte 12, entries start at 44, and the offset
            // sits 4 bytes into each. For i = 2 it is read at 44 + 40 + 4 = 88.
            const int offset = qFromBigEndian<quint32>(woff.constData() + 44 + i * 20 + 4);
            // The first two bytes of a zlib stream are its header. Two zeros do not name the
            // deflate method, so unpacking fails at once.
            garbled[offset] = '\0';
            garbled[offset + 1] = '\0';
        }
        QTest::newRow("broken compression") << garbled << true;
    }
    void fontWithFamilyRefusesDamagedData()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, zlibComplains);
        // The expected warning would otherwise fail the case through init(). ignoreMessage() takes
        // in one message and fails the test if none comes, so the column must be exact. As a
        // second warning is not covered, the conversion has to stop at the first broken table.
        if (zlibComplains)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^qUncompress")));
        QVERIFY(fontWithFamily(data, u"Zp Renamed", u"Regular").isEmpty());
    }

    // Inter lacks Devanagari, so every new size and weight passes through Qt's fallback, which
    // must not reach the test's warning check.
    void devanagariFallbackIsQuiet_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("13 regular") << 13 << int(QFont::Normal);
        QTest::newRow("17 semibold") << 17 << int(QFont::DemiBold);
        QTest::newRow("31 bold") << 31 << int(QFont::Bold);
    }
    void devanagariFallbackIsQuiet()
    {
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        // The style is built by hand because the sizes and weights here are free choices and not
        // those of a named text style.
        const TextStyle style{pixelSize, QFont::Weight(weight), 1.5, Palette::bright};
        QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setFont(style.font());
        p.setPen(Qt::white);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("क्षेत्र"));
        p.end();
        // The main check is the warning rule set in init(), which watches the drawing above. This
        // line adds that the corner stays background.
        QVERIFY(image.pixelColor(0, 0) == QColor(Qt::black));
    }

    void tooltipWaitsFourHundredMs()
    {
        // Read through the application's style, so it fails if applyTheme() does not install its
        // own style there.
        QCOMPARE(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    }

    void inputBorderFollowsFocusAndError_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QColor>("border");
        QTest::newRow("resting") << false << false << Palette::border;
        QTest::newRow("focused") << true << false << Palette::blue;
        QTest::newRow("error") << false << true << Palette::red;
        // Error wins over focus: the border stays red when both hold.
        QTest::newRow("focused with error") << true << true << Palette::red;
    }
    void inputBorderFollowsFocusAndError()
    {
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(QColor, border);
        QWidget window;
        auto *edit = new QLineEdit(&window);
        // Takes the focus in the rows where the tested field must not have it, since Qt may hand
        // the focus to the first field of an active window.
        auto *other = new QLineEdit(&window);
        edit->setGeometry(10, 10, 200, 40);
        other->setGeometry(10, 60, 200, 40);
        // Set before the window is shown, so the field is in its error state from the first time
        // it is drawn.
        edit->setProperty("error", error);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        (focused ? edit : other)->setFocus();
        // Focus may arrive a little after the request, so the check is repeated until it holds or
        // times out.
        QTRY_COMPARE(edit->hasFocus(), focused);
        const QImage image = edit->grab().toImage();
        // The middle of the top edge is clear of rounded corners. At one device pixel per unit the
        // field is 200 by 40, so this reads (100, 0) and the next line reads the fill at (100,
        // 12).
        QCOMPARE(image.pixelColor(image.width() / 2, 0), border);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2 - 8), Palette::ink);
    }

    void scrollbarIsSixPixels()
    {
        QScrollBar bar(Qt::Vertical);
        // The bar is never shown, so its style has to be applied by hand before the size is asked
        // for.
        bar.ensurePolished();
        QCOMPARE(bar.sizeHint().width(), 6);
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
