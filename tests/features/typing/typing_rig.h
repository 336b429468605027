#pragma once

#include "fake_clipboard_guard.h"
#include "fake_clock.h"
#include "fake_exam_window.h"
#include "fake_word_document.h"
#include "features/typing/typing_controller.h"
#include "task_outcome.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace zp::test {

// A typing controller over fakes, for the screens that read one; submissions come back marked
// with the attempt the test sets.
struct TypingRig {
    explicit TypingRig(TypingSetDetail set)
    {
        const QString folder = dir.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
        controller = std::make_unique<TypingController>(
            TypingController::Deps{
                .submit = [this](qint64, QString text, qint64,
                                 TypingIntegrity) { return answer(this, std::move(text)); },
                .word = word,
                .clipboard = guard,
                .window = window,
                .clock = clock,
                .documentsDir = [folder] { return folder; },
            },
            std::move(set));
    }

    static QCoro::Task<TypingAttempt> answer(TypingRig *rig, QString text)
    {
        rig->submitted << text;
        co_await pass(rig->submitGate);
        co_return rig->attempt;
    }

    TypingController &c() { return *controller; }

    [[nodiscard]] bool startTyping()
    {
        return succeeds(c().start()) && c().phase() == TypingPhase::typing;
    }

    void advance(std::chrono::milliseconds by) { clock.advance(by); }

    FakeClock clock;
    FakeWordDocument word;
    FakeClipboardGuard guard;
    FakeExamWindow window;
    QTemporaryDir dir;
    TypingAttempt attempt;
    QStringList submitted;
    Gate *submitGate = nullptr;
    std::unique_ptr<TypingController> controller;
};

inline TypingBand typingBand(double min, std::optional<double> max, double marks)
{
    TypingBand b;
    b.min = min;
    b.max = max;
    b.marks = marks;
    return b;
}

inline TypingSetDetail englishTypingSet()
{
    TypingSetDetail set;
    set.id = 12;
    set.postName = QStringLiteral("Computer Operator");
    set.language = TypingLanguage::english;
    set.title = QStringLiteral("Office letter");
    set.description = QStringLiteral("A short letter to a ward office.");
    set.timeLimitSeconds = 300;
    set.maxMarks = 2.5;
    set.wordCount = 200;
    set.paragraphs = {QStringLiteral("The quick brown fox"),
                      QStringLiteral("jumps over the lazy dog.")};
    set.bands = {typingBand(0, 20, 0), typingBand(20, 30, 1), typingBand(30, std::nullopt, 2.5)};
    return set;
}

inline TypingSetDetail nepaliTypingSet()
{
    TypingSetDetail set = englishTypingSet();
    set.id = 14;
    set.language = TypingLanguage::nepali;
    set.title = QStringLiteral("नेपाल परिचय");
    set.wordCount = 150;
    set.paragraphs = {QStringLiteral("नेपाल सुन्दर देश हो ।")};
    return set;
}

} // namespace zp::test
