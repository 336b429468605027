#pragma once

#include "data/practical_records.h"
#include "kit/navigation/page.h"
#include "state/async_value.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zp {

class AppButton;
class PlainLabel;
class Timer;
class TagBadge;
struct AttemptToTrack;
struct TrackedAttempt;
class Container;

// One practical attempt after its upload: paced grading progress, the failure card or the result.
// Shows the attempt tracker's entry for it; when first shown, asks the tracker to load it.
class AttemptScreen final : public Page {
    Q_OBJECT
public:
    // On the container of `context`'s window, which outlives the screen.
    AttemptScreen(const QWidget *context, qint64 attemptId, QString title,
                  std::optional<qint64> timeLimitSeconds, QWidget *parent = nullptr);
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
    [[nodiscard]] AttemptToTrack loadRequest() const;
    void watchLoad();
    void showLoad(const AsyncValue<PracticalAttempt> &load);
    void retryLoad();
    [[nodiscard]] QCoro::Task<void> retryGrading();
    void clearBody();
    void setBody(QWidget *body, Kind kind);
    [[nodiscard]] QWidget *buildLoading();
    [[nodiscard]] QWidget *buildProcessing();
    [[nodiscard]] QWidget *buildFailed(const PracticalAttempt &attempt);
    void updateProcessing(const TrackedAttempt &entry);

    qint64 m_attemptId;
    QString m_title;
    std::optional<qint64> m_timeLimitSeconds;
    Container &m_container;
    std::unique_ptr<Timer> m_repaintTimer;
    std::optional<QString> m_loadError;
    bool m_retrying = false;
    bool m_loadStarted = false;

    QVBoxLayout *m_column = nullptr;
    PlainLabel *m_headerTitle = nullptr;
    TagBadge *m_pill = nullptr;
    QWidget *m_body = nullptr;
    Kind m_kind = Kind::none;
    std::shared_ptr<const TrackedAttempt> m_shown; // what the body was built from
    AppButton *m_retryButton = nullptr;
    class ProgressHero *m_hero = nullptr;
    QWidget *m_steps = nullptr;
};

} // namespace zp
