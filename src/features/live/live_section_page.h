#pragma once

#include "core/built_from.h"
#include "core/service_kind.h"
#include "data/live_records.h"
#include "data/practical_records.h"
#include "features/live/live_record_row.h"
#include "state/async_value.h"
#include "state/container.h"
#include "state/future_provider.h"
#include "ui/practice_hero.h"
#include "ui/screen_providers.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <tuple>

class QVBoxLayout;

namespace zp {

class NoticeStrip;
class PageHeader;
class UpcomingExams;

// What tells the interview and the discussion sections apart.
struct LiveSectionSpec {
    QString key;    // of the page
    QString screen; // of the notices
    QString title;
    ExamKind examKind = ExamKind::interview;
    QString examsTitle;
    QString historyHeading;
    QString failurePrefix; // before the load-error text
    QString emptyText;
    // The credits of this kind on the dashboard.
    std::function<QuotaItem(const Dashboard &)> credits;
    // The start card from the post name, remaining, total and the start handler (none: disabled).
    std::function<PracticeHeroContent(std::optional<QString> post, std::optional<qint64> remaining,
                                      std::optional<qint64> total, std::function<void()> start)>
        startCard;
    std::function<QWidget *(QWidget *parent)> howItWorks;
};

// The credits of a start card: the subtitle counts `plural` ("3 of 5 interviews left.", "All 5
// interviews are used. Top up to take more."; without a count, the checks come first), and the
// button reads `startLabel`, or `spentLabel` when none are left and nothing starts.
void setLiveCredits(PracticeHeroContent &card, const QString &plural,
                    std::optional<qint64> remaining, std::optional<qint64> total,
                    std::function<void()> start, const QString &startLabel,
                    const QString &spentLabel);

// A live-session section of the shell: notices, header, the start card with the credits that
// opens the lobby, the next exams of the kind, how it works and the candidate's past sessions.
// Works without a dashboard: no post, and a start button that does nothing.
class LiveSectionPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1000;

    [[nodiscard]] PracticeHero *startCard() const { return m_hero; }
    [[nodiscard]] std::optional<qint64> activePostId() const { return m_activePostId; }

    // A record is listed when it has no post, when there is no active post, or when it is the
    // active post's.
    [[nodiscard]] static bool listed(std::optional<qint64> recordPost,
                                     std::optional<qint64> activePost);

protected:
    LiveSectionPage(LiveSectionSpec spec, QWidget *parent);

    // Watches the dashboard, then keeps `history` to the provider's value; the derived page
    // calls it at the end of its constructor.
    template <class Value>
    void bind(const FutureProvider<Value> &provider, std::optional<AsyncValue<Value>> &history)
    {
        bindDashboard();
        m_historyProvider = &provider;
        Container &container = Container::of(parentWidget() ? parentWidget() : this);
        // Kept alive by another watcher (the hidden dashboard's cards): the list may be old.
        const bool kept = container.isAlive(provider);
        container.watch(provider, this, [this, &history](const AsyncValue<Value> &value) {
            whenIdle([this, &history, value] {
                history = value;
                showHistory();
            });
        });
        if (kept)
            container.invalidate(provider);
    }

    // The history as it stands now, drawn again on every change of it or of the dashboard.
    virtual void showHistory() = 0;
    // The lobby Start opens; the history is fetched again when its route ends.
    [[nodiscard]] virtual LobbyRoom lobbyRoom() const = 0;

    // Runs `step` now while the page is being made, else on the next turn of the event loop:
    // providers change at any moment, also while the window is being torn down (a route that
    // ends as the navigator goes), and widgets are not made in the middle of that.
    void whenIdle(std::function<void()> step);

    void showHistoryLoading();
    void showHistoryFailure(const std::exception_ptr &error);
    // No rows: the empty card.
    void showHistoryRows(const QList<QWidget *> &rows);
    [[nodiscard]] QWidget *historyParent() const;

    // The history as it stands: loading until the first answer, the failure while it fails
    // (a fetch again keeps the rows that are shown until it ends), else the rows of the
    // records `listed` for the active post.
    template <class Record, class RowOf>
    void showHistoryOf(const std::optional<AsyncValue<QList<Record>>> &history, RowOf rowOf)
    {
        if (!history || (!history->hasValue() && !history->hasError())) {
            showHistoryLoading();
            return;
        }
        if (!history->hasValue() || history->hasError()) {
            showHistoryFailure(history->error());
            return;
        }
        QList<QWidget *> rows;
        for (const Record &record : history->value()) {
            if (listed(record.postId, activePostId()))
                rows << rowOf(record);
        }
        showHistoryRows(rows);
    }

    // A card that opens the record with `open` while this page lives.
    template <class Page, class Record>
    [[nodiscard]] static QWidget *recordRow(Page *page, const Record &record,
                                            const LiveRecordRow &content,
                                            void (Page::*open)(const Record &))
    {
        const QPointer<Page> self(page);
        return liveRecordCard(content, [self, record, open] {
            if (self)
                (self->*open)(record);
        });
    }

private:
    void bindDashboard();
    void showDashboard(const Dashboard *dashboard);
    void start();
    [[nodiscard]] static QCoro::Task<void> enterAndRefresh(QPointer<LiveSectionPage> page,
                                                           Dashboard dashboard);
    void setHistoryBody(QWidget *body);

    LiveSectionSpec m_spec;
    const ProviderBase *m_historyProvider = nullptr;
    QVBoxLayout *m_column;
    QWidget *m_noticeSlot;
    QWidget *m_headerSlot;
    QWidget *m_heroSlot;
    NoticeStrip *m_notices = nullptr;
    std::optional<std::optional<qint64>> m_noticePost;
    PageHeader *m_header = nullptr;
    PracticeHero *m_hero = nullptr;
    UpcomingExams *m_exams;
    QWidget *m_historyBody = nullptr;
    std::optional<Dashboard> m_dashboard;
    // What the header and the start card were made from: the same again leaves them be.
    BuiltFrom<std::tuple<std::optional<PostPackage>, QList<UpcomingExam>>> m_headerFrom;
    BuiltFrom<std::tuple<std::optional<QString>, std::optional<qint64>, std::optional<qint64>>>
        m_heroFrom;
    std::optional<qint64> m_activePostId;
    bool m_entering = false; // a lobby opened from here is still on the stack
    bool m_made = false;     // past the first turn of the event loop
};

} // namespace zp
