#pragma once

#include "data/practical_records.h"
#include "data/providers.h"
#include "features/live/fading_marks.h"
#include "features/live/live_controller.h"
#include "kit/navigation/page.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLoggingCategory;
class QStackedWidget;
class QVariantAnimation;

namespace zp {

class SoundwaveVisualizer;

// `from` moved `t` (0..1) of the way to `to`, channel by channel.
[[nodiscard]] QColor mixColour(const QColor &from, const QColor &to, double t);
// An em dash for a caption that has no words yet.
[[nodiscard]] QString orDash(const QString &text);
// The start of a text, as much as a caption of a few lines can show. A copy: the speaker's
// text, which may grow to a whole long turn, goes on growing in place instead of being copied
// whole for every piece the caption shows.
[[nodiscard]] QString captionText(const QString &text);
// A room's heading row: its title at the left, then what the room adds at the right.
[[nodiscard]] QHBoxLayout *roomHeader(const QString &title, QWidget *parent);
// The 150 ms highlight fade of a chip, a seat or a status line, owned by `owner`.
[[nodiscard]] QVariantAnimation *markFade(QObject *owner);
// Moves a mark's fade towards on (1) or off (0) from wherever it stands now.
void fadeMark(QVariantAnimation *fade, bool on);

// A panel chip or a seat: repainted as its highlight fades.
struct FadingMark {
    QString key;
    MarkFrame *frame = nullptr;
    MarkAvatar *avatar = nullptr;
    QVariantAnimation *fade = nullptr;
    bool on = false;
};

// The panel's chips, "<prefix>-chip-<key>", in a centred flow; the one of the voice now heard
// fades to blue and has the "highlighted" property.
class PanelStrip final : public QWidget {
public:
    PanelStrip(const QString &prefix, QWidget *parent);

    // Builds the chips again only when the panel's keys changed.
    void setPanel(const QList<Persona> &panel);
    void highlight(const std::optional<QString> &key);

private:
    QString m_prefix;
    std::vector<FadingMark> m_chips;
};

// What tells one live room from the other in the parts they share.
struct LiveRoomTexts {
    QString prefix; // of the keys: "<prefix>-failed", "<prefix>-back", ...
    LobbyRoom lobby;
    QString connectingTitle;
    QString connectingMessage;
    QString endingTitle;
    QString endingMessage;
    QString failedTitle;
    QString leaveKey;
    QString leaveTitle;
    QString leaveText;
    QString leaveYes;
    const char *askingWhat;  // for the log: "asking to end the interview"
    const char *closingWhat; // "closing the interview"
};

// The page of one live session, from the connection to the marks: the waiting views, the room
// while live (the subclass's), the marks (the subclass's), or why it could not go on. It can be
// left only while not live or marking, and asks before leaving a live session.
class LiveRoomScreen : public Page {
    Q_OBJECT
public:
    [[nodiscard]] bool canPop() const override;
    void popRefused() override;

    [[nodiscard]] std::optional<qint64> postId() const { return m_postId; }

protected:
    using LogCategory = const QLoggingCategory &(*)();
    LiveRoomScreen(LiveRoomTexts texts, LogCategory log, std::optional<qint64> postId,
                   QWidget *parent);

    // Shows the first view and starts the session; the subclass's controller is made by now.
    void open(LiveController *controller, const char *startingWhat);
    // From the subclass's destructor: the views read the controller, so they go before it.
    void closeViews();

    // The room is built anew on each entry to the live phase and updated in place meanwhile.
    [[nodiscard]] virtual QWidget *buildRoom() = 0;
    virtual void updateRoom() = 0;
    // Forgets the room's widgets when its view is replaced.
    virtual void forgetRoom() = 0;
    [[nodiscard]] virtual QWidget *buildSummary() = 0;

    // The room's one visualiser, "<prefix>-wave", drawing the controller's level.
    [[nodiscard]] SoundwaveVisualizer *makeWave(int height, QWidget *parent);

    void askToLeave();
    void leave();
    // Puts the lobby of the post (none: the active post) in this page's place.
    void runChecks(std::optional<qint64> postId);

private:
    // A waiting view can be left; a failure can be left or checked again.
    enum class CentredMark { spinner, waiting, error };

    void onChanged();
    void showPhase();
    [[nodiscard]] QWidget *buildCentred(const QString &key, const QString &title,
                                        const QString &message, CentredMark mark);
    [[nodiscard]] QCoro::Task<void> confirmLeave();

    const LiveRoomTexts m_texts;
    const LogCategory m_log;
    std::optional<qint64> m_postId;
    LiveController *m_controller = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_view = nullptr;
    std::optional<InterviewPhase> m_shownPhase;
    bool m_asking = false;
};

// The room's address for the language and the post (none: the active post).
[[nodiscard]] QUrl liveRoomAddress(const AppConfig &config, LobbyRoom room,
                                   InterviewLanguage language, std::optional<qint64> postId);

// A live room's page with the controller of its session, which it opens itself: the room's
// source from `sources` on the room's address, with the signed-in token, on the container's
// clock. The subclass calls open() once its own parts are made.
template <class Controller> class LiveRoomScreenOf : public LiveRoomScreen {
public:
    [[nodiscard]] Controller &controller() const { return *m_controller; }

protected:
    template <class Factory>
    LiveRoomScreenOf(const LiveRoomTexts &texts, LogCategory log, QWidget *context,
                     const zp::Provider<Factory> &sources, InterviewLanguage language,
                     std::optional<qint64> postId, QWidget *parent)
        : LiveRoomScreen(texts, log, postId, parent)
    {
        zp::Container &container = zp::Container::of(context);
        const QUrl address =
            liveRoomAddress(container.read(appConfigProvider), texts.lobby, language, postId);
        auto *source = container.read(sources)(address, container.read(tokenProvider));
        m_controller = std::make_unique<Controller>(
            typename Controller::Deps{.source = source, .clock = *container.read(clockProvider)});
    }
    ~LiveRoomScreenOf() override
    {
        closeViews();
        m_controller->dispose();
    }

    std::unique_ptr<Controller> m_controller;
};

} // namespace zp
