#include "core/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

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
        QTest::newRow("U+08FF just below") << QString(QChar(0x08FF)) << false;
        QTest::newRow("U+0900 first") << QString(QChar(0x0900)) << true;
        QTest::newRow("U+097F last") << QString(QChar(0x097F)) << true;
        QTest::newRow("U+0980 just above (Bengali)") << QString(QChar(0x0980)) << false;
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
        const TextStyle noHeight{14, QFont::Normal, std::nullopt, Palette::bright};
        const QString nepali = QStringLiteral("Officer ") + QChar(0x0915);
        QTest::newRow("body, latin") << TextStyles::body() << QStringLiteral("Officer") << 1.5;
        QTest::newRow("body, one devanagari letter") << TextStyles::body() << nepali << 1.7;
        QTest::newRow("no line height counts as 1.5") << noHeight << nepali << 1.7;
        QTest::newRow("page title") << TextStyles::pageTitle() << nepali << 1.45;
        QTest::newRow("headline") << TextStyles::headline() << nepali << 1.5;
    }
    void scriptStyleLineHeight()
    {
        QFETCH(TextStyle, style);
        QFETCH(QString, text);
        QFETCH(double, expected);
        const TextStyle result = scriptStyle(style, text);
        QVERIFY(qFuzzyCompare(result.effectiveLineHeight(), expected));
        TextStyle rest = result;
        rest.lineHeight = style.lineHeight;
        if (!hasDevanagari(text))
            rest.lineHeight = result.lineHeight;
        QCOMPARE(rest, style); // nothing but the line height changes
    }

    void latinTextKeepsTheStyleWhole()
    {
        const TextStyle noHeight{12, QFont::Medium, std::nullopt, Palette::amber};
        QCOMPARE(scriptStyle(noHeight, u"Interview"), noHeight);
        QVERIFY(!scriptStyle(noHeight, u"Interview").lineHeight.has_value());
    }

    void styleFontUsesInterThenMukta()
    {
        const QFont f = TextStyles::label().font();
        QCOMPARE(f.families(), (QStringList{QStringLiteral("Inter"), QStringLiteral("Mukta")}));
        QCOMPARE(f.pixelSize(), 14);
        QCOMPARE(f.weight(), QFont::Medium);
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("Inter"));
    }

    void bundledFontsCoverLatinDevanagariAndIcons()
    {
        QVERIFY(loadBundledFonts());
        const auto unmerged = [](const char *family) {
            QFont f(QString::fromLatin1(family));
            f.setStyleStrategy(QFont::NoFontMerging);
            return QFontMetrics(f);
        };
        QVERIFY(unmerged("Mukta").inFontUcs4(0x0915));
        QVERIFY(unmerged("Inter").inFontUcs4(U'A'));
        QVERIFY(!unmerged("Inter").inFontUcs4(0x0915));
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
        const TextStyle style{pixelSize, QFont::Weight(weight), 1.5, Palette::bright};
        QImage image(300, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        p.setFont(style.font());
        p.setPen(Qt::white);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("क्षेत्र"));
        p.end();
        QVERIFY(image.pixelColor(0, 0) == QColor(Qt::black));
    }

    void tooltipWaitsFourHundredMs()
    {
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
        QTest::newRow("focused with error") << true << true << Palette::red;
    }
    void inputBorderFollowsFocusAndError()
    {
        QFETCH(bool, focused);
        QFETCH(bool, error);
        QFETCH(QColor, border);
        QWidget window;
        auto *edit = new QLineEdit(&window);
        auto *other = new QLineEdit(&window);
        edit->setGeometry(10, 10, 200, 40);
        other->setGeometry(10, 60, 200, 40);
        edit->setProperty("error", error);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        (focused ? edit : other)->setFocus();
        QTRY_COMPARE(edit->hasFocus(), focused);
        const QImage image = edit->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, 0), border);
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2 - 8), Palette::ink);
    }

    void scrollbarIsSixPixels()
    {
        QScrollBar bar(Qt::Vertical);
        bar.ensurePolished();
        QCOMPARE(bar.sizeHint().width(), 6);
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
