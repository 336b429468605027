#pragma once

#include "core/navigation/page.h"
#include "data/models.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppButton;
class PlainLabel;
class QVBoxLayout;
class Timer;
class Clock;
class TagBadge;

// The latest fetched copy of an attempt and when it was stored.
struct AttemptSnapshot {
    PracticalAttempt attempt;
    QDateTime seenAt;
};

// What the attempt screen needs of the attempt tracker, the backend and the "viewed attempt"
// holder. The program's implementation forwards to AttemptTracker, ApiClient::reEvaluate and
// currentlyViewedAttempt().
class AttemptFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual std::optional<AttemptSnapshot> entry(qint64 id) const = 0;
    // The tracker's clock.
    [[nodiscard]] virtual QDateTime now() const = 0;
    // Gives the backend failure's message; other failures are thrown.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> trackId(qint64 id, QString title) = 0;
    virtual void track(const PracticalAttempt &attempt, const QString &title) = 0;
    [[nodiscard]] virtual QCoro::Task<PracticalAttempt> reEvaluate(qint64 id) = 0;
    [[nodiscard]] virtual std::optional<qint64> viewedAttempt() const = 0;
    virtual void setViewedAttempt(std::optional<qint64> id) = 0;

Q_SIGNALS:
    // The entry of this attempt changed (a poll, a track, a drop).
    void entryChanged(qint64 id);
};

// One practical attempt after its upload: paced grading progress, the failure card or the result.
class AttemptScreen final : public Page {
    Q_OBJECT
public:
    AttemptScreen(qint64 attemptId, QString title, std::optional<qint64> timeLimitSeconds,
                  AttemptFeed &feed, Clock &clock, QWidget *parent = nullptr);
    ~AttemptScreen() override;

    [[nodiscard]] qint64 attemptId() const { return m_attemptId; }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    [[nodiscard]] bool isRetrying() const { return m_retrying; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Kind { none, loading, processing, failed, result };

    void rebuild(bool force = false);
    void repaint();
    void goBack();
    void runLoad();
    [[nodiscard]] QCoro::Task<void> load();
    [[nodiscard]] QCoro::Task<void> retryGrading();
    void clearBody();
    void setBody(QWidget *body, Kind kind);
    [[nodiscard]] QWidget *buildLoading();
    [[nodiscard]] QWidget *buildProcessing(const AttemptSnapshot &snapshot);
    [[nodiscard]] QWidget *buildFailed(const PracticalAttempt &attempt);
    void updateProcessing(const AttemptSnapshot &snapshot);

    qint64 m_attemptId;
    QString m_title;
    std::optional<qint64> m_timeLimitSeconds;
    QPointer<AttemptFeed> m_feed;
    std::unique_ptr<Timer> m_repaintTimer;
    std::optional<QString> m_loadError;
    bool m_retrying = false;
    bool m_loadStarted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QVBoxLayout *m_column = nullptr;
    PlainLabel *m_headerTitle = nullptr;
    TagBadge *m_pill = nullptr;
    QWidget *m_body = nullptr;
    Kind m_kind = Kind::none;
    std::optional<AttemptSnapshot> m_shown; // what the body was built from
    AppButton *m_retryButton = nullptr;
    class ProgressHero *m_hero = nullptr;
    QWidget *m_steps = nullptr;
};
