#pragma once

#include "features/live/lobby_controller.h"
#include "kit/navigation/page.h"
#include "state/state.h"
#include "ui/screen_providers.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class QWidget;

namespace zp {

class AppButton;
class CheckTile;
class LevelMeter;
class PlainLabel;
class StatusBanner;
class SupportCard;

// The two device checks of one lobby.
struct LobbyDevices {
    std::unique_ptr<MicChecker> mic;
    std::unique_ptr<SpeakerTester> speaker;
};
using LobbyDevicesFactory = std::function<LobbyDevices()>;

// A new microphone checker over its own recorder, and a new speaker tester.
[[nodiscard]] LobbyDevices makeLobbyDevices();
inline const Provider<LobbyDevicesFactory> lobbyDevicesProvider{
    [](Ref &) { return LobbyDevicesFactory(&makeLobbyDevices); }};

// The live screen that takes the lobby's place at Start, for the lobby's post (none without one)
// and language. An empty factory: this build has no live screen, and Start leaves the lobby.
using LiveScreenFactory = std::function<QWidget *(
    QWidget *context, RoomKind kind, std::optional<qint64> postId, InterviewLanguage language)>;
inline const Provider<LiveScreenFactory> liveScreenProvider{
    [](Ref &) { return LiveScreenFactory(); }};

// The page every live session passes through: the checks as a banner and one tile per row,
// the session language, the test sound, the support report, and Start. The controller is made
// with the page and disposed with it; its notifications update the page's widgets in place.
class InterviewLobbyScreen final : public Page {
    Q_OBJECT
public:
    // `context` finds the state container; `postId` none (or not one of the candidate's posts)
    // takes the active post of the dashboard as it was loaded.
    InterviewLobbyScreen(QWidget *context, RoomKind kind, std::optional<qint64> postId,
                         QWidget *parent = nullptr);
    ~InterviewLobbyScreen() override;

    [[nodiscard]] LobbyController &controller() const { return *m_controller; }

private:
    void build(const std::optional<PostPackage> &post);
    // The way back, the kind's icon and the title.
    void addHeader(QVBoxLayout *column, QWidget *content);
    // The setup: which post, which language, and what the language asks of the candidate.
    [[nodiscard]] QWidget *setupCard(const std::optional<PostPackage> &post, QWidget *content);
    // One check; the microphone's shows its level, the speaker's plays the test sound.
    [[nodiscard]] CheckTile *checkTile(const LobbyRow &row, QWidget *content);
    void addSpeakerControls(CheckTile *tile);
    // The bar under the page, outside the scrolling part: the checks again, and Start.
    [[nodiscard]] QWidget *actionBar();
    void refresh();
    [[nodiscard]] QCoro::Task<void> start();
    [[nodiscard]] QCoro::Task<void> copyReport();

    RoomKind m_kind;
    Container *m_container;
    LobbyController *m_controller = nullptr;
    AppButton *m_languages[2] = {nullptr, nullptr};
    PlainLabel *m_help = nullptr;
    PlainLabel *m_note = nullptr;
    StatusBanner *m_banner = nullptr;
    QList<CheckTile *> m_tiles;
    LevelMeter *m_meter = nullptr;
    AppButton *m_play = nullptr;
    AppButton *m_yes = nullptr;
    AppButton *m_no = nullptr;
    PlainLabel *m_toneError = nullptr;
    SupportCard *m_support = nullptr;
    AppButton *m_rerun = nullptr;
    AppButton *m_start = nullptr;
};

// For lobbyScreenProvider: the rooms asked for are the lobby's kinds.
[[nodiscard]] QWidget *makeLobbyScreen(QWidget *context, LobbyRoom room,
                                       std::optional<qint64> postId);

} // namespace zp
