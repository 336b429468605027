/*
 * Runs one typing test in an outside editor. start() opens the document, then takes over the
 * clipboard and the window; tick() drives the countdown, the reads and the saves; finish() reads
 * the text a last time, closes the document and submits the attempt. start(), finish(), retry()
 * and abort() begin only in the phase they expect, and changed() tells listeners that the state is
 * new. A coroutine can resume after the controller is destroyed, so those that use members after a
 * wait take a Watch first and test it before going on.
 */
#include "features/typing/typing_controller.h"

#include "core/async.h"
#include "core/platform.h"
#include "data/api_exception.h"
#include "data/preeti.h"

#include <QDir>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zp {

Q_LOGGING_CATEGORY(lcTyping, "zp.typing")

namespace {

QString openProblemFor(const WordException &e)
{
    const QString &m = e.message();
    // These fragments mark an editor that could not be started at all; any other message is passed
    // on as it came.
    if (m.contains(QStringLiteral("Retrieving the COM class factory")) ||
        m.contains(QStringLiteral("80040154")) || m.contains(QStringLiteral("Word.Application"))) {
        return QStringLiteral("Microsoft Word could not be started. The typing test needs Word "
                              "installed on this computer.");
    }
    return QStringLiteral("Word could not be opened: ") + m;
}

// What a failed step of the editor says, whichever kind of failure it was.
QString reasonOf(const std::exception &e)
{
    if (const auto *word = dynamic_cast<const WordException *>(&e))
        return word->message();
    if (const auto *launch = dynamic_cast<const HelperLaunchError *>(&e))
        return launch->message();
    return QString::fromUtf8(e.what());
}

QString couldNotCreate(const QString &message, const QString &path)
{
    return QStringLiteral("Could not create the document: %1 (%2)").arg(message, path);
}

// Undoes what a start had set going when it cannot go on.
void undoStart(WordDocument &word, ClipboardGuard &guard, ExamWindow &window, bool documentOpen,
               bool guardOn, bool inHud)
{
    // The flags tell how far the start got. The collaborators come in by reference because the
    // controller may be gone by now, and the detached calls let the caller return without waiting.
    if (guardOn)
        guard.stop();
    if (documentOpen)
        startDetached(word.close(), lcTyping(), "closing the typing document");
    if (inHud)
        startDetached(window.exitHud(), lcTyping(), "leaving the timer panel");
}

} // namespace

// The initialisers read m_set and m_deps, not the parameters, which have been moved from. Members
// are initialised in the order of their declaration, so these two must be declared before
// m_passage, m_state and m_ticker.
TypingController::TypingController(Deps deps, TypingSetDetail set, QObject *parent)
    : QObject(parent), m_set(std::move(set)), m_passage(m_set.paragraphs.join(u'\n')),
      m_deps(std::move(deps)), m_state{.remainingSeconds = m_set.timeLimitSeconds,
                                       .reading = readTyping(m_passage, QString())},
      m_ticker(m_deps.clock.createTimer())
{
    // Stopped, never deleted, while the controller lives: the finish runs inside its timeout.
    connect(m_ticker.get(), &Timer::timeout, this, &TypingController::tick);
}

TypingController::~TypingController()
{
    // Does nothing when closeDown() or an earlier dispose() has already ended the lifetime.
    dispose();
}

QString TypingController::typingDocumentsDirectory()
{
    return QDir(DesktopPaths::desktop()).filePath(QStringLiteral("ExamFiles/Typing"));
}

void TypingController::notify()
{
    if (!m_lifetime.ended())
        Q_EMIT changed();
}

qint64 TypingController::elapsedMs() const
{
    // The frozen value is asked first because m_startedAt stays set after the finish; otherwise
    // the time would run on while the attempt is saved and sent.
    if (m_frozenElapsed)
        return *m_frozenElapsed;
    if (!m_startedAt)
        return 0;
    return m_deps.clock.monotonicMs() - *m_startedAt;
}

double TypingController::liveCwpm() const
{
    // The qualifier picks the free function; the bare name would find this method.
    return zp::liveCwpm(m_state.reading.correctWords, elapsedMs());
}

bool typedTextInPreeti(const TypingSetDetail &set, const TypingState &state)
{
    // The text itself decides, not the style chosen at the start, so a candidate who types in the
    // other style is still read correctly as far as looksLikePreeti() can tell.
    return set.language == TypingLanguage::nepali && looksLikePreeti(state.typedText);
}

QString typedTextAsUnicode(const TypingSetDetail &set, const TypingState &state)
{
    return typedTextInPreeti(set, state) ? preetiToUnicode(state.typedText) : state.typedText;
}

bool TypingController::typedInPreeti() const
{
    return typedTextInPreeti(m_set, m_state);
}

QString TypingController::typedUnicode() const
{
    return typedTextAsUnicode(m_set, m_state);
}

TypingIntegrity TypingController::integrity() const
{
    TypingIntegrity integrity;
    integrity.pastedEvents = m_state.pastedEvents;
    integrity.pastedChars = m_state.pastedChars;
    // submit() asks for this after closeTest() has stopped the guard, and again on a retry, so
    // wipes() has to keep its count after stop().
    integrity.clipboardCleared = m_deps.clipboard.wipes();
    integrity.focusLost = 0;
    return integrity;
}

void TypingController::chooseStyle(NepaliStyle style)
{
    // start() hands the style to the editor when it opens the document, so a later change would
    // not reach it.
    if (m_state.phase != TypingPhase::ready)
        return;
    m_state.style = style;
    notify();
}

void TypingController::failStart(QString problem)
{
    m_state.openProblem = std::move(problem);
    // Back to ready, so the candidate can start again; the next start() clears the problem.
    m_state.phase = TypingPhase::ready;
    notify();
}

QCoro::Task<void> TypingController::start()
{
    if (m_state.phase != TypingPhase::ready || m_lifetime.ended())
        co_return;
    m_state.openProblem.reset();
    // Set before the first wait, so a second start() while the editor opens returns at once.
    m_state.phase = TypingPhase::opening;
    notify();

    const QString folder = m_deps.documentsDir();
    // The time in milliseconds gives each start a file of its own, so a new try does not meet the
    // document of an aborted one.
    const QString name = QStringLiteral("%1_set%2_%3.docx")
                             .arg(typing_language::name(m_set.language))
                             .arg(m_set.id)
                             .arg(m_deps.clock.now().toMSecsSinceEpoch());
    m_state.documentPath = QDir(folder).filePath(name);
    // With an error code the call reports failure without throwing. A folder that already exists
    // is no error.
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()),
                                        folderError);
    if (folderError) {
        failStart(couldNotCreate(QString::fromStdString(folderError.message()), folder));
        co_return;
    }

    // The collaborators outlive the controller, so a start that finds it gone can still undo.
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    WordDocument &word = m_deps.word;
    ClipboardGuard &guard = m_deps.clipboard;
    ExamWindow &window = m_deps.window;
    const auto gone = [&watch] { return watch.gone(); };

    // The catches only record the problem, as what to do with it depends on whether the controller
    // is still there.
    std::optional<QString> problem;
    qint64 wordWindow = 0;
    try {
        wordWindow = co_await word.open(m_set.language, *m_state.documentPath, m_state.style);
    } catch (const WordException &e) {
        problem = openProblemFor(e);
    } catch (const std::filesystem::filesystem_error &e) {
        problem = couldNotCreate(QString::fromStdString(e.code().message()),
                                 QString::fromStdU16String(e.path1().u16string()));
    } catch (const HelperLaunchError &e) {
        // The editor's program never ran, so its launch error is all there is to tell.
        problem = QStringLiteral("Word could not be opened: ") + e.message();
    } catch (const std::exception &e) {
        problem = QStringLiteral("Word could not be opened: ") + QString::fromUtf8(e.what());
    }
    // Nothing has to be undone here: the clipboard and the window are untouched until the document
    // is open.
    if (problem) {
        if (!gone())
            failStart(*problem);
        co_return;
    }
    if (gone()) {
        undoStart(word, guard, window, true, false, false);
        co_return;
    }
    m_state.wordWindow = wordWindow;

    // From here on a start that fails has the guard to stop as well as the document to close.
    guard.start();
    bool inHud = false;
    try {
        co_await window.enterHud();
        inHud = true;
        if (!gone())
            co_await window.placeBeside(WId(wordWindow));
    } catch (const std::exception &e) {
        problem = QStringLiteral("Word could not be opened: ") + QString::fromUtf8(e.what());
        // A failed enterHud may have changed the window half way.
        inHud = true;
    }
    if (gone() || problem) {
        undoStart(word, guard, window, true, true, inHud);
        // If the controller is still there, only a problem can have led here, so it has a value.
        if (!gone())
            failStart(*problem);
        co_return;
    }
    startDetached(word.focus(), lcTyping(), "focusing the typing document");

    m_state.remainingSeconds = m_set.timeLimitSeconds;
    if (m_set.language == TypingLanguage::nepali && m_state.style == NepaliStyle::preeti &&
        word.fontMissing()) {
        m_state.notice = QStringLiteral(
            "The Preeti font is not installed on this computer, so Word shows English letters. "
            "What you type is still converted and marked as Preeti.");
    }
    // The time starts only now, so opening the editor and arranging the windows costs the
    // candidate nothing. The first read and the first save each come a full interval later.
    const qint64 now = m_deps.clock.monotonicMs();
    m_startedAt = now;
    m_frozenElapsed.reset();
    m_lastPollAt = m_lastReadAt = m_lastSaveAt = now;

    // tick() ignores every other phase, so this is set before the ticker starts.
    m_state.phase = TypingPhase::typing;
    m_ticker->start(std::chrono::milliseconds(kTickMs));
    notify();
}

void TypingController::tick()
{
    if (m_state.phase != TypingPhase::typing || m_lifetime.ended())
        return;
    // Worked out afresh from the elapsed time on each tick, not counted down, so late ticks do not
    // lengthen the test.
    const qint64 remaining = m_set.timeLimitSeconds - elapsedSeconds();
    if (remaining <= 0) {
        m_state.remainingSeconds = 0;
        startDetached(finish(), lcTyping(), "finishing the typing test");
        return;
    }
    // Several ticks can fall within one second; listeners hear only of a new second.
    if (remaining != m_state.remainingSeconds) {
        m_state.remainingSeconds = remaining;
        notify();
    }
    const qint64 t = m_deps.clock.monotonicMs();
    // poll() moves m_lastPollAt itself once its read is back. Ticks that come during a slow read
    // call it again, and it returns at once because m_polling is set.
    if (t - m_lastPollAt >= kPollEveryMs)
        startDetached(poll(), lcTyping(), "reading the typing document");
    if (t - m_lastSaveAt >= kSaveEveryMs) {
        // Stamped before the save is sent, so a slow or failed save is not repeated on the next
        // tick.
        m_lastSaveAt = t;
        startDetached(saveQuietly(), lcTyping(), "saving the typing document");
    }
}

void TypingController::countPaste(qint64 added, double allowance)
{
    // The whole growth counts, not just the part over the allowance: 200 characters against an
    // allowance of 50 are one event of 200. Deleted text gives a negative growth and is never
    // counted.
    if (double(added) > allowance) {
        ++m_state.pastedEvents;
        m_state.pastedChars += added;
    }
}

QCoro::Task<void> TypingController::poll()
{
    if (m_polling || m_state.phase != TypingPhase::typing || m_lifetime.ended())
        co_return;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    m_polling = true;
    const qint64 t = m_deps.clock.monotonicMs();

    QString text;
    // Failures of different kinds become one WordException, so below only closed() separates a
    // document that is gone from an editor that gave no answer.
    std::optional<WordException> failure;
    try {
        text = co_await m_deps.word.readText();
    } catch (const WordException &e) {
        failure = e;
    } catch (const HelperLaunchError &e) {
        // Without its program the document is as gone as a closed one.
        failure = WordException(e.message(), true);
    } catch (const std::exception &e) {
        failure = WordException(reasonOf(e), false);
    } catch (...) {
        // The flag has to be cleared on this way out too, or no later poll would read.
        if (!watch.gone())
            m_polling = false;
        throw;
    }
    if (watch.gone())
        co_return;

    // The test ended meanwhile: its text is the final read's, and an editor the candidate
    // closed stays closed.
    if (m_state.phase != TypingPhase::typing) {
        m_polling = false;
        co_return;
    }
    if (!failure) {
        m_state.failedReads = 0;
        // Only the notice about an editor that does not answer is cleared here; one about the font
        // or a reopened document stays.
        if (m_state.notAnswering) {
            m_state.notice.reset();
            m_state.notAnswering = false;
        }
        // Measured from the last read that succeeded, because a failed one moves only
        // m_lastPollAt. Text typed normally over several failed reads then gets the allowance for
        // all that time and does not look like a paste.
        const double seconds = double(t - m_lastReadAt) / 1000.0;
        countPaste(text.size() - m_lastLength, seconds * kPastePerSecond + kPasteAllowance);
        m_lastLength = text.size();
        m_lastPollAt = m_lastReadAt = t;
        // typedUnicode() reads this field, so it has to be set before the reading is made.
        m_state.typedText = text;
        m_state.reading = readTyping(m_passage, typedUnicode());
        m_polling = false;
        notify();
        co_return;
    }

    m_lastPollAt = t;
    if (failure->closed()) {
        // Keeps the first moment the document was found closed over repeated failures, since
        // resumeAfterClose() takes off the whole gap.
        if (!m_closedSince)
            m_closedSince = t;
        try {
            // m_polling stays set during the reopening, so ticks do not start another read or a
            // second reopening meanwhile.
            co_await reopenWord();
        } catch (...) {
            if (!watch.gone())
                m_polling = false;
            throw;
        }
        if (!watch.gone())
            m_polling = false;
        co_return;
    }
    // Counts failures in a row, as a good read sets it back to 0. One slow answer alone therefore
    // need not alarm the candidate.
    ++m_state.failedReads;
    if (m_state.failedReads >= kNotAnsweringAfter) {
        m_state.notice =
            QStringLiteral("Word is not answering. Click in the document, and close any "
                           "message box open in Word.");
        m_state.notAnswering = true;
        notify();
    }
    m_polling = false;
}

QCoro::Task<void> TypingController::reopenWord()
{
    if (m_lifetime.ended())
        co_return;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    WordDocument &word = m_deps.word;
    // After the last reopen the candidate opens the saved document again themselves: each read
    // that finds it closed looks for it open at its path.
    const bool reopening = m_state.reopens < kMaxReopens;
    // Counted before the try, so a reopening that fails uses one up too.
    if (reopening)
        ++m_state.reopens;
    bool opened = false;
    qint64 wordWindow = 0;
    try {
        if (reopening)
            wordWindow = co_await word.reopen();
        else
            wordWindow = co_await word.find();
        opened = true;
    } catch (const std::exception &e) {
        qCDebug(lcTyping) << (reopening ? "reopening" : "finding")
                          << "the document failed:" << reasonOf(e);
    }
    if (watch.gone()) {
        // Let go of the editor it opened for a controller that is gone.
        if (opened)
            startDetached(word.close(), lcTyping(), "closing the typing document");
        co_return;
    }
    if (opened) {
        resumeAfterClose();
        m_state.wordWindow = wordWindow;
        co_await awaitLogged(m_deps.window.placeBeside(WId(wordWindow)), lcTyping(),
                             "placing the reopened document");
        if (watch.gone())
            co_return;
        startDetached(m_deps.word.focus(), lcTyping(), "focusing the typing document");
        if (reopening) {
            m_state.notice =
                QStringLiteral("Word was closed, so your document was opened again. Carry "
                               "on typing where you stopped.");
        } else {
            // Done as the notice asked.
            m_state.notice.reset();
            m_state.notAnswering = false;
        }
    } else if (reopening) {
        m_state.notice = QStringLiteral("Word was closed and could not be opened again.");
    } else {
        m_state.notice =
            QStringLiteral("Word was closed. Open the saved document again to keep typing: ") +
            QDir::toNativeSeparators(m_state.documentPath.value_or(QString()));
    }
    notify();
}

void TypingController::resumeAfterClose()
{
    // What the document holds again was typed before the close, not added now: the next read
    // measures against the last read before the close, and the time the editor was closed
    // allows no typing.
    if (m_closedSince) {
        // Last read at 10 s, found closed at 12 s, back at 20 s: m_lastReadAt moves by 8 to 18 s.
        // A read at 21 s then allows for 3 s of typing, 2 before the close was noticed and 1 after
        // the return.
        m_lastReadAt += m_deps.clock.monotonicMs() - *m_closedSince;
        m_closedSince.reset();
    }
}

QCoro::Task<void> TypingController::saveQuietly()
{
    // No member is used after the wait, so this needs no Watch.
    try {
        co_await m_deps.word.save();
    } catch (const std::exception &e) {
        // The next save comes in five seconds, and the final one at the end.
        qCDebug(lcTyping) << "periodic save failed:" << reasonOf(e);
    }
}

QCoro::Task<void> TypingController::wait(int ms)
{
    // The timer lives in the coroutine's frame and so lasts until its timeout, even if the
    // controller goes first; the caller tests its own Watch afterwards.
    const std::unique_ptr<Timer> timer = m_deps.clock.createTimer();
    timer->setSingleShot(true);
    timer->start(std::chrono::milliseconds(ms));
    co_await qCoro(timer.get(), &Timer::timeout);
}

QCoro::Task<void> TypingController::finishEarly()
{
    return finish();
}

QCoro::Task<void> TypingController::finish()
{
    // An abort leaves the phase at typing while it closes the document, so m_aborting is what
    // keeps a finish from submitting a test being given up.
    if (m_state.phase != TypingPhase::typing || m_aborting || m_lifetime.ended())
        co_return;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    m_ticker->stop();
    // Frozen before the first wait, so the final reads, the save and the close do not count as
    // typing time.
    m_frozenElapsed = elapsedMs();
    // A tick that comes late, say at 601 s of a 600 s test, still reports 600.
    m_state.timeTakenSeconds = std::clamp<qint64>(elapsedSeconds(), 0, m_set.timeLimitSeconds);
    // Also before the first wait: a second finish(), from the candidate or the ticker, finds this
    // phase and returns.
    m_state.phase = TypingPhase::finishing;
    notify();

    // If every try fails, typedText keeps what the last good poll read, and that is marked and
    // submitted.
    for (int attempt = 1; attempt <= kFinalReadTries; ++attempt) {
        std::optional<QString> text;
        try {
            text = co_await m_deps.word.readText();
        } catch (const std::exception &e) {
            qCDebug(lcTyping) << "final read" << attempt << "failed:" << reasonOf(e);
        }
        if (watch.gone())
            co_return;
        if (text) {
            // A fixed allowance here, unlike in poll(), which scales its own with time.
            // m_lastLength is left alone, as no read follows in this test.
            countPaste(text->size() - m_lastLength, kFinalPasteAllowance);
            m_state.typedText = *text;
            break;
        }
        if (attempt < kFinalReadTries) {
            co_await wait(kFinalReadWaitMs);
            if (watch.gone())
                co_return;
        }
    }
    m_state.reading = readTyping(m_passage, typedUnicode(), false);

    try {
        co_await m_deps.word.save();
    } catch (const std::exception &e) {
        qCDebug(lcTyping) << "final save failed:" << reasonOf(e);
    }
    if (watch.gone())
        co_return;
    // The attempt goes on even when the editor is already gone.
    co_await closeTest();
    if (watch.gone())
        co_return;
    co_await submit();
}

QCoro::Task<void> TypingController::submit()
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    // Serves both finish() and retry(). The text and the time taken stay in m_state, so a retry
    // sends the same attempt again.
    m_state.phase = TypingPhase::submitting;
    m_state.submitError.reset();
    notify();

    std::optional<TypingAttempt> attempt;
    std::optional<QString> error;
    try {
        // The text goes out as it was typed; the conversion from Preeti serves only the reading
        // made here.
        QCoro::Task<TypingAttempt> sending = m_deps.api.submitTyping(
            m_set.id, m_state.typedText, m_state.timeTakenSeconds, integrity());
        attempt = co_await sending;
    } catch (const ApiException &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error =
            QStringLiteral("The marked attempt could not be read: ") + QString::fromUtf8(e.what());
    }
    if (watch.gone())
        co_return;
    if (attempt) {
        m_state.attempt = std::move(attempt);
        m_state.phase = TypingPhase::submitted;
    } else {
        m_state.submitError = error;
        m_state.phase = TypingPhase::failed;
    }
    notify();
}

QCoro::Task<void> TypingController::retry()
{
    // submit() leaves the failed phase before it waits, so a second click on retry sends nothing.
    if (m_state.phase != TypingPhase::failed || m_lifetime.ended())
        co_return;
    co_await submit();
}

QCoro::Task<void> TypingController::abort()
{
    if (m_state.phase != TypingPhase::typing || m_aborting || m_lifetime.ended())
        co_return;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    // Turns away a finish() or another abort() during the close, while the phase is still typing.
    m_aborting = true;
    m_ticker->stop();
    co_await closeTest();
    if (watch.gone())
        co_return;
    resetAfterAbort();
    notify();
}

void TypingController::resetAfterAbort()
{
    m_aborting = false;
    m_state.typedText.clear();
    m_state.reading = readTyping(m_passage, QString());
    m_state.remainingSeconds = m_set.timeLimitSeconds;
    m_state.pastedEvents = 0;
    m_state.pastedChars = 0;
    m_state.reopens = 0;
    // The next start opens a new document; measured against the old length, its first text would
    // seem to have grown less than it did and a paste could go uncounted.
    m_lastLength = 0;
    m_closedSince.reset();
    m_state.notice.reset();
    m_state.notAnswering = false;
    m_startedAt.reset();
    m_state.phase = TypingPhase::ready;
}

QCoro::Task<void> TypingController::closeTest()
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    // A close that fails is only logged, so the clipboard and the window are still given back.
    try {
        co_await m_deps.word.close();
    } catch (const std::exception &e) {
        qCDebug(lcTyping) << "closing the document failed:" << reasonOf(e);
    }
    // A dispose meanwhile let go of the clipboard and the panel itself.
    if (watch.gone())
        co_return;
    m_deps.clipboard.stop();
    co_await awaitLogged(m_deps.window.exitHud(), lcTyping(), "leaving the timer panel");
}

bool TypingController::endLifetime()
{
    m_lifetime.end();
    m_ticker->stop();
    // Listeners may be going away along with the controller, so none is called from here on.
    disconnect(this, &TypingController::changed, nullptr, nullptr);
    // While opening, the start itself undoes what it set going when it resumes.
    return m_state.phase == TypingPhase::typing || m_state.phase == TypingPhase::finishing;
}

QCoro::Task<void> TypingController::closeDown()
{
    // The order matters: endLifetime() must run only once, and it returns false when no document,
    // clipboard guard or panel is left for this method to let go.
    if (m_lifetime.ended() || !endLifetime())
        co_return;
    // The collaborators outlive the controller: the close goes on if it is destroyed meanwhile.
    WordDocument &word = m_deps.word;
    ExamWindow &window = m_deps.window;
    // Stopped before the first wait; after it, only the local references are used, as m_deps may
    // be gone.
    m_deps.clipboard.stop();
    try {
        co_await word.close();
    } catch (const WordException &e) {
        qCDebug(lcTyping) << "closing the document failed:" << e.message();
    }
    co_await awaitLogged(window.exitHud(), lcTyping(), "leaving the timer panel");
}

// Lets go of the same things as closeDown() but waits for nothing, since the destructor calls it
// and cannot wait.
void TypingController::dispose()
{
    if (m_lifetime.ended() || !endLifetime())
        return;
    m_deps.clipboard.stop();
    startDetached(m_deps.word.close(), lcTyping(), "closing the typing document");
    startDetached(m_deps.window.exitHud(), lcTyping(), "leaving the timer panel");
}

} // namespace zp
