/*
 * Exercises the notice strip on its own, with notices handed in through setNotices and closed ids
 * through setClosed instead of being fetched. A bar's parts are found by object names that end in
 * the notice id, such as notice-close-2, so those names are part of what is tested. Tests that
 * need clicks, hover, focus or pixels show the strip in a window first, while the others read
 * widget state without one. Together they cover the look of each level, the link button, closing,
 * updating in place, hiding when empty and the Tab order.
 */
#include "surface.h"

#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "ui/notice_strip.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace zp;

namespace {

// The message holds markup around the id, so id 2 gives "Notice <b>2</b>", which
// barsKeysAndPlainText expects back unchanged. Leaving out label and url means no value, which is
// a different case from an empty or blank string.
AppNotice notice(qint64 id, NoticeLevel level, std::optional<QString> label = {},
                 std::optional<QString> url = {})
{
    AppNotice n;
    n.id = id;
    n.message = QStringLiteral("Notice <b>%1</b>").arg(id);
    n.level = level;
    n.linkLabel = std::move(label);
    n.linkUrl = std::move(url);
    return n;
}

} // namespace

class TestNoticeStrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so the widgets of every test are built with the theme
    // already in place.
    void initTestCase() { applyTheme(*qApp); }
    // The pattern matches any text, so a single Qt warning fails the running test. It belongs in
    // init(), which runs before each test and data row, because QTest forgets the setting when a
    // test function ends.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void levelLooks_data()
    {
        // The level travels as an int, a type QTest columns know already, and levelLooks casts it
        // back to NoticeLevel.
        QTest::addColumn<int>("level");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("icon");
        // Each level has its own row with its own colour and icon. A level added to the enum is
        // not tested until it gets a row here.
        QTest::newRow("info") << int(NoticeLevel::info) << Palette::blue
                              << QStringLiteral("info_outline");
        QTest::newRow("success") << int(NoticeLevel::success) << Palette::green
                                 << QStringLiteral("check_circle_outline");
        QTest::newRow("reminder") << int(NoticeLevel::reminder) << Palette::yellow
                                  << QStringLiteral("notifications_none");
        QTest::newRow("warning") << int(NoticeLevel::warning) << Palette::orange
                                 << QStringLiteral("warning_amber_rounded");
        QTest::newRow("urgent") << int(NoticeLevel::urgent) << Palette::red
                                << QStringLiteral("error_outline");
    }
    void levelLooks()
    {
        QFETCH(int, level);
        QFETCH(QColor, colour);
        QFETCH(QString, icon);
        const NoticeLook look = noticeLook(NoticeLevel(level));
        QCOMPARE(look.colour, colour);
        QCOMPARE(look.icon, icon);
    }

    // The one row that expects a button has both a label with visible text and an absolute https
    // URL. Every other row breaks one of these conditions, so a failing row name points at the
    // condition that slipped.
    void linkButtonRule_data()
    {
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<bool>("button");
        using O = std::optional<QString>;
        QTest::newRow("label and https") << O(QStringLiteral("Read more"))
                                         << O(QStringLiteral("https://example.org/a?b=1")) << true;
        QTest::newRow("mail") << O(QStringLiteral("Write to us"))
                              << O(QStringLiteral("mailto:help@example.org")) << false;
        QTest::newRow("url without label")
            << O() << O(QStringLiteral("https://example.org")) << false;
        // A label of spaces is a value, so checking only that the optional is set would let a
        // button without readable text through.
        QTest::newRow("blank label")
            << O(QStringLiteral("  ")) << O(QStringLiteral("https://example.org")) << false;
        QTest::newRow("label without url") << O(QStringLiteral("Read more")) << O() << false;
        // The space inside the host makes QUrl reject the whole address.
        QTest::newRow("does not parse")
            << O(QStringLiteral("Read more")) << O(QStringLiteral("http://exa mple.org")) << false;
        // "/plans" is a valid QUrl but has no scheme or host, so asking QUrl for validity alone is
        // not enough to pass this row.
        QTest::newRow("relative") << O(QStringLiteral("Read more")) << O(QStringLiteral("/plans"))
                                  << false;
        // This URL is absolute and well formed, so only a look at the scheme can turn it down.
        // Handed to the desktop, a file URL could start a local program.
        QTest::newRow("file scheme")
            << O(QStringLiteral("Open"))
            << O(QStringLiteral("file:///C:/Windows/System32/calc.exe")) << false;
        QTest::newRow("script scheme")
            << O(QStringLiteral("Open")) << O(QStringLiteral("javascript:alert(1)")) << false;
    }
    void linkButtonRule()
    {
        QFETCH(std::optional<QString>, label);
        QFETCH(std::optional<QString>, url);
        QFETCH(bool, button);
        QList<QUrl> opened;
        NoticeStrip strip(QStringLiteral("dashboard"));
        // The callback only records the URL, so no browser starts during the test. The list is
        // declared before the strip and so outlives the reference held in the callback.
        strip.setOnOpenLink([&opened](const QUrl &u) { opened << u; });
        strip.setNotices({notice(4, NoticeLevel::info, label, url)});
        auto *link = strip.findChild<AppButton *>(QStringLiteral("notice-link-4"));
        // The button has to exist in every row, also where no link is allowed; the rule shows only
        // in its visibility.
        QVERIFY(link);
        // The strip is never shown here, so isVisible() would be false in every row. isVisibleTo()
        // asks instead whether the button would appear if the strip did.
        QCOMPARE(link->isVisibleTo(&strip), button);
        if (button) {
            QCOMPARE(link->label(), *label);
            QCOMPARE(link->variant(), AppButtonVariant::outline);
            QCOMPARE(link->iconName(), QStringLiteral("open_in_new"));
            link->click();
            // The list must hold exactly one entry, so a click that reported the link twice would
            // fail as well. The expected URL is built from the trimmed text, which for this row
            // equals the text as given.
            QCOMPARE(opened, QList<QUrl>{QUrl(url->trimmed())});
        }
    }

    void barsKeysAndPlainText()
    {
        NoticeStrip strip(QStringLiteral("computer"));
        // The constructor argument becomes the end of the strip's own object name, which keeps
        // strips on different pages apart.
        QCOMPARE(strip.objectName(), QStringLiteral("notices-computer"));
        strip.setNotices({notice(1, NoticeLevel::warning), notice(2, NoticeLevel::urgent)});
        QCOMPARE(strip.barCount(), 2);
        QVERIFY(strip.findChild<QWidget *>(QStringLiteral("notice-1")));
        auto *text = strip.findChild<PlainLabel *>(QStringLiteral("notice-text-2"));
        QCOMPARE(text->text(), QStringLiteral("Notice <b>2</b>")); // shown as written
        auto *close = strip.findChild<IconButton *>(QStringLiteral("notice-close-2"));
        QCOMPARE(close->iconName(), QStringLiteral("close"));
        QCOMPARE(close->toolTip(), QStringLiteral("Close"));
    }

    // A click on the close button reports the id, and the callback plays the owner by passing that
    // id back through setClosed. This happens while the click is still being handled, so the strip
    // must cope with dropping a bar whose own button is in the middle of its click.
    void closingDropsTheBar()
    {
        QList<qint64> closedIds;
        auto *strip = new NoticeStrip(QStringLiteral("interview"));
        strip->resize(600, strip->sizeHint().height());
        Surface surface(strip, {640, 300});
        strip->setOnClose([&closedIds, strip](qint64 id) {
            closedIds << id;
            // The owner adds the id to the run's closed set, which every strip watches.
            strip->setClosed({id});
        });
        strip->setNotices({notice(1, NoticeLevel::info), notice(2, NoticeLevel::success)});
        // The window has to be up before the click, since mouseClick sends its event to a position
        // on a widget that is really laid out.
        QVERIFY(surface.showActive());
        QTest::mouseClick(strip->findChild<IconButton *>(QStringLiteral("notice-close-1")),
                          Qt::LeftButton);
        QCOMPARE(closedIds, QList<qint64>{1});
        QCOMPARE(strip->barCount(), 1);
        // A null result means the bar has already left the strip's object tree. A bar that was
        // merely hidden, or only marked with deleteLater(), would still be found here.
        QVERIFY(!strip->findChild<QWidget *>(QStringLiteral("notice-1")));
        QVERIFY(strip->findChild<QWidget *>(QStringLiteral("notice-2")));
        // Fetched again in the same run, the closed one stays hidden.
        strip->setNotices({notice(1, NoticeLevel::info), notice(2, NoticeLevel::success)});
        // Two notices went in and one bar is left, so setNotices must apply the closed ids it was
        // given earlier and not start afresh.
        QCOMPARE(strip->barCount(), 1);
    }

    // Bars are matched by notice id, not by position or content. Rebuilding them on each fetch
    // would take the focus and hover from under the user, so the test sets both on a button first
    // and looks for them after the update.
    void updatesKeepTheBars()
    {
        auto *strip = new NoticeStrip(QStringLiteral("dashboard"));
        strip->resize(600, 300);
        Surface surface(strip, {640, 340});
        strip->setNotices({notice(1, NoticeLevel::info), notice(2, NoticeLevel::warning)});
        QVERIFY(surface.showActive());
        // A QPointer turns null when its widget is destroyed. With a raw pointer, a new bar that
        // happened to be created at the old address could pass for the old one.
        QPointer<QWidget> bar = strip->findChild<QWidget *>(QStringLiteral("notice-2"));
        QPointer<IconButton> close =
            strip->findChild<IconButton *>(QStringLiteral("notice-close-2"));
        QVERIFY(bar && close);
        close->setFocus(Qt::TabFocusReason);
        Surface::hover(close);

        // Fetched again, changed and in another order, with a link now: the same bar, updated.
        AppNotice changed = notice(2, NoticeLevel::urgent, QStringLiteral("Read more"),
                                   QStringLiteral("https://example.org/news"));
        changed.message = QStringLiteral("Exams move by a week");
        // Notice 2 moves from second place to first, goes from warning to urgent and gains a link,
        // all in one call.
        strip->setNotices({changed, notice(1, NoticeLevel::info)});
        QCOMPARE(strip->findChild<QWidget *>(QStringLiteral("notice-2")), bar.data());
        QVERIFY(close->hasFocus());
        QVERIFY(close->isHovered());
        QCOMPARE(strip->findChild<PlainLabel *>(QStringLiteral("notice-text-2"))->text(),
                 QStringLiteral("Exams move by a week"));
        // The glyph is looked up by type alone, so the test relies on the level icon being the
        // first IconGlyph the search meets inside the bar.
        auto *glyph = bar->findChild<IconGlyph *>();
        QCOMPARE(glyph->name(), noticeLook(NoticeLevel::urgent).icon);
        QCOMPARE(glyph->colour(), Palette::red);
        auto *link = strip->findChild<AppButton *>(QStringLiteral("notice-link-2"));
        QVERIFY(link && link->isVisibleTo(strip));
        QCOMPARE(link->label(), QStringLiteral("Read more"));
        auto *column = strip->layout();
        // Keeping the bar is not enough, it must also have moved: index 0 in the layout is the
        // place of notice 2 in the new list.
        QCOMPARE(column->indexOf(bar), 0);
        // The tint follows the level.
        const QImage image = surface.shot();
        // The point lies 4 pixels in from the bar's left edge at half its height, where plain
        // background is expected. For a bar 40 pixels high that is (4, 20) from its corner; an
        // icon or border reaching that far would break the colour check.
        const QPoint inside = bar->geometry().topLeft() + QPoint(4, bar->height() / 2);
        // A screenshot holds the finished colour, not the translucent tint, so the expected value
        // is red at 0.12 alpha already blended over ink.
        QCOMPARE_COLOUR(image.pixelColor(inside),
                        painting::blend(Palette::ink, withAlpha(Palette::red, 0.12)));

        // The link goes when the notice loses it; closing another bar leaves this one alone.
        strip->setNotices({notice(2, NoticeLevel::urgent), notice(1, NoticeLevel::info)});
        // The link is asked through the pointer taken before this update, so the strip has to hide
        // the button and keep it alive, not delete it.
        QVERIFY(!link->isVisibleTo(strip));
        strip->setClosed({1});
        QCOMPARE(strip->barCount(), 1);
        QCOMPARE(strip->findChild<QWidget *>(QStringLiteral("notice-2")), bar.data());
        QVERIFY(close->hasFocus());
    }

    void nothingLeftTakesNoSpace_data()
    {
        QTest::addColumn<QList<AppNotice>>("notices");
        QTest::addColumn<QSet<qint64>>("closed");
        // The strip cannot tell loading from failure: both reach it as an empty list.
        QTest::newRow("loading or failed") << QList<AppNotice>() << QSet<qint64>();
        QTest::newRow("all closed")
            << QList<AppNotice>{notice(1, NoticeLevel::info), notice(2, NoticeLevel::info)}
            << QSet<qint64>{1, 2};
    }
    void nothingLeftTakesNoSpace()
    {
        QFETCH(QList<AppNotice>, notices);
        QFETCH(QSet<qint64>, closed);
        QWidget page;
        // The page owns the strip and deletes it at the end of the test. The page itself is never
        // shown, so the checks below use isHidden() and isVisibleTo().
        auto &strip = *new NoticeStrip(QStringLiteral("post"), &page);
        // One bar is shown first, so that being hidden later is a change the strip made and not
        // the state it started in.
        strip.setNotices({notice(9, NoticeLevel::info)});
        QVERIFY(!strip.isHidden());
        strip.setNotices(notices);
        // In the "all closed" row both bars exist until this call, so the strip has to hide on a
        // change of the closed set as well as on new notices.
        strip.setClosed(closed);
        QCOMPARE(strip.barCount(), 0);
        // A layout gives no room to a hidden widget, whereas a visible strip without bars could
        // still add the layout's spacing.
        QVERIFY(strip.isHidden());
        QVERIFY(!strip.isVisibleTo(&page));
    }

    // Notices arrive after the page was made; Tab still reaches their buttons where they stand,
    // and inside a bar it goes as the bar reads, the link before the close button, also when a
    // bar gains its link later.
    void tabReachesBarsInPlace()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        // Buttons that do something: only those take the focus.
        auto *before = new AppButton(QStringLiteral("Before"), &page);
        before->setOnPressed([] {});
        column->addWidget(before);
        auto *strip = new NoticeStrip(QStringLiteral("posts"), &page);
        column->addWidget(strip);
        auto *after = new AppButton(QStringLiteral("After"), &page);
        after->setObjectName(QStringLiteral("after"));
        after->setOnPressed([] {});
        column->addWidget(after);
        page.show();
        QApplication::setActiveWindow(&page);
        // Key focus works only in an active window, so the test waits for that before it presses
        // Tab. The strip is still empty at this point.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // Starts from the Before button on each call, then sends Tab to whatever has the focus and
        // notes the name of the widget it lands on. The result is the focus order as a user would
        // meet it, not the order in which the widgets were made.
        const auto tabs = [before](int count) {
            QList<QString> order;
            before->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < count; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                order << QApplication::focusWidget()->objectName();
            }
            return order;
        };
        const auto link = [](qint64 id) {
            return notice(id, NoticeLevel::info, QStringLiteral("Read more"),
                          QStringLiteral("https://example.org/news"));
        };
        // Notice 2 has no link here, so Tab must pass over it: link 1, close 1, close 2, and the
        // fourth press leaves the strip for After.
        strip->setNotices({link(1), notice(2, NoticeLevel::warning)});
        QCOMPARE(tabs(4),
                 (QList<QString>{QStringLiteral("notice-link-1"), QStringLiteral("notice-close-1"),
                                 QStringLiteral("notice-close-2"), QStringLiteral("after")}));
        // Bar 2 already exists with its close button and now gains a link. The link must come
        // before that button, so the fourth press ends on close 2 and no longer gets as far as
        // After.
        strip->setNotices({link(1), link(2)});
        QCOMPARE(tabs(4), (QList<QString>{
                              QStringLiteral("notice-link-1"), QStringLiteral("notice-close-1"),
                              QStringLiteral("notice-link-2"), QStringLiteral("notice-close-2")}));
        // Left to right on screen, too.
        for (const char *id : {"1", "2"}) {
            auto *l =
                strip->findChild<QWidget *>(QStringLiteral("notice-link-") + QLatin1String(id));
            auto *c =
                strip->findChild<QWidget *>(QStringLiteral("notice-close-") + QLatin1String(id));
            QVERIFY(l->x() < c->x());
        }
    }
};

// Makes a main() with a QApplication, which initTestCase needs for qApp. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestNoticeStrip)
#include "test_notice_strip.moc"
