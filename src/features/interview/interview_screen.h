#pragma once

#include "data/practical_records.h"
#include "features/interview/interview_controller.h"
#include "features/live/live_room_screen.h"

#include <QColor>

#include <optional>

class QVariantAnimation;

namespace zp {

class NoticeBanner;
class PlainLabel;
class SoundwaveVisualizer;

// The page of one mock interview (see LiveRoomScreen). It builds its own session client
// (interviewSourceProvider) for the signed-in token and starts at once.
class InterviewScreen final : public LiveRoomScreenOf<InterviewController> {
    Q_OBJECT
public:
    // Below this available height the room scrolls with a wave of kCompactWave.
    static constexpr int kFillFrom = 720;
    static constexpr int kCompactWave = 240;

    InterviewScreen(QWidget *context, std::optional<qint64> postId, InterviewLanguage language,
                    QWidget *parent = nullptr);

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
    [[nodiscard]] QWidget *buildRoom() override;
    void updateRoom() override;
    void forgetRoom() override;
    [[nodiscard]] QWidget *buildSummary() override;
    void layoutLive();

    // The room, updated in place while live.
    QWidget *m_live = nullptr;
    QWidget *m_room = nullptr;
    QWidget *m_waveArea = nullptr;
    SoundwaveVisualizer *m_wave = nullptr;
    PanelStrip *m_strip = nullptr;
    PlainLabel *m_clock = nullptr;
    PlainLabel *m_answers = nullptr;
    PlainLabel *m_state = nullptr;
    QVariantAnimation *m_stateFade = nullptr;
    QColor m_stateColour;
    PlainLabel *m_panelCaption = nullptr;
    PlainLabel *m_youCaption = nullptr;
    NoticeBanner *m_notice = nullptr;
    PlainLabel *m_noticeText = nullptr;
    bool m_compact = true;
};

} // namespace zp
