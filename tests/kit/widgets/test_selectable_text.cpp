/*
 * Checks the labels that selectableText() builds: line height and colour for the script, a
 * selection that returns the exact characters, and a bounded amount held for huge texts. A label
 * may hold its text as plain or as rich text, so the tests judge by selection, by measured height
 * or by the text turned back to plain. Each label is made without a parent, so a unique_ptr owns
 * it.
 */
#include "core/text_bounds.h"
#include "kit/theme.h"
#include "kit/widgets/selectable_text.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>

#include <memory>

using namespace zp;

Q_DECLARE_METATYPE(TextStyle)

namespace {

// "नेपाली भाषा"
const QString kNepali = QStringLiteral("\u0928\u0947\u092A\u093E\u0932\u0940 "
                                       "\u092D\u093E\u0937\u093E");

// The height one more line adds to the label at a width where nothing wraps.
int linePitch(const QString &text, const TextStyle &style)
{
    // Taking the difference of two heights cancels whatever is added once per label, such as
    // margins. It holds while the text fits in 2000 pixels; a text that wrapped would count more
    // than one line.
    std::unique_ptr<QLabel> one(selectableText(text, style));
    std::unique_ptr<QLabel> two(selectableText(text + u'\n' + text, style));
    return two->heightForWidth(2000) - one->heightForWidth(2000);
}

} // namespace

class TestSelectableText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void lineHeightFollowsTheScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextStyle>("style");
        QTest::newRow("Latin body") << QStringLiteral("Saved to C:\\Exam") << TextStyles::body();
        QTest::newRow("Nepali body") << kNepali << TextStyles::body();
        QTest::newRow("Nepali small muted")
            << kNepali << TextStyles::smallText().withColour(Palette::muted);
        // One Devanagari run after a Latin word is enough for the whole label to be expected in
        // the script's line height.
        QTest::newRow("mixed") << QStringLiteral("Error: ") + kNepali << TextStyles::body();
    }
    void lineHeightFollowsTheScript()
    {
        QFETCH(QString, text);
        QFETCH(TextStyle, style);
        const TextStyle expected = scriptStyle(style, text);
        std::unique_ptr<QLabel> label(selectableText(text, style));
        QCOMPARE(label->font().pixelSize(), expected.pixelSize);
        QCOMPARE(label->palette().color(QPalette::WindowText), expected.colour);
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(label->wordWrap());
        if (hasDevanagari(text))
            QCOMPARE(linePitch(text, style), expected.lineHeightPx());
        else // the font's own spacing, as every plain label of the program
            QCOMPARE(linePitch(text, style), QFontMetrics(label->font()).lineSpacing());
    }

    void copiesTheTextAsItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup stays text") << QStringLiteral("<b>bold</b> & <i>x</i>");
        // The entity has to come back as its five characters, not as the single ampersand it means
        // in HTML.
        QTest::newRow("Nepali markup stays text") << kNepali + QStringLiteral(" <b>&amp;</b>");
        // HTML folds a run of spaces into one, so three in a row show whether they survive.
        QTest::newRow("Nepali spaces kept") << kNepali + QStringLiteral("   two");
    }
    void copiesTheTextAsItIs()
    {
        QFETCH(QString, text);
        std::unique_ptr<QLabel> label(selectableText(text, TextStyles::body()));
        label->setSelection(0, int(text.size()));
        QCOMPARE(label->selectedText(), text);
    }

    // A QLabel lays out all it holds: it is given a screenful at most, which still wraps.
    void holdsAScreenfulAtMost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a 1 MiB word") << QString(1 << 20, u'D');
        // Eleven characters and a space, 100,000 times: 1,200,000 characters, with spaces to break
        // at, unlike the word above.
        QTest::newRow("a long Nepali text") << QString(kNepali + u' ').repeated(100'000);
    }
    void holdsAScreenfulAtMost()
    {
        QFETCH(QString, text);
        std::unique_ptr<QLabel> label(selectableText(text, TextStyles::body()));
        // Without the places to break that a run without one is given.
        const QString held = (label->textFormat() == Qt::PlainText
                                  ? label->text()
                                  : QTextDocumentFragment::fromHtml(label->text()).toPlainText())
                                 .remove(QChar(0x200B));
        QVERIFY(held.size() <= kShownTextLimit);
        // This has to hold before the prefix check, where chopped(1) takes the last character off
        // as the ellipsis.
        QVERIFY(held.endsWith(QChar(0x2026)));
        // A run without a break is given places to wrap, which it does.
        QVERIFY(text.startsWith(held.chopped(1)));
        // A label that could not wrap would be equally high at both widths.
        QVERIFY(label->heightForWidth(400) > label->heightForWidth(4000));
    }
};

QTEST_MAIN(TestSelectableText)
#include "test_selectable_text.moc"
