#pragma once

// The kit's window with the navigator, dialog and snack hosts over a container whose dashboard,
// histories, notices and lobby are the test's own, for the interview and discussion sections.

#include "fake_clock.h"
#include "navigator_window.h"
#include "recording_printer.h"
#include "ui_kit.h"

#include "app/screen_wiring.h"
#include "data/api_exception.h"
#include "data/list_providers.h"
#include "data/live_records.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "services/paper_printer_provider.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

namespace zp::test {

struct SectionBackend {
    // None: the dashboard fails to load.
    std::optional<Dashboard> dashboard;
    QList<InterviewRecord> interviews;
    QList<DiscussionRecord> discussions;
    // Set: the history fails with it.
    std::optional<ApiException> historyError;
    int dashboardFetches = 0;
    int interviewFetches = 0;
    int discussionFetches = 0;
    QList<std::pair<LobbyRoom, std::optional<qint64>>> lobbies;
};

inline QCoro::Task<Dashboard> servedDashboard(SectionBackend *b)
{
    ++b->dashboardFetches;
    if (!b->dashboard)
        throw ApiException(QStringLiteral("Server down."), 503, false);
    // A copy: co_return moves from what it is given.
    Dashboard served = *b->dashboard;
    co_return served;
}

// One kind's history, counted; fails while the backend's history error is set.
template <class Record>
QCoro::Task<QList<Record>> servedHistory(SectionBackend *b, const QList<Record> *records,
                                         int *fetches)
{
    ++*fetches;
    if (b->historyError)
        throw *b->historyError;
    QList<Record> served = *records;
    co_return served;
}

inline QCoro::Task<QList<AppNotice>> noNotices(zp::Ref, NoticeQuery)
{
    co_return QList<AppNotice>{};
}

// A finished session's record of the post, begun at 3:07 PM on 5 January 2025.
template <class Record> Record pastRecord(qint64 id, std::optional<qint64> post)
{
    Record r;
    r.id = id;
    r.postId = post;
    r.status = QStringLiteral("completed");
    r.startedAt = QDateTime(QDate(2025, 1, 5), QTime(15, 7));
    return r;
}

// A dashboard with post 12 active (unless `active` is false), the credits of both kinds, and
// an upcoming exam of each kind given.
inline Dashboard dashboardWith(std::optional<QuotaItem> interviews,
                               std::optional<QuotaItem> discussions, bool active = true,
                               QList<ExamKind> upcoming = {})
{
    Dashboard d;
    PostPackage post;
    post.id = 12;
    post.name = QStringLiteral("Computer Operator");
    post.level = QStringLiteral("Fifth level");
    post.commission = QStringLiteral("Lok Sewa Aayog");
    post.subscribed = true;
    d.posts = {post};
    if (active)
        d.activePostId = 12;
    d.interviews = interviews.value_or(QuotaItem{});
    d.discussions = discussions.value_or(QuotaItem{});
    for (ExamKind kind : upcoming) {
        UpcomingExam exam;
        exam.postId = 12;
        exam.postName = post.name;
        exam.kind = kind;
        exam.date = QDate::currentDate().addDays(20);
        exam.daysUntil = 20;
        d.upcoming << exam;
    }
    return d;
}

// What a section's window reads: made before the window, gone after it.
struct SectionParts {
    FakeClock clock;
    SectionBackend backend;
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
};

// The section's providers answered by the parts, over the program's wiring.
inline std::vector<zp::Override> sectionOverrides(SectionParts &parts)
{
    SectionBackend *b = &parts.backend;
    std::vector<zp::Override> overrides{
        clockProvider.overrideWithValue(&parts.clock),
        dashboardProvider.overrideWith([b](zp::Ref) { return servedDashboard(b); }),
        interviewHistoryProvider.overrideWith(
            [b](zp::Ref) { return servedHistory(b, &b->interviews, &b->interviewFetches); }),
        discussionHistoryProvider.overrideWith(
            [b](zp::Ref) { return servedHistory(b, &b->discussions, &b->discussionFetches); }),
        noticesProvider.overrideWith(&noNotices),
        paperPrinterProvider.overrideWithValue(std::shared_ptr<PaperPrinter>(parts.printer)),
        lobbyScreenProvider.overrideWithValue(LobbyScreenFactory(
            [b](QWidget *, LobbyRoom room, std::optional<qint64> postId) -> QWidget * {
                b->lobbies.append({room, postId});
                auto *lobby = new QWidget;
                lobby->setObjectName(QStringLiteral("lobby"));
                return lobby;
            })),
    };
    // Then the program's wiring: Start's road to the lobby.
    for (zp::Override &o : screenOverrides())
        overrides.push_back(std::move(o));
    return overrides;
}

class SectionRig : public SectionParts, public NavigatorWindow {
public:
    SectionRig() : NavigatorWindow(sectionOverrides(*this), Hosts{&clock, true})
    {
        window->resize(1100, 1000);
    }

    // The section page as the shell holds it, shown, with its first fetches settled.
    template <class Page> Page *open()
    {
        auto *page = new Page(home);
        home->layout()->addWidget(page);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        if (!waitUntil([this] { return !findVisible(QStringLiteral("history-loading"), home); }))
            return nullptr;
        return page;
    }
};

// A suite of a section: a fresh rig for every test, closed only once the navigator has settled.
class SectionTest : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<SectionRig> m_rig;

    // The start card of the section `kind` once its credits read `subtitle`: the card's title,
    // the button's label and whether it can be pressed, under the page's title.
    static void checkStartCard(QWidget *page, const QString &kind, const QString &subtitle,
                               const QString &title, const QString &label, bool enabled,
                               const QString &pageTitle)
    {
        QTRY_COMPARE(textOf(kind + QStringLiteral("-credits"), page), subtitle);
        QWidget *card = findVisible(kind + QStringLiteral("-start-card"), page);
        QVERIFY(card);
        const QList<PlainLabel *> texts = card->findChildren<PlainLabel *>();
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.first()->text(), title);
        auto *button =
            qobject_cast<AppButton *>(findVisible(kind + QStringLiteral("-start"), page));
        QVERIFY(button);
        QCOMPARE(button->label(), label);
        QCOMPARE(button->isEnabled(), enabled);
        QCOMPARE(textOf(QStringLiteral("page-title"), page), pageTitle);
    }

    // A click on the history's row `rowKey` opens the record `id` above the section.
    template <class RecordScreen>
    void checkRowOpens(QWidget *page, const QString &rowKey, qint64 id)
    {
        QVERIFY(waitForVisible(rowKey, 5000, page));
        QVERIFY(click(rowKey, page));
        QTRY_VERIFY(qobject_cast<RecordScreen *>(m_rig->nav->top()));
        QCOMPARE(qobject_cast<RecordScreen *>(m_rig->nav->top())->record().id, id);
    }

    // The section page in a window `height` tall, saved as `name` once the row `rowKey` shows.
    template <class Page>
    [[nodiscard]] bool pageShot(int height, const QString &rowKey, const QString &name)
    {
        m_rig->window->resize(1100, height);
        Page *page = m_rig->open<Page>();
        return page && waitForVisible(rowKey, 5000, page) &&
               waitUntilLaidOut(m_rig->window.get()) &&
               !saveScreenshot(m_rig->window.get(), name).isEmpty();
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_rig = std::make_unique<SectionRig>();
    }
    void cleanup()
    {
        if (m_rig)
            QVERIFY(m_rig->settled());
        m_rig.reset();
    }
};

} // namespace zp::test
