/*
 * Builds one tall page from the shared sections with fixed sample data, lays it out at a wide and
 * a narrow width, and saves a picture of each. The helpers make exams and notices, which the test
 * hands to the sections as it stacks them in a column inside a scroll area. The window must be
 * shown and the layout settled before sizes are checked, and the picture is taken last. The checks
 * cover the header's wide or narrow form and the heights of the header and hero; the rest is left
 * to the eye.
 */
#include "data/api_exception.h"
#include "kit/keyboard_scroll.h"
#include "kit/theme.h"
#include "kit/widgets/attempt_tabs.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/service_tiles.h"
#include "kit/widgets/styled_text.h"
#include "ui/backend_error.h"
#include "ui/notice_strip.h"
#include "ui/page_header.h"
#include "ui/practice_hero.h"
#include "ui/upcoming_exams.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {

// The date is counted from a fixed day, not from today, so the pictures do not change with the
// calendar: 5 days gives 23 December 2026, and 21 days gives 8 January 2027. The running flag is
// not derived from the dates; the caller must keep them in agreement.
UpcomingExam exam(qint64 id, const QString &name, ExamKind kind, qint64 days, bool running,
                  std::optional<QDate> end = {})
{
    UpcomingExam e;
    e.postId = id;
    e.postName = name;
    e.kind = kind;
    e.date = QDate(2026, 12, 18).addDays(days);
    e.endDate = end;
    e.daysUntil = days;
    e.running = running;
    return e;
}

AppNotice notice(qint64 id, NoticeLevel level, const QString &text, bool link = false)
{
    AppNotice n;
    n.id = id;
    n.level = level;
    n.message = text;
    // Label and address are set together or not at all, so a notice never gets half a link here.
    if (link) {
        n.linkLabel = QStringLiteral("Read more");
        n.linkUrl = QStringLiteral("https://example.org/notice");
    }
    return n;
}

} // namespace

// The shared page sections on one long page, saved for a person to look at.
class TestSectionsGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void gallery_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        // The widths lie on either side of the 640 that the test expects to separate the header's
        // two forms. The names become file names, so they must differ or the second picture would
        // replace the first.
        QTest::newRow("wide") << 1100 << QStringLiteral("page_sections_gallery");
        QTest::newRow("narrow") << 600 << QStringLiteral("page_sections_gallery_narrow");
    }
    void gallery()
    {
        QFETCH(int, width);
        QFETCH(QString, name);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(width, 2000);
        auto *area = new KeyboardScrollArea(&window);
        // The window has no layout, so the area must be given its full size by hand.
        area->setGeometry(0, 0, width, 2000);
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(28, 24, 28, 24);
        col->setSpacing(20);

        // The samples differ in kind, and the middle one is under way: it starts on day 0, 18
        // December, and ends on the 20th.
        const QList<UpcomingExam> exams = {
            exam(3, QStringLiteral("कम्प्युटर अपरेटर"), ExamKind::computer, 5, false),
            exam(4, QStringLiteral("Nayab Subba"), ExamKind::interview, 0, true,
                 QDate(2026, 12, 20)),
            exam(5, QStringLiteral("Kharidar"), ExamKind::discussion, 21, false)};
        PostPackage post;
        post.name = QStringLiteral("कम्प्युटर अपरेटर");
        post.level = QStringLiteral("Level 5");
        post.commission = QStringLiteral("Lok Sewa");
        col->addWidget(new PageHeader(QStringLiteral("Computer skill test"), post, exams));

        auto *strip = new NoticeStrip(QStringLiteral("computer"));
        // Five notices of five different levels, of which the first alone carries a link.
        strip->setNotices(
            {notice(1, NoticeLevel::info, QStringLiteral("New practical sets were added."), true),
             notice(2, NoticeLevel::success, QStringLiteral("Your payment was approved.")),
             notice(3, NoticeLevel::reminder, QStringLiteral("परीक्षा भोलि सुरु हुन्छ।")),
             notice(4, NoticeLevel::warning, QStringLiteral("Your plan ends in 2 days.")),
             notice(5, NoticeLevel::urgent, QStringLiteral("Grading is delayed today."))});
        col->addWidget(strip);
        col->addWidget(new UpcomingTicker(exams));
        col->addWidget(new UpcomingExams(exams));
        col->addWidget(
            new UpcomingExams(exams, ExamKind::computer, QStringLiteral("Skill test dates")));

        // The subtitle is plain text, not worked out from the counts, so "3 of 5" has to be
        // changed together with remaining and total.
        PracticeHeroContent hero;
        hero.kind = ServiceKind::Interview;
        hero.title = QStringLiteral("Mock interview");
        hero.subtitle = QStringLiteral("3 of 5 interviews left");
        hero.subtitleKey = QStringLiteral("interview-credits");
        hero.remaining = 3;
        hero.total = 5;
        hero.note = QStringLiteral("A panel of three asks one question at a time.");
        hero.buttonLabel = QStringLiteral("Start interview");
        hero.buttonIcon = QStringLiteral("mic");
        hero.onPressed = [] {};
        col->addWidget(new PracticeHero(hero));
        // The middle step has no detail text, so the card is drawn with both kinds of step.
        col->addWidget(new StepsCard(
            QStringLiteral("How it works"),
            {{QStringLiteral("Check your microphone"), QStringLiteral("The lobby tests it first.")},
             {QStringLiteral("Answer the panel"), std::nullopt},
             {QStringLiteral("Read your marks"), QStringLiteral("Marks come within minutes.")}},
            serviceColor(ServiceKind::Interview)));
        col->addWidget(new ServiceTiles(
            QList<ServiceKind>(kServiceKinds.begin(), kServiceKinds.end()), [](ServiceKind) {},
            [](ServiceKind k) -> std::optional<QString> {
                // One kind gets a caption and the others none, which puts both forms of tile in
                // the picture.
                if (k == ServiceKind::Practical)
                    return QStringLiteral("4 sets");
                return std::nullopt;
            }));
        // The counts 3 and 2 are repeated in the placeholder texts below and must be kept in step
        // with them.
        col->addWidget(new AttemptTabs(3, 2, [](AttemptTabs &, AttemptView v) {
            return styledText(v == AttemptView::notAttempted ? QStringLiteral("(list of 3 sets)")
                                                             : QStringLiteral("(list of 2 sets)"),
                              TextStyles::mutedBody());
        }));
        // The exception is wrapped directly, with no throw needed. Both callbacks do nothing,
        // since the test presses no button.
        auto *error = new BackendError(
            std::make_exception_ptr(ApiException(QStringLiteral("x"), {}, true)), [] {}, [] {});
        error->setMinimumHeight(260);
        col->addWidget(error);
        // Takes up the spare height at the bottom; without it the layout could stretch the
        // sections and break the height checks below.
        col->addStretch();
        area->setChild(page);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Layout may settle only after further events, so this keeps trying while they are
        // handled. A page near the area's 2000 shows that it has been given its room.
        QTRY_VERIFY(page->height() >= 1900);
        QCOMPARE(page->findChild<PageHeader *>()->isWide(), width >= 640);
        // Sections are as tall as their content, however much room the page has.
        auto *header = page->findChild<PageHeader *>();
        // The right height depends on the width, as text wraps, so it is asked for at the width
        // the header really got.
        QCOMPARE(header->height(), header->heightForWidth(header->width()));
        auto *heroView = page->findChild<PracticeHero *>();
        QCOMPARE(heroView->height(), heroView->heightForWidth(heroView->width()));
        const QImage image = window.grab().toImage();
        const QString dir = qEnvironmentVariable("ZP_SCREENSHOT_DIR", QDir::tempPath());
        // Saving does not create folders, so the folder is made first; mkpath also succeeds when
        // it already exists.
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

QTEST_MAIN(TestSectionsGallery)
#include "test_sections_gallery.moc"
