#pragma once

#include "core/clock.h"
#include "core/lifetime_guard.h"
#include "data/live_records.h"
#include "data/practical_records.h"
#include "services/device_check.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace zp {

class ApiClient;

enum class RoomKind { interview, discussion };
enum class RowStatus { checking, ok, warn, fail, idle };
enum class SpeakerState { untested, played, heard, notHeard };
enum class LobbyOverall { checking, ready, warnings, blocked };

struct LobbyRow {
    QString id;
    QString label;
    RowStatus status = RowStatus::checking;
    QString detail;
    std::optional<QString> fix;
    bool blocking = false;
    std::optional<qint64> ms;

    friend bool operator==(const LobbyRow &, const LobbyRow &) = default;
};

// Everything the rows are made from; the controller holds one and replaces its fields.
struct LobbyState {
    RoomKind kind = RoomKind::interview;
    bool serverRunning = true;
    std::optional<QString> serverError;
    bool serverOffline = false;
    std::optional<qint64> serverMs;
    std::optional<SystemCheckReport> report;
    MicReading mic;
    bool micTimedOut = false;
    SpeakerState speaker = SpeakerState::untested;
};

// The rows, the verdict and the support report as functions of a state alone.
namespace lobby {

// The slow-answer line starts above this.
inline constexpr qint64 kSlowServerMs = 3000;

// The advice lines that name places of the operating system: the permission switch, the input
// volume and the output choice.
struct PlaceTexts {
    QString micPermission;
    QString mutedInput;
    QString speakerOutput;
    QString soundSystem;
};
[[nodiscard]] PlaceTexts windowsPlaces();
[[nodiscard]] PlaceTexts linuxPlaces();
// The platform's own, chosen by the build.
[[nodiscard]] const PlaceTexts &platformPlaces();
// "windows" on Windows, the kernel's name elsewhere.
[[nodiscard]] QString systemName();

// Server, microphone, speakers, the three outside services, credits.
[[nodiscard]] QList<LobbyRow> rows(const LobbyState &state,
                                   const PlaceTexts &places = platformPlaces());
[[nodiscard]] LobbyOverall overall(const LobbyState &state);
[[nodiscard]] bool canStart(const LobbyState &state);
// "CHECKING", "OK", "WARN", "FAIL", "IDLE".
[[nodiscard]] QString statusName(RowStatus status);
// `computer` is the operating system's name and version, as "Computer: " shows it.
[[nodiscard]] QString reportText(const QList<LobbyRow> &rows, const QDateTime &time,
                                 const QString &computer);
// The system's name (`systemName`), product and kernel version.
[[nodiscard]] QString thisComputer();

} // namespace lobby

// The checks before a live session: the exam server, the microphone (heard within 8 s), the
// speakers (confirmed by the candidate), the backend's outside services and the credits.
class LobbyController final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMicLimit{8000};

    // The collaborators: the checker and the tester are the controller's; the client and the
    // clock are borrowed and must outlive it.
    struct Deps {
        ApiClient &client;
        std::unique_ptr<MicChecker> micChecker;
        std::unique_ptr<SpeakerTester> speakerTester;
        Clock &clock;
    };

    LobbyController(Deps deps, RoomKind kind, std::optional<PostPackage> post,
                    QObject *parent = nullptr);
    ~LobbyController() override;

    // Starts or restarts every check; ends when this run's server check has ended.
    [[nodiscard]] QCoro::Task<void> run();
    [[nodiscard]] QCoro::Task<void> recheckServer();
    // Another language repeats the server check; the same one does nothing.
    void chooseLanguage(InterviewLanguage language);
    // A chime that cannot be played leaves the speaker state as it was and keeps the reason.
    [[nodiscard]] QCoro::Task<void> playTone();
    void confirmSpeaker(bool heard);
    // No notification after this; the microphone test stops and the speaker tester is let go.
    void dispose();

    [[nodiscard]] RoomKind kind() const { return m_state.kind; }
    [[nodiscard]] const std::optional<PostPackage> &post() const { return m_post; }
    [[nodiscard]] std::optional<qint64> postId() const;
    [[nodiscard]] InterviewLanguage language() const { return m_language; }
    [[nodiscard]] const LobbyState &state() const { return m_state; }
    [[nodiscard]] bool serverRunning() const { return m_state.serverRunning; }
    [[nodiscard]] const std::optional<SystemCheckReport> &report() const { return m_state.report; }
    [[nodiscard]] const MicReading &mic() const { return m_state.mic; }
    [[nodiscard]] SpeakerState speaker() const { return m_state.speaker; }
    [[nodiscard]] const std::optional<QString> &toneError() const { return m_toneError; }
    [[nodiscard]] int generation() const { return m_generation; }
    [[nodiscard]] bool disposed() const { return m_lifetime.ended(); }

    [[nodiscard]] QList<LobbyRow> rows() const { return lobby::rows(m_state); }
    [[nodiscard]] LobbyOverall overall() const { return lobby::overall(m_state); }
    [[nodiscard]] bool canStart() const { return lobby::canStart(m_state); }
    [[nodiscard]] QString reportText() const;

Q_SIGNALS:
    void changed();

private:
    void notify();
    int beginServerCheck();
    [[nodiscard]] QCoro::Task<void> checkServer(int generation);
    void restartMic();
    void onReading(const MicReading &reading);
    void onMicTimeout();

    Deps m_deps;
    std::optional<PostPackage> m_post;
    InterviewLanguage m_language;
    LobbyState m_state;
    std::optional<QString> m_toneError;
    int m_generation = 0;
    QMetaObject::Connection m_micReadings;
    std::unique_ptr<Timer> m_micTimer;
    LifetimeGuard m_lifetime;
};

} // namespace zp
