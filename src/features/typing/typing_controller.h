#pragma once

#include "core/clock.h"
#include "core/lifetime_guard.h"
#include "data/api_client.h"
#include "data/typing_records.h"
#include "data/typing_scoring.h"
#include "features/exam/exam_window.h"
#include "services/clipboard_guard.h"
#include "services/word_document.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace zp {

Q_DECLARE_LOGGING_CATEGORY(lcTyping)

enum class TypingPhase { ready, opening, typing, finishing, submitting, submitted, failed };

// What one typing test knows between two of its steps; the page is drawn from it and the set.
struct TypingState {
    NepaliStyle style = NepaliStyle::unicode;
    TypingPhase phase = TypingPhase::ready;
    qint64 remainingSeconds = 0;
    std::optional<QString> openProblem;
    std::optional<QString> submitError;
    std::optional<QString> notice;
    bool notAnswering = false;
    std::optional<TypingAttempt> attempt;
    QString typedText;
    TypingReading reading;
    std::optional<QString> documentPath;
    // The editor's window as its last open gave it (0 before, or when it gave none).
    qint64 wordWindow = 0;
    qint64 pastedEvents = 0;
    qint64 pastedChars = 0;
    int failedReads = 0;
    int reopens = 0;
    qint64 timeTakenSeconds = 0;
};

// Decided from the text itself, whichever style was chosen.
[[nodiscard]] bool typedTextInPreeti(const TypingSetDetail &set, const TypingState &state);
[[nodiscard]] QString typedTextAsUnicode(const TypingSetDetail &set, const TypingState &state);

// One typing test: a new document in the word processor, the app as the timer panel beside it,
// an empty clipboard, the countdown, the live reading from the text read every half second, and
// at the end the raw text sent for marking.
class TypingController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 250;
    // Reads start this long after the previous read began; a slow editor never queues reads.
    static constexpr int kPollEveryMs = 500;
    static constexpr int kSaveEveryMs = 5000;
    static constexpr int kFinalReadTries = 3;
    static constexpr int kFinalReadWaitMs = 300;
    static constexpr int kMaxReopens = 3;
    static constexpr int kNotAnsweringAfter = 6;
    // Typing faster than 15 characters a second, beyond a 40-character allowance, is a paste.
    static constexpr int kPastePerSecond = 15;
    static constexpr int kPasteAllowance = 40;
    static constexpr int kFinalPasteAllowance = 70;

    // The collaborators, borrowed: they must outlive the controller. The raw text is sent for
    // marking through the client. Elapsed time, reads and saves run on the clock's monotonic
    // time; its wall time only names the file.
    struct Deps {
        ApiClient &api;
        WordDocument &word;
        ClipboardGuard &clipboard;
        ExamWindow &window;
        Clock &clock;
        std::function<QString()> documentsDir = &typingDocumentsDirectory;
    };

    TypingController(Deps deps, TypingSetDetail set, QObject *parent = nullptr);
    ~TypingController() override;

    // <Desktop>/ExamFiles/Typing.
    [[nodiscard]] static QString typingDocumentsDirectory();

    // Each does nothing outside the phase it belongs to (start and chooseStyle: ready; abort:
    // typing; retry: failed; finishEarly: typing).
    [[nodiscard]] QCoro::Task<void> start();
    void chooseStyle(NepaliStyle style);
    [[nodiscard]] QCoro::Task<void> finishEarly();
    [[nodiscard]] QCoro::Task<void> retry();
    [[nodiscard]] QCoro::Task<void> abort();
    // No more notifications; a running test lets go of the clipboard, the editor and the panel.
    void dispose();
    // dispose() for a program that quits: ends once the document is closed and the editor's
    // settings put back, and the window given back.
    [[nodiscard]] QCoro::Task<void> closeDown();

    [[nodiscard]] const TypingSetDetail &set() const { return m_set; }
    [[nodiscard]] const QString &passage() const { return m_passage; }
    [[nodiscard]] const TypingState &state() const { return m_state; }
    [[nodiscard]] TypingPhase phase() const { return m_state.phase; }
    [[nodiscard]] NepaliStyle style() const { return m_state.style; }
    [[nodiscard]] qint64 remainingSeconds() const { return m_state.remainingSeconds; }
    [[nodiscard]] const std::optional<QString> &openProblem() const { return m_state.openProblem; }
    [[nodiscard]] const std::optional<QString> &submitError() const { return m_state.submitError; }
    [[nodiscard]] const std::optional<QString> &notice() const { return m_state.notice; }
    [[nodiscard]] bool notAnswering() const { return m_state.notAnswering; }
    [[nodiscard]] const std::optional<TypingAttempt> &attempt() const { return m_state.attempt; }
    [[nodiscard]] const QString &typedText() const { return m_state.typedText; }
    [[nodiscard]] const TypingReading &reading() const { return m_state.reading; }
    [[nodiscard]] const std::optional<QString> &documentPath() const
    {
        return m_state.documentPath;
    }
    [[nodiscard]] qint64 wordWindow() const { return m_state.wordWindow; }
    [[nodiscard]] qint64 pastedEvents() const { return m_state.pastedEvents; }
    [[nodiscard]] qint64 pastedChars() const { return m_state.pastedChars; }
    [[nodiscard]] int failedReads() const { return m_state.failedReads; }
    [[nodiscard]] int reopens() const { return m_state.reopens; }
    [[nodiscard]] qint64 timeTakenSeconds() const { return m_state.timeTakenSeconds; }
    [[nodiscard]] bool disposed() const { return m_lifetime.ended(); }

    [[nodiscard]] qint64 elapsedMs() const;
    [[nodiscard]] qint64 elapsedSeconds() const { return elapsedMs() / 1000; }
    [[nodiscard]] double liveCwpm() const;
    // Decided from the text itself, whichever style was chosen.
    [[nodiscard]] bool typedInPreeti() const;
    [[nodiscard]] QString typedUnicode() const;
    [[nodiscard]] TypingIntegrity integrity() const;

Q_SIGNALS:
    void changed();

private:
    void notify();
    void tick();
    [[nodiscard]] QCoro::Task<void> poll();
    [[nodiscard]] QCoro::Task<void> reopenWord();
    void resumeAfterClose();
    [[nodiscard]] QCoro::Task<void> saveQuietly();
    [[nodiscard]] QCoro::Task<void> finish();
    [[nodiscard]] QCoro::Task<void> submit();
    // The end of a running test, finished or given up: the document closed, then the clipboard
    // and the timer panel let go.
    [[nodiscard]] QCoro::Task<void> closeTest();
    // No more ticks or notifications; true when a test was running.
    bool endLifetime();
    [[nodiscard]] QCoro::Task<void> wait(int ms);
    void failStart(QString problem);
    void countPaste(qint64 added, double allowance);
    void resetAfterAbort();

    TypingSetDetail m_set;
    QString m_passage;
    Deps m_deps;
    TypingState m_state;
    std::unique_ptr<Timer> m_ticker;
    // Monotonic milliseconds.
    std::optional<qint64> m_startedAt;
    std::optional<qint64> m_frozenElapsed;
    qint64 m_lastPollAt = 0;
    qint64 m_lastReadAt = 0;
    qint64 m_lastSaveAt = 0;
    qint64 m_lastLength = 0;
    // When a read first found the editor closed, until the document is open again.
    std::optional<qint64> m_closedSince;
    bool m_polling = false;
    bool m_aborting = false;
    LifetimeGuard m_lifetime;
};

} // namespace zp
