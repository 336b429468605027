#pragma once

#include "features/live/live_controller.h"

#include <QList>
#include <QString>

#include <optional>

namespace zp {

struct TranscriptLine {
    bool fromCandidate = false;
    // A panel line's text grows while the same member goes on speaking.
    QString text;
    std::optional<QString> personaKey; // none for the candidate

    friend bool operator==(const TranscriptLine &, const TranscriptLine &) = default;
};

// What a mock interview knows beyond the live session's state.
struct InterviewState {
    std::optional<Persona> persona;
    int maxTurns = 0;
    int answers = 0;
    QString panelText;
    QList<TranscriptLine> transcript;
    QString yourLastLine; // the text of the last of `transcript` from the candidate
};

// One running mock interview: the panel, who speaks, what is said, the transcript and, at the
// end, the marks.
class InterviewController final : public LiveController {
    Q_OBJECT
public:
    explicit InterviewController(Deps deps, QObject *parent = nullptr);

    [[nodiscard]] const InterviewState &panelState() const { return m_panelState; }
    [[nodiscard]] const std::optional<Persona> &persona() const { return m_panelState.persona; }
    [[nodiscard]] int maxTurns() const { return m_panelState.maxTurns; }
    [[nodiscard]] int answers() const { return m_panelState.answers; }
    [[nodiscard]] const QString &panelText() const { return m_panelState.panelText; }
    [[nodiscard]] const QList<TranscriptLine> &transcript() const
    {
        return m_panelState.transcript;
    }
    [[nodiscard]] const QString &yourLastLine() const { return m_panelState.yourLastLine; }

protected:
    void apply(const InterviewEvent &event) override;
    [[nodiscard]] QString closeTextWhileConnecting(const ConnectionClosed &closed) const override;
    [[nodiscard]] QString connectionLostText() const override;
    [[nodiscard]] QString markingTimeoutText() const override;

private:
    void joinPanelText(const InterviewerText &piece);

    InterviewState m_panelState;
};

} // namespace zp
