/*
 * Checks that icon names resolve to the right code points, that the icon font really holds the
 * glyphs in use, and that painting an icon uses the requested colour. The theme is applied once to
 * the application before the cases run. The name table and the font are tested apart, because a
 * name can have a code point for which the font has no glyph.
 */
#include "kit/icons.h"
#include "kit/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace zp;

class TestIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Qt Test drops this rule when a test function ends, so it is set again in init(), which runs
    // before each function and data row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void namesMapToGlyphs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("expected");
        QTest::newRow("arrow_back") << QStringLiteral("arrow_back") << 0xe5c4u;
        QTest::newRow("first of the table") << QStringLiteral("10k") << 0xe951u;
        QTest::newRow("rounded falls back to plain")
            << QStringLiteral("warning_amber_rounded") << 0xf083u;
        QTest::newRow("outlined falls back to plain")
            << QStringLiteral("print_outlined") << 0xe8adu;
        QTest::newRow("own outline icon kept") << QStringLiteral("info_outline") << 0xe88fu;
        QTest::newRow("unknown") << QStringLiteral("no_such_icon") << 0u;
        // Taking the suffix away leaves "no_such", which is just as unknown, so the fallback must
        // end with no code and not with some default glyph.
        QTest::newRow("unknown with suffix") << QStringLiteral("no_such_rounded") << 0u;
        QTest::newRow("empty") << QString() << 0u;
    }
    void namesMapToGlyphs()
    {
        QFETCH(QString, name);
        QFETCH(uint, expected);
        const auto code = icons::codepoint(name);
        // A missing code becomes 0, so 0 in the expected column means "no such icon", and glyph()
        // must then give an empty string.
        QCOMPARE(code.value_or(0), char32_t(expected));
        QCOMPARE(icons::glyph(name).isEmpty(), expected == 0);
    }

    // Every icon the shared controls and sections name is in the font, not only in the table.
    void iconsInUseAreInTheFont_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"info_outline", "check_circle_outline", "notifications_none", "warning_amber_rounded",
              "error_outline", "open_in_new", "close", "print_outlined", "arrow_back",
              "arrow_forward", "checklist", "check_circle", "calendar_today", "timer", "event",
              "cloud_off", "refresh"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void iconsInUseAreInTheFont()
    {
        QFETCH(QString, name);
        const auto code = icons::codepoint(name);
        QVERIFY(code);
        // The dereference relies on the QVERIFY above, which leaves the function when there is no
        // code.
        QVERIFY(QFontMetrics(icons::font(18)).inFontUcs4(*code));
    }

    void paintDrawsInTheColour()
    {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is cleared before the icon is painted.
        image.fill(Qt::transparent);
        QPainter p(&image);
        icons::paint(p, QRectF(0, 0, 24, 24), u"stop", Palette::green, 24);
        p.end();
        // "stop" is a filled square, so its middle is solid.
        QCOMPARE(image.pixelColor(12, 12), Palette::green);
    }
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
