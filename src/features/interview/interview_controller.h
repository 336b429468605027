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

// One running mock interview: the panel, who speaks, what is said, the transcript and, at the
// end, the marks.
class InterviewController final : public LiveController {
    Q_OBJECT
public:
    explicit InterviewController(InterviewSource *client, Clock &clock = Clock::system(),
                                 QObject *parent = nullptr);

    [[nodiscard]] const std::optional<Persona> &persona() const { return m_persona; }
    [[nodiscard]] int maxTurns() const { return m_maxTurns; }
    [[nodiscard]] int answers() const { return m_answers; }
    [[nodiscard]] const QString &panelText() const { return m_panelText; }
    [[nodiscard]] const QList<TranscriptLine> &transcript() const { return m_transcript; }

protected:
    void apply(const InterviewEvent &event) override;
    [[nodiscard]] QString closeTextWhileConnecting(const ConnectionClosed &closed) const override;
    [[nodiscard]] QString connectionLostText() const override;
    [[nodiscard]] QString markingTimeoutText() const override;

private:
    void joinPanelText(const InterviewerText &piece);

    std::optional<Persona> m_persona;
    int m_maxTurns = 0;
    int m_answers = 0;
    QString m_panelText;
    QList<TranscriptLine> m_transcript;
};

} // namespace zp
