/*
 * Builds typing sets and a typing controller wired to fakes and an in-process backend, so a test
 * can drive an attempt and read back what was submitted. A submission goes from the controller
 * through the client fixture to the server, whose handler answers with a marked attempt and whose
 * log is searched for the typed texts. The rig is built in a fixed order: route, listening server,
 * client, controller, each step resting on the one before.
 */
#pragma once

#include "api_fixture.h"
#include "fake_clipboard_guard.h"
#include "fake_clock.h"
#include "fake_exam_window.h"
#include "fake_word_document.h"
#include "features/typing/typing_controller.h"
#include "task_outcome.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace zp::test {

// A marked attempt as the backend answers a submission: `id`, of the set `setId`, made on
// 6 January 2025 at 15:07 here, full marks in the upper of two bands.
inline Json markedTypingJson(qint64 id, qint64 setId)
{
    // Built as local time and sent as UTC, so a screen that turns it back shows 15:07 in whatever
    // zone the test runs.
    const QDateTime made(QDate(2025, 1, 6), QTime(15, 7));
    // The figures agree with each other: 31 words a minute falls in the band that starts at 30,
    // which is `band_index` 1 counted from zero, and its 2.5 marks equal `max_marks`.
    return Json{{"id", id},
                {"set_id", setId},
                {"set_title", "Office letter"},
                {"language", "english"},
                {"marks", 2.5},
                {"max_marks", 2.5},
                {"correct_wpm", 31},
                {"total_words", 0},
                {"wrong_words", 0},
                {"flagged", false},
                {"created_at", made.toUTC().toString(Qt::ISODate).toStdString()},
                {"time_taken_seconds", 0},
                {"time_limit_seconds", 300},
                {"correct_words", 0},
                {"unreached_words", 0},
                {"table_marks", 0},
                {"flags", Json::array()},
                {"notes", Json::array()},
                {"bands", Json::array({Json{{"min", 0}, {"max", 30}, {"marks", 0}},
                                       Json{{"min", 30}, {"marks", 2.5}}})},
                {"band_index", 1},
                {"diff", Json::array()}};
}

// The texts the backend was sent for marking, oldest first.
inline QStringList typedTexts(const dev::DevServer &server)
{
    QStringList texts;
    for (const dev::Request &request : server.log()) {
        // Other requests in the log are passed over. A submission without `typed_text` throws here
        // instead of being left out.
        if (request.method == "POST" && request.path.startsWith(QStringLiteral("/typing/sets/")))
            texts << QString::fromStdString(request.json().at("typed_text").get<std::string>());
    }
    return texts;
}

// The backend's answer to a submission: marked, whatever was typed.
inline dev::Response markEach(const dev::Request &request)
{
    // The set id is taken from the `{id}` part of the route, so the answer belongs to the set that
    // was submitted; the attempt id is 501 each time.
    return dev::Response::json(
        markedTypingJson(501, request.params.value(QStringLiteral("id")).toLongLong()));
}

// A typing controller over fakes, for the screens and the suites that drive one; its
// submissions go to a backend that answers with `marking`.
struct TypingRig {
    explicit TypingRig(TypingSetDetail set, dev::Handler marking = markEach)
    {
        server.on("POST", QStringLiteral("/typing/sets/{id}/attempts"), std::move(marking));
        // A constructor has no result to return, so a server that cannot listen throws; otherwise
        // the test would go on against an address where nobody answers.
        if (!server.listen())
            throw std::runtime_error("the development backend could not listen");
        client = std::make_unique<ClientFixture>(server.url());
        client->token = QStringLiteral("token-1");
        // Only a path inside the temporary folder: nothing is created here. The lambda below keeps
        // its own copy, as this local is gone once the constructor ends.
        const QString folder = dir.filePath(QStringLiteral("Desktop/ExamFiles/Typing"));
        controller = std::make_unique<TypingController>(
            TypingController::Deps{
                .api = client->client,
                .word = word,
                .clipboard = guard,
                .window = window,
                .clock = clock,
                .documentsDir = [folder] { return folder; },
            },
            std::move(set));
    }

    TypingController &c() { return *controller; }

    [[nodiscard]] bool startTyping()
    {
        // The phase is read only after start() has succeeded, so true means the attempt is really
        // under way.
        return succeeds(c().start()) && c().phase() == TypingPhase::typing;
    }

    void advance(std::chrono::milliseconds by) { clock.advance(by); }

    // The texts sent for marking.
    [[nodiscard]] QStringList submitted() const { return typedTexts(server); }

    // Members are destroyed from the last to the first: the controller goes before the client, the
    // server and the fakes it was given.
    FakeClock clock;
    FakeWordDocument word;
    FakeClipboardGuard guard;
    FakeExamWindow window;
    QTemporaryDir dir;
    dev::DevServer server;
    std::unique_ptr<ClientFixture> client;
    std::unique_ptr<TypingController> controller;
};

// A band without `max` is open at the top, as the last one of englishTypingSet() is.
inline TypingBand typingBand(double min, std::optional<double> max, double marks)
{
    TypingBand b;
    b.min = min;
    b.max = max;
    b.marks = marks;
    return b;
}

// Each band starts where the one before ends, and the last gives the full 2.5 marks. `wordCount`
// is set by hand: it says 200 while the paragraphs hold nine words, so a test should not work out
// one from the other.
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

// Post, description, time limit, marks and bands stay those of the English set; the different id
// keeps the submission routes of the two apart.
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
