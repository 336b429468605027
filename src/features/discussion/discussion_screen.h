#pragma once

#include "core/navigation/page.h"
#include "data/models.h"
#include "features/discussion/discussion_controller.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTextDocument;
class QVariantAnimation;
class QVBoxLayout;

namespace zp {

class AppButton;
class IconGlyph;
class NoticeBanner;
class PlainLabel;
class SoundwaveVisualizer;

// The page of one group discussion, from taking the seat to the marks: a waiting view, the room
// while live, the marking view, the summary, or why it could not go on. It builds its own session
// client (discussionSourceProvider) for the signed-in token and starts at once; it can be left
// only while not live or marking, and asks before leaving a live discussion. The private notes
// belong to the page, not to the room, so no change of the room touches them.
class DiscussionScreen final : public Page {
    Q_OBJECT
public:
    static constexpr int kWaveHeight = 90;
    static constexpr int kCaptionLines = 5;

    DiscussionScreen(QWidget *context, std::optional<qint64> postId, InterviewLanguage language,
                     QWidget *parent = nullptr);
    ~DiscussionScreen() override;

    [[nodiscard]] bool canPop() const override;
    void popRefused() override;

    [[nodiscard]] DiscussionController &controller() const { return *m_controller; }
    [[nodiscard]] std::optional<qint64> postId() const { return m_postId; }

    // The texts of the room, from the controller's state.
    [[nodiscard]] static QString stageLabel(const QString &stage);
    [[nodiscard]] static QString clockText(const QString &stage, qint64 elapsedSeconds,
                                           double targetMinutes);
    [[nodiscard]] static QString statusText(const QString &roomState,
                                            const std::optional<Persona> &speaker,
                                            int prepSecondsLeft);
    [[nodiscard]] static QString speakerLabel(const std::optional<Persona> &speaker);

private:
    // A panel chip or a seat: restyled only when its highlight changes, fading over 150 ms.
    struct Mark {
        QString key;
        QFrame *frame = nullptr;
        QLabel *avatar = nullptr;
        QVariantAnimation *fade = nullptr;
        bool on = false;
    };
    struct Seat : Mark {
        bool you = false;
        QLabel *place = nullptr;
        IconGlyph *icon = nullptr;
    };

    enum class CentredMark { spinner, error };

    void onChanged();
    void showPhase();
    [[nodiscard]] QWidget *buildCentred(const QString &key, const QString &title,
                                        const QString &message, CentredMark mark);
    [[nodiscard]] QWidget *buildRoom();
    [[nodiscard]] QWidget *buildSummary();
    void rebuildChips();
    void rebuildSeats();
    void updateRoom();
    void updateSeats();
    void leave();
    void runChecks();
    [[nodiscard]] QCoro::Task<void> confirmLeave();

    std::optional<qint64> m_postId;
    std::unique_ptr<DiscussionController> m_controller;
    QTextDocument *m_notes = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_view = nullptr;
    std::optional<InterviewPhase> m_shownPhase;
    bool m_asking = false;

    // The room, updated in place while live.
    QWidget *m_room = nullptr;
    PlainLabel *m_stage = nullptr;
    PlainLabel *m_clock = nullptr;
    IconGlyph *m_envelope = nullptr;
    PlainLabel *m_topicWaiting = nullptr;
    PlainLabel *m_topicCaption = nullptr;
    PlainLabel *m_topicTitle = nullptr;
    QWidget *m_strip = nullptr;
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
    std::vector<Mark> m_chips;
    std::vector<Seat> m_seats;
    std::optional<bool> m_raiseOn;
    std::optional<bool> m_doneOn;
};

// For the lobby's live-screen factory: the discussion for the post (none: the active post).
[[nodiscard]] QWidget *makeDiscussionScreen(QWidget *context, std::optional<qint64> postId,
                                            InterviewLanguage language);

} // namespace zp
