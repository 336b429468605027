/*
 * Checks how PlainLabel breaks, cuts and spaces its text and how FlowLayout arranges items in
 * runs. The label tests set a font, ask for lines or for the height at a given width, and compare
 * the answer with font metrics or with the label's own height at a very large width. The flow
 * tests add widgets of fixed size, set the layout's geometry by hand and read the positions back,
 * so no window has to be shown.
 */
#include "kit/theme.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/plain_label.h"

#include <QFontMetricsF>
#include <QTest>

using namespace zp;

namespace {
// Sizes in pixels, not points, keep the expected heights independent of the screen's resolution.
QFont pixelFont(int px)
{
    QFont f;
    f.setPixelSize(px);
    return f;
}
} // namespace

class TestTextAndFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // A short text given exactly the width it asks for stays on one line.
    void naturalWidthHoldsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("weight");
        // The last text has kerning pairs, a double space and letters that may join into
        // ligatures, so its width can differ from the sum of its single letters.
        const QStringList texts{QStringLiteral("Windows & Browser"), QStringLiteral("MS Word"),
                                QStringLiteral("1 task · 12.5 pts"),
                                QStringLiteral("Interview Skills"), QStringLiteral("AVA  fiffl")};
        // 5 texts x 4 sizes x 4 weights give 80 rows, each named after its values so that a
        // failure points to the font.
        for (const QString &text : texts) {
            for (int px : {12, 14, 16, 22}) {
                for (int weight : {400, 500, 600, 700})
                    QTest::addRow("%s %dpx %d", qPrintable(text), px, weight)
                        << text << px << weight;
            }
        }
    }
    void naturalWidthHoldsOneLine()
    {
        QFETCH(QString, text);
        QFETCH(int, px);
        QFETCH(int, weight);
        PlainLabel label(text);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(px);
        font.setWeight(QFont::Weight(weight));
        label.setFont(font);
        const QSize hint = label.sizeHint();
        // At 10000 px each of these texts fits on one line, so equal heights mean that nothing
        // wrapped at the hinted width. A hint even slightly too narrow would add a second line.
        QCOMPARE(label.heightForWidth(hint.width()), label.heightForWidth(10000));
        QCOMPARE(hint.height(), label.heightForWidth(10000));
    }

    void lineLimitEndsInAnEllipsis_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        const QString longText =
            QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
        QTest::newRow("cut at two lines") << longText << 2 << true << 2 << true;
        QTest::newRow("no limit wraps freely") << longText << 0 << true << 4 << false;
        QTest::newRow("short text untouched")
            << QStringLiteral("one two") << 2 << true << 1 << false;
        QTest::newRow("single line cut") << longText << 0 << false << 1 << true;
        // "a" and "b" are short enough, but the dropped third line must still leave an ellipsis on
        // the second.
        QTest::newRow("hard breaks beyond the limit")
            << QStringLiteral("a\nb\nc") << 2 << true << 2 << true;
        QTest::newRow("hard breaks within the limit")
            << QStringLiteral("a\nb") << 2 << true << 2 << false;
    }
    void lineLimitEndsInAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(bool, wrap);
        QFETCH(bool, elided);
        PlainLabel label(text);
        label.setFont(pixelFont(14));
        label.setMaxLines(maxLines);
        label.setWordWrap(wrap);
        // Room for about three words a line.
        const int width =
            int(QFontMetricsF(label.font()).horizontalAdvance(QStringLiteral("three four five")));
        label.resize(width, 200);
        const QStringList lines = label.visibleLines(width);
        // How many lines free wrapping gives depends on the font, so the 4 of that row is taken as
        // a minimum; the other rows must match exactly.
        if (maxLines == 0 && wrap)
            QVERIFY2(lines.size() >= 4, qPrintable(lines.join(QLatin1Char('|'))));
        else
            QTEST(int(lines.size()), "lines");
        // The ellipsis is the single character U+2026, not three dots.
        QCOMPARE(lines.last().endsWith(QChar(0x2026)), elided);
        QCOMPARE(label.isElided(), elided);
        // Text advances are fractional while the width is a whole number, so half a pixel is
        // allowed.
        for (const QString &l : lines)
            QVERIFY(QFontMetricsF(label.font()).horizontalAdvance(l) <= width + 0.5);
    }

    void lineHeightSetsThePitch_data()
    {
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("body 14 px x 1.5") << 1.5 << 14;
        QTest::newRow("Devanagari 16 px x 1.7") << 1.7 << 16;
        QTest::newRow("font's own spacing") << 0.0 << 14;
    }
    void lineHeightSetsThePitch()
    {
        QFETCH(double, multiplier);
        QFETCH(int, pixelSize);
        PlainLabel label(QStringLiteral("a\nb\nc"));
        label.setFont(pixelFont(pixelSize));
        label.setLineHeight(multiplier);
        // A multiplier of 0 stands for the font's own line spacing.
        const qreal pitch =
            multiplier > 0 ? pixelSize * multiplier : QFontMetricsF(label.font()).lineSpacing();
        // Rounded up once for the whole text: 16 x 1.7 = 27.2, and three lines make 81.6, so 82.
        // Rounding each line would give 3 x 28 = 84. With 14 x 1.5 = 21 the height is 63.
        QCOMPARE(label.heightForWidth(400), int(std::ceil(pitch * 3)));
        label.setMaxLines(1);
        QCOMPARE(label.heightForWidth(400), int(std::ceil(pitch)));
    }

    void devanagariGetsTheScriptLineHeight()
    {
        const TextStyle &body = TextStyles::body();
        PlainLabel label;
        label.setTextStyle(body);
        label.setText(QStringLiteral("Typing test"));
        QCOMPARE(label.lineHeight(), body.effectiveLineHeight());
        QCOMPARE(label.font().pixelSize(), body.pixelSize);
        QCOMPARE(label.color(), body.colour);
        label.setText(QStringLiteral("टाइपिङ परीक्षा"));
        // Devanagari text adds 0.2 to the style's line height. setText() has to judge each new
        // text, since the Latin one that follows must bring the plain value back.
        QCOMPARE(label.lineHeight(), body.effectiveLineHeight() + 0.2);
        label.setText(QStringLiteral("back to Latin"));
        QCOMPARE(label.lineHeight(), body.effectiveLineHeight());
    }

    void textIsNeverInterpreted()
    {
        const QString markup = QStringLiteral("<b>Score</b> &amp; <i>rank</i> &&");
        PlainLabel label(markup);
        label.setWordWrap(false);
        // One unchanged line means that no tag was read, &amp; was not decoded and && was not
        // folded into a single ampersand.
        QCOMPARE(label.visibleLines(2000), QStringList{markup});
    }

    void flowWrapsIntoRuns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QPoint>("lastItemAt");
        // Five items of 100 x 30, spacing 10, run spacing 8.
        QTest::newRow("one run") << 1000 << 30 << QPoint(440, 0);
        // Three items need 3 x 100 + 2 x 10 = 320, which just fits. The other two go to a second
        // run at y = 30 + 8 = 38, with the last at x = 110, and the height is 38 + 30 = 68.
        QTest::newRow("three and two") << 320 << 68 << QPoint(110, 38);
        QTest::newRow("exactly three") << 320 << 68 << QPoint(110, 38);
        // Two items would need 210, so each gets its own run: the height is 5 x 30 + 4 x 8 = 182
        // and the last starts at 4 x 38 = 152.
        QTest::newRow("one per run") << 150 << 182 << QPoint(0, 152);
    }
    void flowWrapsIntoRuns()
    {
        QFETCH(int, width);
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 8);
        QList<QWidget *> items;
        for (int i = 0; i < 5; ++i) {
            auto *w = new QWidget;
            w->setFixedSize(100, 30);
            flow->addWidget(w);
            items.append(w);
        }
        QTEST(flow->heightForWidth(width), "height");
        // The host is not shown, so nothing lays the items out until the geometry is set here.
        flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
        QTEST(items.last()->pos(), "lastItemAt");
        QCOMPARE(items.first()->pos(), QPoint(0, 0));
    }

    void flowCentresRuns()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 8);
        flow->setAlignment(Qt::AlignHCenter);
        auto *a = new QWidget;
        a->setFixedSize(100, 30);
        auto *b = new QWidget;
        b->setFixedSize(100, 20);
        flow->addWidget(a);
        flow->addWidget(b);
        flow->setRunAlignment(Qt::AlignVCenter);
        flow->setGeometry(QRect(0, 0, 410, 30));
        // The run is 100 + 10 + 100 = 210 wide, which leaves 200 of the 410, half of it on the
        // left. So a starts at 100 and b at 210; b, 20 high in a run of 30, sits 5 px down.
        QCOMPARE(a->pos(), QPoint(100, 0));
        QCOMPARE(b->pos(), QPoint(210, 5));
    }

    // A row whose chips are all hidden must not ask its parent layout for a negative size.
    void emptyFlowHasNoSize()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 10, 8);
        // Margins count towards a layout's size, so they are cleared to make zero the expected
        // answer.
        flow->setContentsMargins(0, 0, 0, 0);
        QCOMPARE(flow->minimumSize(), QSize(0, 0));
        QCOMPARE(flow->sizeHint(), QSize(0, 0));
        auto *hidden = new QWidget;
        hidden->setFixedSize(100, 30);
        flow->addWidget(hidden);
        // A hidden widget leaves its layout item empty, so neither its size nor a gap may count.
        // Taking one gap fewer than items would give 0 - 10 = -10 here.
        hidden->hide();
        QCOMPARE(flow->minimumSize(), QSize(0, 0));
    }
};

QTEST_MAIN(TestTextAndFlow)
#include "test_text_and_flow.moc"
