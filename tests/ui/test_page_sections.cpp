/*
 * Tests the sections that pages are built from: the header with its exam pill, the upcoming exams
 * list and ticker, the practice hero and the error view. Most tests are table driven, with rows
 * placed on both sides of a limit or covering each missing value. The exam and post helpers supply
 * fixed data, and the number of days is passed in, so no result depends on today's date. Parts are
 * found by object name, by type or, for some labels, by their position among the children.
 */
#include "surface.h"

#include "core/format.h"
#include "data/api_exception.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "ui/backend_error.h"
#include "ui/page_header.h"
#include "ui/practice_hero.h"
#include "ui/upcoming_exams.h"

#include <QTest>

using namespace zp;

// Lets backendErrorTexts carry a std::exception_ptr in a data column. The macro specialises a Qt
// template, so it must stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// The date is always 10 March 2026 and the days are set apart from it, so the two need not agree.
// A test can ask for 3 days or 30 without a clock.
UpcomingExam exam(qint64 postId, ExamKind kind, qint64 days, bool running = false,
                  std::optional<QDate> end = std::nullopt)
{
    UpcomingExam e;
    e.postId = postId;
    e.postName = QStringLiteral("Computer Operator");
    e.kind = kind;
    e.date = QDate(2026, 3, 10);
    e.endDate = end;
    e.daysUntil = days;
    e.running = running;
    return e;
}

// Id and name are fixed, and only the two optional parts vary. Id 7 is also the post id of the
// first exam in the pill test.
PostPackage post(std::optional<QString> level, std::optional<QString> commission)
{
    PostPackage p;
    p.id = 7;
    p.name = QStringLiteral("Nayab Subba");
    p.level = std::move(level);
    p.commission = std::move(commission);
    return p;
}

} // namespace

class TestPageSections : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // The rows pin the limit from both sides: 7 days is still near, 8 is not. The running row uses
    // 30 days, which would be muted by the count alone, to show that running is decided first.
    void nearnessColour_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("days");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("8 days is muted") << false << 8 << Palette::muted;
        QTest::newRow("7 days is amber") << false << 7 << Palette::amber;
        QTest::newRow("today is amber") << false << 0 << Palette::amber;
        QTest::newRow("running is green whatever the days") << true << 30 << Palette::green;
    }
    void nearnessColour()
    {
        QFETCH(bool, running);
        QFETCH(int, days);
        QFETCH(QColor, colour);
        QCOMPARE(examNearnessColour(running, days), colour);
    }

    void kindLabels()
    {
        // The same kind has a short name on a pill and a longer one in a row, so the two functions
        // cannot stand in for each other.
        QCOMPARE(examPillLabel(ExamKind::computer), QStringLiteral("Skill test"));
        QCOMPARE(examRowLabel(ExamKind::computer), QStringLiteral("Computer skill test"));
        QCOMPARE(examRowLabel(ExamKind::discussion), QStringLiteral("Group discussion"));
        QCOMPARE(examPillLabel(ExamKind::interview), QStringLiteral("Interview"));
    }

    void pageHeaderPostLine_data()
    {
        QTest::addColumn<std::optional<QString>>("level");
        QTest::addColumn<std::optional<QString>>("commission");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("badge");
        QTest::newRow("name alone") << std::optional<QString>() << std::optional<QString>()
                                    << QStringLiteral("Nayab Subba") << QString();
        // The level joins the name after a middle dot. The commission goes to the badge, and in
        // another form than it was given: "Lok Sewa" is shown as "Lok Sewa PSC".
        QTest::newRow("with level and commission")
            << std::optional<QString>(QStringLiteral("Level 5"))
            << std::optional<QString>(QStringLiteral("Lok Sewa"))
            << QStringLiteral("Nayab Subba · Level 5") << QStringLiteral("Lok Sewa PSC");
    }
    void pageHeaderPostLine()
    {
        QFETCH(std::optional<QString>, level);
        QFETCH(std::optional<QString>, commission);
        QFETCH(QString, line);
        QFETCH(QString, badge);
        PageHeader header(QStringLiteral("Interview"), post(level, commission), {});
        QCOMPARE(header.findChild<PlainLabel *>(QStringLiteral("page-title"))->text(),
                 QStringLiteral("Interview"));
        auto *postLine = header.findChild<PlainLabel *>(QStringLiteral("page-post"));
        QCOMPARE(postLine->text(), line);
        QCOMPARE(postLine->font().pixelSize(), 16);
        auto *commissionBadge = header.findChild<TagBadge *>(QStringLiteral("page-commission"));
        // A missing badge counts as an empty label, which lets one text column serve both rows.
        QCOMPARE(commissionBadge ? commissionBadge->label() : QString(), badge);
        // The header was given no exams, so there must be no pill at all, not even a hidden one.
        QVERIFY(!header.findChild<ExamPill *>());
    }

    void pageHeaderPillMovesAtSixHundredForty_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // 640 is the first width with the pill beside the title, so the comparison has to include
        // 640 itself. One pixel less puts the pill underneath.
        QTest::newRow("640 beside") << 640 << true;
        QTest::newRow("639 under") << 639 << false;
    }
    void pageHeaderPillMovesAtSixHundredForty()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        // Of the two exams, the pill must speak of the one for post 7, the post in this header,
        // which is also the nearer one at 3 days.
        auto *header =
            new PageHeader(QStringLiteral("Computer test"), post({}, {}),
                           {exam(7, ExamKind::computer, 3), exam(8, ExamKind::interview, 20)});
        header->resize(width, 200);
        Surface surface(header, {width + 20, 240});
        QVERIFY(surface.showActive());
        auto *pill = header->findChild<ExamPill *>(QStringLiteral("exam-pill"));
        QVERIFY(pill);
        QCOMPARE(pill->text(), QStringLiteral("Skill test starts in 3 days"));
        // The expected tooltip goes through plainToolTip too, so this checks the words and the
        // date while leaving the wrapping to that helper.
        QCOMPARE(pill->toolTip(), plainToolTip(QStringLiteral("Computer Operator · ") +
                                               formatDay(QDate(2026, 3, 10))));
        QCOMPARE(header->isWide(), beside);
        auto *title = header->findChild<PlainLabel *>(QStringLiteral("page-title"));
        // isWide() is only a flag, so the real positions are checked too. Beside means level with
        // the top and well to the right of the title; under means below the title's last pixel row
        // and back at the left edge.
        if (beside) {
            QCOMPARE(pill->y(), 0);
            QVERIFY(pill->x() > title->x() + 100);
        } else {
            QVERIFY(pill->y() > title->geometry().bottom());
            QCOMPARE(pill->x(), 0);
        }
    }

    // The accent follows the same limit as the nearness colour, with 7 days in and 8 out. Once an
    // exam is running, the text leaves out the day count, here 2.
    void examPillAccent()
    {
        QVERIFY(ExamPill(exam(1, ExamKind::computer, 7)).isAccented());
        QVERIFY(!ExamPill(exam(1, ExamKind::computer, 8)).isAccented());
        QCOMPARE(ExamPill(exam(1, ExamKind::interview, 2, true)).text(),
                 QStringLiteral("Interview is running"));
    }

    void upcomingExamsFilter_data()
    {
        QTest::addColumn<std::optional<ExamKind>>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<QString>("firstLabel");
        // Without a filter a row must say which kind of exam it is, so the kind comes before the
        // post name. With a filter on one kind that would repeat itself, so only the post name is
        // left and the card turns prominent.
        QTest::newRow("no filter") << std::optional<ExamKind>() << 2 << false
                                   << QStringLiteral("Computer skill test · Computer Operator");
        QTest::newRow("computer only") << std::optional<ExamKind>(ExamKind::computer) << 1 << true
                                       << QStringLiteral("Computer Operator");
        QTest::newRow("interviews: nothing at all")
            << std::optional<ExamKind>(ExamKind::interview) << 0 << false << QString();
    }
    void upcomingExamsFilter()
    {
        QFETCH(std::optional<ExamKind>, kind);
        QFETCH(int, rows);
        QFETCH(bool, prominent);
        QFETCH(QString, firstLabel);
        QWidget page;
        // The section needs a parent here. A top-level widget that was never shown counts as
        // hidden, which would fail the isHidden() check below for the rows that do have exams.
        auto &section = *new UpcomingExams(
            {exam(5, ExamKind::computer, 3), exam(6, ExamKind::discussion, 12)}, kind, {}, &page);
        QCOMPARE(section.rowCount(), rows);
        auto *card = section.findChild<AppCard *>(QStringLiteral("upcoming-exams"));
        // With no matching exam the card is not created at all, and the section hides itself as
        // well.
        QCOMPARE(card != nullptr, rows > 0);
        QCOMPARE(section.isHidden(), rows == 0);
        if (!card)
            return;
        QCOMPARE(card->isProminent(), prominent);
        if (prominent)
            QCOMPARE(card->outlineColour(), withAlpha(Palette::blue, 0.5));
        // The labels are read by position, with the heading at 0 and the first row's name at 1. A
        // PlainLabel added ahead of them in the card shifts these numbers, here and in
        // upcomingExamsRowTexts.
        const auto labels = card->findChildren<PlainLabel *>();
        QCOMPARE(labels.at(0)->text(), QStringLiteral("Upcoming exams"));
        QCOMPARE(labels.at(1)->text(), firstLabel);
    }

    void upcomingExamsRowTexts_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<std::optional<QDate>>("end");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("countdown");
        const QDate first(2026, 3, 10);
        // The end date equals the start date, and the row must show one day, not "to" between two
        // equal dates.
        QTest::newRow("one day") << false << std::optional<QDate>(first) << formatDay(first)
                                 << QStringLiteral("in 3 days");
        QTest::newRow("range") << false << std::optional<QDate>(QDate(2026, 3, 12))
                               << formatDay(first) + QStringLiteral(" to ") +
                                      formatDay(QDate(2026, 3, 12))
                               << QStringLiteral("in 3 days");
        // The exam still carries 3 days, but "Running" takes the place of the countdown. A missing
        // end date shows the start day alone.
        QTest::newRow("running") << true << std::optional<QDate>() << formatDay(first)
                                 << QStringLiteral("Running");
    }
    void upcomingExamsRowTexts()
    {
        QFETCH(bool, running);
        QFETCH(std::optional<QDate>, end);
        QFETCH(QString, days);
        QFETCH(QString, countdown);
        // The heading given here replaces "Upcoming exams", which upcomingExamsFilter gets by
        // passing an empty one.
        UpcomingExams section({exam(5, ExamKind::computer, 3, running, end)}, {},
                              QStringLiteral("Exam dates"));
        const auto labels = section.findChildren<PlainLabel *>();
        QCOMPARE(labels.at(0)->text(), QStringLiteral("Exam dates"));
        // Position 2 follows the heading and the row's name, so this is the date text of the only
        // row.
        QCOMPARE(labels.at(2)->text(), days);
        // The name joins post id and kind, which keeps two exams of the same post apart.
        auto *count = section.findChild<PlainLabel *>(QStringLiteral("countdown-5-computer"));
        QVERIFY(count);
        QCOMPARE(count->text(), countdown);
        // Three days is inside the seven day limit, so a row that is not running is amber here and
        // never muted.
        QCOMPARE(count->color(), running ? Palette::green : Palette::amber);
    }

    void tickerAndBadge()
    {
        QWidget page; // tickers live inside pages, never as windows of their own
        auto *empty = new UpcomingTicker(QList<UpcomingExam>{}, Qt::AlignLeft, &page);
        // With nothing to show the ticker hides itself, as the exams section does.
        QVERIFY(empty->isHidden());
        auto &ticker =
            *new UpcomingTicker({exam(5, ExamKind::interview, 9), exam(6, ExamKind::computer, 1)},
                                Qt::AlignRight, &page);
        QCOMPARE(ticker.objectName(), QStringLiteral("upcoming-ticker"));
        auto *first = ticker.findChild<TagBadge *>(QStringLiteral("countdown-5-interview"));
        QVERIFY(first);
        // The expected text comes from examSays, so this ties the ticker to the shared wording
        // without fixing the words themselves.
        QCOMPARE(first->label(), examSays(QStringLiteral("Interview"), ExamDateWindow{false, 9}));
        QCOMPARE(first->colour(), Palette::muted);
        QVERIFY(ticker.findChild<TagBadge *>(QStringLiteral("countdown-6-computer")));

        // The badge is made without a parent, so nothing else would delete it and the unique_ptr
        // takes it over.
        std::unique_ptr<TagBadge> badge(examBadge(
            QStringLiteral("Skill test"), ExamDateWindow{true, 0}, QStringLiteral("post-exam-3")));
        QCOMPARE(badge->objectName(), QStringLiteral("post-exam-3"));
        QCOMPARE(badge->colour(), Palette::green);
        QVERIFY(badge->fillColour().has_value()); // large
    }

    // The share is remaining divided by total, held between 0 and 1: 2 of 4 gives 0.5, 5 of 4
    // stops at 1.0 and -1 of 4 at 0.0. It has no value when either number is missing or the total
    // is 0, which would otherwise mean dividing by zero.
    void creditsShare_data()
    {
        QTest::addColumn<std::optional<qint64>>("remaining");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<std::optional<double>>("share");
        QTest::newRow("3 of 0: none")
            << std::optional<qint64>(3) << std::optional<qint64>(0) << std::optional<double>();
        QTest::newRow("missing remaining")
            << std::optional<qint64>() << std::optional<qint64>(4) << std::optional<double>();
        QTest::newRow("missing total")
            << std::optional<qint64>(1) << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("5 of 4 is full")
            << std::optional<qint64>(5) << std::optional<qint64>(4) << std::optional<double>(1.0);
        QTest::newRow("half") << std::optional<qint64>(2) << std::optional<qint64>(4)
                              << std::optional<double>(0.5);
        QTest::newRow("negative is empty")
            << std::optional<qint64>(-1) << std::optional<qint64>(4) << std::optional<double>(0.0);
    }
    void creditsShare()
    {
        QFETCH(std::optional<qint64>, remaining);
        QFETCH(std::optional<qint64>, total);
        QFETCH(std::optional<double>, share);
        // An exact comparison works because 0.0, 0.5 and 1.0 have exact binary forms. A row such
        // as 1 of 3 would need more care.
        QCOMPARE(PracticeHero::creditsShare(remaining, total), share);
        PracticeHeroContent content;
        content.kind = ServiceKind::Discussion;
        content.remaining = remaining;
        content.total = total;
        PracticeHero hero(content);
        // The credits widget exists exactly when there is a share. A share of 0.0 is still a
        // value, so an empty balance is shown, while an unknown one is left out.
        QCOMPARE(hero.findChild<QWidget *>(QStringLiteral("practice-hero-credits")) != nullptr,
                 share.has_value());
    }

    void practiceHeroKeysAndButton()
    {
        int starts = 0;
        PracticeHeroContent content;
        content.kind = ServiceKind::Interview;
        content.title = QStringLiteral("Mock interview");
        content.subtitle = QStringLiteral("3 interviews left");
        content.subtitleKey = QStringLiteral("interview-credits");
        content.buttonLabel = QStringLiteral("Start interview");
        content.buttonIcon = QStringLiteral("mic");
        auto *hero = new PracticeHero(content);
        QVERIFY(hero->findChild<HoverCard *>(QStringLiteral("practice-hero-interview")));
        // The card itself must not react to taps; the button is the only way to start.
        QVERIFY(!hero->findChild<HoverCard *>()->isTappable());
        QCOMPARE(hero->findChild<PlainLabel *>(QStringLiteral("interview-credits"))->text(),
                 QStringLiteral("3 interviews left"));
        // onPressed is not set yet, and a hero without an action shows a disabled button instead
        // of one that does nothing.
        QVERIFY(!hero->button()->isEnabled()); // no action
        QVERIFY(hero->button()->isLarge());
        // This hero was never given a parent or put on a surface, so the test deletes it by hand.
        delete hero;
        // The same content is used again with an action added, and a new hero is built from it, so
        // the action is the only difference from the first one.
        content.onPressed = [&starts] { ++starts; };
        auto *wide = new PracticeHero(content);
        wide->resize(800, 200);
        Surface surface(wide, {820, 260});
        QVERIFY(surface.showActive());
        QVERIFY(wide->isWide());
        QTest::mouseClick(wide->button(), Qt::LeftButton);
        QCOMPARE(starts, 1);
        wide->resize(600, 300);
        // The hero is on screen, so its new arrangement may come with later events and the check
        // retries. The two widths show only that the switch lies above 600 and at or below 800.
        QTRY_VERIFY(!wide->isWide());
    }

    void backendErrorTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString cant = QStringLiteral("Can't load this page");
        // The exception carries a message of its own, "Socket closed", but the offline flag wins
        // and the user reads advice about the connection instead.
        QTest::newRow("offline beats the message")
            << std::make_exception_ptr(ApiException(QStringLiteral("Socket closed"), {}, true))
            << QStringLiteral("No internet connection")
            << QStringLiteral("Please check that this computer is online, then press Retry.");
        // A message from the API is shown word for word under the general title.
        QTest::newRow("api message")
            << std::make_exception_ptr(ApiException(QStringLiteral("Your plan has ended."), 403))
            << cant << QStringLiteral("Your plan has ended.");
        // The text of any other exception is meant for developers, so "missing key" must not reach
        // the page and a general sentence takes its place.
        QTest::newRow("parse failure")
            << std::make_exception_ptr(std::runtime_error("missing key")) << cant
            << QStringLiteral("Something went wrong. Please try again.");
        // An exception_ptr can hold any thrown type, here an int. Code that catches only
        // std::exception would let it escape.
        QTest::newRow("not an exception")
            << std::make_exception_ptr(42) << cant
            << QStringLiteral("Something went wrong. Please try again.");
    }
    void backendErrorTexts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, title);
        QFETCH(QString, text);
        int retries = 0;
        int signOuts = 0;
        auto *view = new BackendError(
            error, [&retries] { ++retries; }, [&signOuts] { ++signOuts; });
        view->resize(800, 500);
        Surface surface(view, {820, 520});
        QVERIFY(surface.showActive());
        QCOMPARE(view->findChild<PlainLabel *>(QStringLiteral("backend-error-title"))->text(),
                 title);
        QCOMPARE(view->findChild<PlainLabel *>(QStringLiteral("backend-error-text"))->text(), text);
        // Clicks every button without knowing names or order. The counts below must both be 1, so
        // each callback needs a button of its own, and a further button tied to either one would
        // push its count to 2.
        for (auto *button : view->findChildren<AppButton *>())
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(retries, 1);
        QCOMPARE(signOuts, 1);
        // The view is 800 pixels wide, so a width of at most 560 shows that the text is capped and
        // does not stretch with the page.
        QVERIFY(view->findChild<PlainLabel *>(QStringLiteral("backend-error-text"))->width() <=
                560);
    }
};

QTEST_MAIN(TestPageSections)
#include "test_page_sections.moc"
