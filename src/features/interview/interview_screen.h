#pragma once

#include "core/navigation/page.h"
#include "data/models.h"
#include "features/interview/interview_controller.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

namespace zp {

class AppButton;
class NoticeBanner;
class PlainLabel;
class SoundwaveVisualizer;

// The page of one mock interview, from the connection to the marks: a waiting view, the room
// while live, the marking view, the marks, or why it could not go on. It builds its own session
// client (interviewSourceProvider) for the signed-in token and starts at once; it can be left
// only while not live or marking, and asks before ending a live interview.
class InterviewScreen final : public Page {
    Q_OBJECT
public:
    // Below this available height the room scrolls with a wave of kCompactWave.
    static constexpr int kFillFrom = 720;
    static constexpr int kCompactWave = 240;

    InterviewScreen(QWidget *context, std::optional<qint64> postId, InterviewLanguage language,
                    QWidget *parent = nullptr);
    ~InterviewScreen() override;

    [[nodiscard]] bool canPop() const override;
    void popRefused() override;

    [[nodiscard]] InterviewController &controller() const { return *m_controller; }
    [[nodiscard]] std::optional<qint64> postId() const { return m_postId; }

    // The wave's height for the room's available height and the height its area was given.
    [[nodiscard]] static int waveHeightFor(int availableHeight, int waveAreaHeight);
    // The texts of the room, from the controller's state.
    [[nodiscard]] static QString clockText(qint64 elapsedSeconds, double targetMinutes);
    [[nodiscard]] static QString answerText(int answers, int maxTurns, double targetMinutes);
    [[nodiscard]] static QString stateText(const QString &roomState,
                                           const std::optional<Persona> &persona);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Chip {
        QString key;
        QFrame *frame = nullptr;
        QLabel *avatar = nullptr;
        QVariantAnimation *fade = nullptr; // the highlight, 150 ms
        bool on = false;
    };

    enum class CentredMark { none, spinner, error };

    void onChanged();
    void showPhase();
    [[nodiscard]] QWidget *buildCentred(const QString &key, const QString &title,
                                        const QString &message, CentredMark mark,
                                        QVBoxLayout **column = nullptr);
    [[nodiscard]] QWidget *buildLive();
    [[nodiscard]] QWidget *buildEnded();
    void rebuildChips();
    void updateLive();
    void layoutLive();
    void leave();
    void runChecks(std::optional<qint64> postId);
    [[nodiscard]] QCoro::Task<void> confirmLeave();

    std::optional<qint64> m_postId;
    std::unique_ptr<InterviewController> m_controller;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_view = nullptr;
    std::optional<InterviewPhase> m_shownPhase;
    bool m_asking = false;

    // The room, updated in place while live.
    QWidget *m_live = nullptr;
    QWidget *m_room = nullptr;
    QWidget *m_waveArea = nullptr;
    SoundwaveVisualizer *m_wave = nullptr;
    QWidget *m_strip = nullptr;
    PlainLabel *m_clock = nullptr;
    PlainLabel *m_answers = nullptr;
    PlainLabel *m_state = nullptr;
    QVariantAnimation *m_stateFade = nullptr;
    QColor m_stateColour;
    PlainLabel *m_panelCaption = nullptr;
    PlainLabel *m_youCaption = nullptr;
    NoticeBanner *m_notice = nullptr;
    PlainLabel *m_noticeText = nullptr;
    std::vector<Chip> m_chips;
    bool m_compact = true;
};

} // namespace zp
