#pragma once

#include "data/practical_records.h"
#include "features/discussion/discussion_controller.h"
#include "features/live/live_room_screen.h"

#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTextDocument;
class QVariantAnimation;

namespace zp {

class AppButton;
class IconGlyph;
class NoticeBanner;
class PlainLabel;
class SoundwaveVisualizer;

// The page of one group discussion (see LiveRoomScreen). It builds its own session client
// (discussionSourceProvider) for the signed-in token and starts at once. The private notes
// belong to the page, not to the room, so no change of the room touches them.
class DiscussionScreen final : public LiveRoomScreenOf<DiscussionController> {
    Q_OBJECT
public:
    static constexpr int kWaveHeight = 90;
    static constexpr int kCaptionLines = 5;

    DiscussionScreen(QWidget *context, std::optional<qint64> postId, InterviewLanguage language,
                     QWidget *parent = nullptr);
    ~DiscussionScreen() override;

    // The texts of the room, from the controller's state.
    [[nodiscard]] static QString stageLabel(const QString &stage);
    [[nodiscard]] static QString clockText(const QString &stage, qint64 elapsedSeconds,
                                           double targetMinutes);
    [[nodiscard]] static QString statusText(const QString &roomState,
                                            const std::optional<Persona> &speaker,
                                            int prepSecondsLeft);
    [[nodiscard]] static QString speakerLabel(const std::optional<Persona> &speaker);

private:
    struct Seat : FadingMark {
        bool you = false;
        QLabel *place = nullptr;
        IconGlyph *icon = nullptr;
    };

    [[nodiscard]] QWidget *buildRoom() override;
    void updateRoom() override;
    void forgetRoom() override;
    [[nodiscard]] QWidget *buildSummary() override;
    void rebuildSeats();
    void updateSeats();

    QTextDocument *m_notes = nullptr;

    // The room, updated in place while live.
    QWidget *m_room = nullptr;
    PlainLabel *m_stage = nullptr;
    PlainLabel *m_clock = nullptr;
    IconGlyph *m_envelope = nullptr;
    PlainLabel *m_topicWaiting = nullptr;
    PlainLabel *m_topicCaption = nullptr;
    PlainLabel *m_topicTitle = nullptr;
    PanelStrip *m_strip = nullptr;
    QWidget *m_seatRow = nullptr;
    SoundwaveVisualizer *m_wave = nullptr;
    PlainLabel *m_status = nullptr;
    QVariantAnimation *m_statusFade = nullptr;
    PlainLabel *m_speakerLabel = nullptr;
    PlainLabel *m_speakerCaption = nullptr;
    PlainLabel *m_youCaption = nullptr;
    QPlainTextEdit *m_notesEdit = nullptr;
    NoticeBanner *m_notice = nullptr;
    PlainLabel *m_noticeText = nullptr;
    AppButton *m_raise = nullptr;
    AppButton *m_done = nullptr;
    std::vector<Seat> m_seats;
    std::optional<bool> m_raiseOn;
    std::optional<bool> m_doneOn;
};

// For the lobby's live-screen factory: the discussion for the post (none: the active post).
[[nodiscard]] QWidget *makeDiscussionScreen(QWidget *context, std::optional<qint64> postId,
                                            InterviewLanguage language);

} // namespace zp
