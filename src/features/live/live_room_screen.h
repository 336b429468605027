#pragma once

#include "core/navigation/page.h"
#include "data/screen_providers.h"
#include "features/live/fading_marks.h"
#include "features/live/live_controller.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLoggingCategory;
class QStackedWidget;
class QVariantAnimation;

namespace zp {

// `from` moved `t` (0..1) of the way to `to`, channel by channel.
[[nodiscard]] QColor mixColour(const QColor &from, const QColor &to, double t);
// An em dash for a caption that has no words yet.
[[nodiscard]] QString orDash(const QString &text);
// The start of a text, as much as a caption of a few lines can show. A copy: the speaker's
// text, which may grow to a whole long turn, goes on growing in place instead of being copied
// whole for every piece the caption shows.
[[nodiscard]] QString captionText(const QString &text);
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

} // namespace zp
