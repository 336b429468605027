// The typing progress card: what each language's row reads and how it is coloured, and where a
// row leads.
#include "dashboard_records.h"
#include "ui_kit.h"

#include "features/dashboard/typing_progress_card.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

using namespace zp;
using namespace zp::test;

namespace {

// Stands for an absent figure, so the data columns can stay plain doubles instead of optionals.
constexpr double kNone = -1;

// Every negative figure becomes an empty optional, while 0 stays a real value: given(-1) is empty,
// given(0.0) holds 0. A row therefore cannot ask for a real negative figure.
std::optional<double> given(double value)
{
    return value < 0 ? std::nullopt : std::optional<double>(value);
}

} // namespace

// Lets the two enums travel through addColumn() and QFETCH, which carry each value in a QVariant.
Q_DECLARE_METATYPE(TypingLanguage)
Q_DECLARE_METATYPE(ComputerTab)

class TestTypingProgressCard : public QObject {
    Q_OBJECT

    std::unique_ptr<zp::Container> m_c;
    // Declared after m_c so that it is destroyed before it even when cleanup() has not run:
    // members go in reverse order, and the cards die with this window.
    std::unique_ptr<QWidget> m_window;
    // What the card asked the program to show: app wires the shell in.
    QList<std::pair<Section, std::optional<ComputerTab>>> m_opened;

    // Builds the card as a child of m_window, so the pointer is good until cleanup() resets the
    // window. It needs the layout that init() installs. The window is shown here because a child
    // widget does not count as visible before its window does.
    TypingProgressCard *card(const QList<TypingProgress> &progress)
    {
        auto *c = new TypingProgressCard(progress, m_window.get());
        m_window->layout()->addWidget(c);
        m_window->show();
        return c;
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // Any warning fails the running test. Qt Test drops the pattern when a test function ends,
        // so it is set again here and not once in initTestCase().
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_opened.clear();
        // The provider that opens a section is replaced by one that appends to m_opened, so a
        // click can be checked without a shell. One test object serves all rows, which is why the
        // list is cleared first.
        m_c = std::make_unique<zp::Container>(
            std::vector<zp::Override>{sectionOpenerProvider.overrideWithValue(
                SectionOpener([this](Section section, std::optional<ComputerTab> tab) {
                    m_opened.append({section, tab});
                }))});
        m_window = std::make_unique<QWidget>();
        // Attached before any card exists, so a card is built under a window that already has its
        // container.
        m_c->attach(m_window.get());
        new QVBoxLayout(m_window.get());
        m_window->resize(420, 300);
    }
    void cleanup()
    {
        // The window goes first, so its cards are destroyed while the container is still alive.
        m_window.reset();
        m_c.reset();
    }

    void row_data();
    void row();
    void rowOpensItsTab_data();
    void rowOpensItsTab();
    void bothLanguages();
    void newFigures();
};

void TestTypingProgressCard::row_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<double>("best"); // kNone: absent
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("bestWpm");   // kNone: absent
    QTest::addColumn<double>("nextWpm");   // kNone: absent
    QTest::addColumn<double>("nextMarks"); // kNone: absent
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("share");
    QTest::addColumn<QString>("detail");

    // With no attempts the marks read as a dash and not "0 / 2.5", and the detail says "First
    // marks" where a tried language says "Next".
    QTest::newRow("not tried: a dash in grey and the first band")
        << 0 << kNone << 2.5 << kNone << 25.0 << 1.0 << "—" << Palette::muted << 0.0
        << "Not tried yet · First marks: 25 words/min earns 1";
    // The share is 2 / 2.5 = 0.8. An absent next speed is what makes the detail say that the top
    // band is reached.
    QTest::newRow("top band: green at 80 %, speed to one decimal")
        << 3 << 2.0 << 2.5 << 31.24 << kNone << kNone << "2 / 2.5" << Palette::green << 0.8
        << "Best 31.2 words/min · 3 attempts · Top band reached";
    // 1 / 2.5 = 0.4, so the lower edge of amber belongs to amber. A whole speed is written without
    // a decimal, and a single attempt in the singular.
    QTest::newRow("one attempt, exactly 40 % is amber")
        << 1 << 1.0 << 2.5 << 20.0 << 25.0 << 1.5 << "1 / 2.5" << Palette::amber << 0.4
        << "Best 20 words/min · 1 attempt · Next: 25 words/min earns 1.5";
    // The attempts decide whether a language counts as tried, not the best marks: here the marks
    // are absent and read as 0, in red instead of grey.
    QTest::newRow("tried without best marks or speed: 0 in red")
        << 2 << kNone << 2.5 << kNone << 25.0 << 1.0 << "0 / 2.5" << Palette::red << 0.0
        << "Best — words/min · 2 attempts · Next: 25 words/min earns 1";
    QTest::newRow("speed rounded before it is written: 29.96 reads 30")
        << 4 << 1.25 << 2.5 << 29.96 << 35.0 << 2.0 << "1.25 / 2.5" << Palette::amber << 0.5
        << "Best 30 words/min · 4 attempts · Next: 35 words/min earns 2";
    // 31.25 has an exact binary form, so this is a true tie: rounding half to even would give
    // 31.2.
    QTest::newRow("half a tenth rounds up")
        << 2 << 0.5 << 2.5 << 31.25 << 35.0 << 1.0 << "0.5 / 2.5" << Palette::red << 0.2
        << "Best 31.3 words/min · 2 attempts · Next: 35 words/min earns 1";
    QTest::newRow("a next speed without its marks")
        << 2 << 1.0 << 2.5 << 22.0 << 30.0 << kNone << "1 / 2.5" << Palette::amber << 0.4
        << "Best 22 words/min · 2 attempts · Next: 30 words/min";
    QTest::newRow("not tried, next speed without marks")
        << 0 << kNone << 2.5 << kNone << 25.0 << kNone << "—" << Palette::muted << 0.0
        << "Not tried yet · First marks: 25 words/min";
    // 3 / 2.5 = 1.2 is cut to a share of 1, while the text still shows the 3 marks earned.
    QTest::newRow("full marks above the maximum stay a full bar")
        << 5 << 3.0 << 2.5 << 40.0 << kNone << kNone << "3 / 2.5" << Palette::green << 1.0
        << "Best 40 words/min · 5 attempts · Top band reached";
    // The share cannot be found by dividing by 0. It is taken as 0, which also makes the row red
    // although there are marks.
    QTest::newRow("a maximum of 0 is a share of 0")
        << 1 << 1.0 << 0.0 << 20.0 << kNone << kNone << "1 / 0" << Palette::red << 0.0
        << "Best 20 words/min · 1 attempt · Top band reached";
}

void TestTypingProgressCard::row()
{
    QFETCH(int, attempts);
    QFETCH(double, best);
    QFETCH(double, max);
    QFETCH(double, bestWpm);
    QFETCH(double, nextWpm);
    QFETCH(double, nextMarks);
    QFETCH(QString, marks);
    QFETCH(QColor, colour);
    QFETCH(double, share);
    QFETCH(QString, detail);
    TypingProgress p = typing(TypingLanguage::english, "English typing", attempts, given(best), max,
                              given(nextWpm));
    p.bestWpm = given(bestWpm);
    p.nextMarks = given(nextMarks);
    TypingProgressCard *c = card({p});
    QCOMPARE(c->objectName(), QStringLiteral("typing-progress"));
    QVERIFY(findVisible(QStringLiteral("typing-progress-english"), c));
    auto *marksLabel = findVisibleAs<PlainLabel>(QStringLiteral("typing-marks-english"), c);
    QVERIFY(marksLabel);
    QCOMPARE(marksLabel->text(), marks);
    QCOMPARE(marksLabel->color(), colour);
    auto *bar = findVisibleAs<ShareBar>(QStringLiteral("typing-bar-english"), c);
    QVERIFY(bar);
    // QCOMPARE allows doubles a tiny relative difference, so a quotient such as 2 / 2.5 need not
    // match to the last bit. An expected 0 has no such slack.
    QCOMPARE(bar->share(), share);
    QCOMPARE(bar->colour(), colour);
    QCOMPARE(textOf(QStringLiteral("typing-detail-english"), c), detail);
}

void TestTypingProgressCard::rowOpensItsTab_data()
{
    QTest::addColumn<TypingLanguage>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<ComputerTab>("tab");
    QTest::newRow("Nepali") << TypingLanguage::nepali << "typing-progress-nepali"
                            << ComputerTab::nepali;
    QTest::newRow("English") << TypingLanguage::english << "typing-progress-english"
                             << ComputerTab::english;
}

// The card holds one language, and its row must report exactly one opening, in the computer
// section and with the tab of that language. Swapped tabs would pass a check of the section alone.
void TestTypingProgressCard::rowOpensItsTab()
{
    QFETCH(TypingLanguage, language);
    QFETCH(QString, key);
    QFETCH(ComputerTab, tab);
    TypingProgressCard *c = card({typing(language, "Typing", 1, 1.0)});
    QVERIFY(click(key, c));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.front().first, Section::computer);
    QCOMPARE(m_opened.front().second, std::optional<ComputerTab>(tab));
}

void TestTypingProgressCard::bothLanguages()
{
    TypingProgress english = typing(TypingLanguage::english, "English typing", 2, 1.5, 2.5, 30);
    english.bestWpm = 28.4;
    english.nextMarks = 2;
    TypingProgress nepali =
        typing(TypingLanguage::nepali, "Nepali typing", 0, std::nullopt, 2.5, 25);
    nepali.nextMarks = 1;
    TypingProgressCard *c = card({english, nepali});
    // Positions mean nothing until the layout has run, so this comes before the rows are compared.
    QVERIFY(waitUntilLaidOut(m_window.get()));
    QWidget *first = findVisible(QStringLiteral("typing-progress-english"), c);
    QWidget *second = findVisible(QStringLiteral("typing-progress-nepali"), c);
    // Checked before the positions are read, as a row that was not found would be a null pointer.
    // y() and geometry() are both relative to the parent widget.
    QVERIFY(first && second);
    // In the backend's order, one under the other.
    QVERIFY(second->y() >= first->geometry().bottom());
    QCOMPARE(textOf(QStringLiteral("typing-marks-english"), c), QStringLiteral("1.5 / 2.5"));
    QCOMPARE(textOf(QStringLiteral("typing-marks-nepali"), c), QStringLiteral("—"));
    QVERIFY(!saveScreenshot(m_window.get(), QStringLiteral("typing-progress-card")).isEmpty());
}

void TestTypingProgressCard::newFigures()
{
    const TypingProgress english = typing(TypingLanguage::english, "English typing", 1, 1.0);
    TypingProgressCard *c = card({english});
    // A QPointer turns null when its widget is deleted, which is how the test later sees that the
    // old row has gone.
    QPointer<QWidget> row = findVisible(QStringLiteral("typing-progress-english"), c);
    QVERIFY(row);

    // The same figures again, as after a dashboard refresh: the row stays.
    c->setProgress({english});
    // Compares the widgets themselves and not their texts: a rebuilt row with the same figures
    // would fail here.
    QCOMPARE(findVisible(QStringLiteral("typing-progress-english"), c), row.data());

    // Better marks: the row reads them.
    TypingProgress better = english;
    better.attempts = 2;
    better.bestMarks = 2.5;
    c->setProgress({better});
    // Waits with the event loop running, since a deferred delete happens only once events are
    // handled. The texts are read after the old row is gone, so the lookup cannot find it.
    QTRY_VERIFY(!row);
    QCOMPARE(textOf(QStringLiteral("typing-marks-english"), c), QStringLiteral("2.5 / 2.5"));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestTypingProgressCard)
#include "test_typing_progress_card.moc"
