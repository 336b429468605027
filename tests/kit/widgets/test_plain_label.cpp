/*
 * Checks that a label which has already answered for other widths gives the same hints, height,
 * lines and pixels as one built for the question, and that huge texts are laid out only in part.
 * made() builds a label from a text and a setup, seen() asks it everything at one width and paints
 * it, and compareWithFresh() sets the two side by side. The used label has to live through the
 * whole width loop, since its earlier answers are what is under test.
 */
#include "core/text_bounds.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"

#include <QFontMetricsF>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

using namespace zp;

namespace {

const QString kLong = QStringLiteral(
    "The practical test records the screen while the candidate works through the tasks; "
    "the recording is uploaded when the last task is done.\nA second paragraph follows.");
const QString kNepali = QStringLiteral("लोक सेवा आयोगको परीक्षाको तयारी गर्ने उम्मेदवारहरूका लागि");

using Setup = std::function<void(PlainLabel &)>;

// A label as the layouts use it, and one made afresh at every question: the first has answered
// for other widths before, the second has nothing to remember.
std::unique_ptr<PlainLabel> made(const QString &text, const Setup &setup)
{
    // The setup runs last, so a row that sets its own style or font wins over the body style given
    // here. An empty setup is skipped, as calling an empty std::function throws.
    auto label = std::make_unique<PlainLabel>(text);
    label->setTextStyle(TextStyles::body());
    if (setup)
        setup(*label);
    return label;
}

// Resizes before grabbing, since the grab renders the label at its current size. The 6 pixels
// beyond the height asked leave room in which vertical alignment can show in the image.
QImage painted(PlainLabel &label, int width)
{
    label.resize(width, label.heightForWidth(width) + 6);
    return label.grab().toImage();
}

// Everything a layout or a person sees of the label at `width`.
struct Seen {
    QSize hint;
    QSize minimum;
    int height;
    QStringList lines;
    QImage image;
};

Seen seen(PlainLabel &label, int width)
{
    // Braces evaluate left to right: both hints are read while the label still has its previous
    // size, and painting, which resizes it, comes last.
    Seen s{label.sizeHint(), label.minimumSizeHint(), label.heightForWidth(width),
           label.visibleLines(width), painted(label, width)};
    return s;
}

// Both labels are last painted at the same width, which makes the isElided() answers comparable
// though the call takes no width. A failed QCOMPARE returns from this helper only, so a caller
// that wants to stop its loop has to look at currentTestFailed() itself.
void compareWithFresh(PlainLabel &label, const QString &text, const Setup &setup, int width)
{
    const Seen kept = seen(label, width);
    auto fresh = made(text, setup);
    const Seen anew = seen(*fresh, width);
    QCOMPARE(kept.hint, anew.hint);
    QCOMPARE(kept.minimum, anew.minimum);
    QCOMPARE(kept.height, anew.height);
    QCOMPARE(kept.lines, anew.lines);
    QCOMPARE(kept.image, anew.image);
    QCOMPARE(label.isElided(), fresh->isElided());
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestPlainLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Set before each row, because Qt Test drops the setting when a test function ends. The
    // pattern matches every message, so a single warning fails the row.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // Widths asked again, and more widths than are kept, give what a fresh label gives.
    void remembersWidthsWithoutChangingThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Setup>("setup");
        QTest::newRow("wrapped") << kLong << Setup();
        QTest::newRow("two lines at most")
            << kLong << Setup([](PlainLabel &l) { l.setMaxLines(2); });
        QTest::newRow("one line, cut")
            << kLong << Setup([](PlainLabel &l) { l.setWordWrap(false); });
        QTest::newRow("Devanagari") << kNepali << Setup();
        QTest::newRow("empty") << QString() << Setup();
        QTest::newRow("centred") << kLong << Setup([](PlainLabel &l) {
            l.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        });
        QTest::newRow("right-aligned, two lines at most") << kLong << Setup([](PlainLabel &l) {
            l.setAlignment(Qt::AlignRight | Qt::AlignTop);
            l.setMaxLines(2);
        });
        QTest::newRow("one line, centred") << kLong << Setup([](PlainLabel &l) {
            l.setWordWrap(false);
            l.setAlignment(Qt::AlignCenter);
        });
        QTest::newRow("tabular figures, right-aligned")
            << QStringLiteral("Attempt 12 of 40, 1:07:09 left") << Setup([](PlainLabel &l) {
                   l.setWordWrap(false);
                   l.setTabularFigures(true);
                   l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
               });
    }
    void remembersWidthsWithoutChangingThem()
    {
        QFETCH(QString, text);
        QFETCH(Setup, setup);
        auto label = made(text, setup);
        // Fifteen questions over eleven different widths: 300 first comes back after a single
        // other width, 80 only after ten others, so both a recent answer and a much older one are
        // asked for again.
        for (const int width :
             {300, 120, 300, 80, 200, 460, 150, 120, 340, 260, 180, 100, 420, 300, 80}) {
            compareWithFresh(*label, text, setup, width);
            if (QTest::currentTestFailed()) {
                qInfo("at width %d", width);
                return;
            }
        }
    }

    // Whatever changes the lines drops what was kept for the old ones.
    void changeLaysOutAgain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Setup>("change");
        // The setup describes the label after the change, for the fresh one to start from; the
        // changed label itself starts without it. Here it is empty, since the new text is read
        // from the label.
        QTest::newRow("text") << QStringLiteral("Short") << Setup()
                              << Setup([](PlainLabel &l) { l.setText(kLong); });
        QTest::newRow("text to Devanagari")
            << kLong << Setup() << Setup([](PlainLabel &l) { l.setText(kNepali); });
        QTest::newRow("font") << kLong << Setup([](PlainLabel &l) {
            QFont f = l.font();
            f.setPixelSize(22);
            l.setFont(f);
        }) << Setup([](PlainLabel &l) {
            QFont f = l.font();
            f.setPixelSize(22);
            l.setFont(f);
        });
        QTest::newRow("style") << kLong << Setup([](PlainLabel &l) {
            l.setTextStyle(TextStyles::headline());
        }) << Setup([](PlainLabel &l) { l.setTextStyle(TextStyles::headline()); });
        QTest::newRow("line limit") << kLong << Setup([](PlainLabel &l) { l.setMaxLines(1); })
                                    << Setup([](PlainLabel &l) { l.setMaxLines(1); });
        QTest::newRow("wrapping") << kLong << Setup([](PlainLabel &l) { l.setWordWrap(false); })
                                  << Setup([](PlainLabel &l) { l.setWordWrap(false); });
        QTest::newRow("one line's text")
            << kLong << Setup([](PlainLabel &l) { l.setWordWrap(false); })
            << Setup([](PlainLabel &l) {
                   // Wrapping goes off first and the line is asked for at a wide and a narrow
                   // width, so the label has given one-line answers for the old text when
                   // setText() replaces it.
                   l.setWordWrap(false);
                   (void)l.visibleLines(2000);
                   (void)l.visibleLines(90);
                   l.setText(kNepali);
               });
        QTest::newRow("alignment after painting")
            << kLong << Setup([](PlainLabel &l) { l.setAlignment(Qt::AlignRight); })
            << Setup([](PlainLabel &l) { l.setAlignment(Qt::AlignRight); });
    }
    void changeLaysOutAgain()
    {
        QFETCH(QString, text);
        QFETCH(Setup, setup);
        QFETCH(Setup, change);
        // The change is made to a label that has laid out its old lines at the widths asked.
        auto label = made(text, {});
        // Without this pass, painting included, the change would meet an unused label and the row
        // would prove nothing.
        for (const int width : {300, 120})
            (void)seen(*label, width);
        change(*label);
        for (const int width : {300, 120})
            compareWithFresh(*label, label->text(), setup, width);
    }

    // However long the text, a label lays out no more than a screenful: its start, cut before
    // an ellipsis, in no more lines than the screen holds, and a long word still wraps.
    void laysOutAScreenfulAtMost_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("width");
        // 1 << 20 is 1,048,576 characters without a space to break at; the messages below come to
        // 16 x 100,000 = 1,600,000 characters and the lines to 5 x 100,000 = 500,000.
        const QString word(1 << 20, u'D');
        QString words;
        for (int i = 0; i < 100'000; ++i)
            words += QStringLiteral("field required; ");
        QString lines;
        for (int i = 0; i < 100'000; ++i)
            lines += QStringLiteral("line\n");
        QTest::newRow("a 1 MiB word, narrow") << word << true << 120;
        QTest::newRow("a 1 MiB word, wide") << word << true << 560;
        QTest::newRow("100,000 messages") << words << true << 560;
        QTest::newRow("100,000 lines") << lines << true << 560;
        QTest::newRow("a 1 MiB word on one line") << word << false << 560;
        // Width 0 is a marker, not a width: the test then sets four lines at most and asks at 300.
        QTest::newRow("a 1 MiB word in four lines at most") << word << true << 0;
    }
    void laysOutAScreenfulAtMost()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(int, width);
        auto label = made(text, [wrap, width](PlainLabel &l) {
            l.setWordWrap(wrap);
            if (width == 0)
                l.setMaxLines(4);
        });
        const int at = width == 0 ? 300 : width;
        // The cut concerns what is laid out; text() still has to return the full length.
        QCOMPARE(label->text().size(), text.size());
        const QStringList shown = label->visibleLines(at);
        const int screen = std::max(480, label->screen()->availableGeometry().height());
        QVERIFY2(label->heightForWidth(at) <= screen, qPrintable(QString::number(shown.size())));
        // The lower bounds keep too short a cut from passing: more than 3 lines under the limit of
        // four, more than 10 when wrapped freely, at least one otherwise. That also makes
        // constLast() valid below.
        QVERIFY(shown.size() > (width == 0 ? 3 : wrap ? 10 : 0));
        QVERIFY(shown.join(QString()).size() <= kShownTextLimit);
        QVERIFY(shown.constLast().endsWith(QChar(0x2026)));
        // A wrapped label asks for a reasonable width; one line for a line's worth of text.
        QVERIFY(label->sizeHint().width() <= (wrap ? std::max(at, 480) : 12 * kShownLineLimit));
        const QFontMetricsF fm(label->font());
        for (const QString &line : shown)
            QVERIFY(fm.horizontalAdvance(line) <= at + 1);
    }
};

QTEST_MAIN(TestPlainLabel)
#include "test_plain_label.moc"
