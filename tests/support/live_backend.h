#pragma once

#include "dev_server.h"
#include "fake_mic_recorder.h"
#include "fake_pcm_output.h"
#include "routes.h"
#include "seed_store.h"
#include "services/interview_client.h"

#include <QUrl>

#include <cmath>
#include <memory>
#include <optional>

namespace zp::test {

// The development backend's live routes with a quick panel, and real clients on them with a
// fake microphone and speakers.
struct LiveBackend {
    dev::SeedStore store;
    dev::DevServer server;
    std::shared_ptr<MicScript> mic = std::make_shared<MicScript>();
    std::shared_ptr<PcmOutputLog> out = std::make_shared<PcmOutputLog>();

    LiveBackend()
    {
        dev::installAllRoutes(server, store);
        server.listen();
        store.live.voiced = false;
        store.live.toneMs = 150;
        store.live.turns = 2;
        store.live.maxAnswerMs = 600;
        store.live.prepSeconds = 30;
    }

    // The fake devices, and the parser of the session kind.
    [[nodiscard]] InterviewClientOptions options(bool discussion) const
    {
        InterviewClientOptions options;
        options.parser = discussion ? parseDiscussionEvent : parseInterviewEvent;
        // A square wave is no voice: noise suppression would rightly take it away.
        options.cleanCapture = false;
        options.recorder = fakeMicrophones(mic);
        options.output = fakeOutputs(out);
        return options;
    }

    [[nodiscard]] QString signIn()
    {
        return QString::fromLatin1(
            store.openSession(dev::SeedStore::kCandidateId, QStringLiteral("dev-1")));
    }

    [[nodiscard]] InterviewClient *client(bool discussion, bool signedIn = true)
    {
        QUrl url = server.wsUrl(discussion ? QStringLiteral("/group-discussion")
                                           : QStringLiteral("/interview"));
        url.setQuery(QStringLiteral("language=en"));
        std::optional<QString> token;
        if (signedIn)
            token = signIn();
        return new InterviewClient(url, token, options(discussion));
    }

    // One second of a loud answer into the microphone, as ten chunks.
    void speak() const
    {
        QByteArray chunk;
        for (int i = 0; i < 1600; ++i) {
            const qint16 s = i % 2 ? 6000 : -6000;
            chunk.append(char(s & 0xff));
            chunk.append(char((s >> 8) & 0xff));
        }
        for (int i = 0; i < 10; ++i)
            deliverChunk(mic, chunk);
    }
};

// What breaks one marking of a session's answers, or an empty text: each answer's score is the
// mean of its four sub-marks (out of 10) times ten, each criterion the answers' mean of that
// sub-mark times ten, and an interview's overall score (when given) the answers' mean score, to
// the whole mark.
template <class Answer>
[[nodiscard]] QString marksDisagree(const QList<Answer> &answers, const CriteriaMarks &criteria,
                                    std::optional<double> overall)
{
    if (answers.isEmpty())
        return QStringLiteral("no answers were marked");
    double knowledge = 0, relevance = 0, clarity = 0, expression = 0, scores = 0;
    for (const Answer &a : answers) {
        const double mean = double(a.relevance + a.knowledge + a.clarity + a.expression) / 4.0;
        if (std::abs(a.score - mean * 10.0) > 1e-9)
            return QStringLiteral("answer %1 scores %2 on sub-marks of mean %3")
                .arg(a.no)
                .arg(a.score)
                .arg(mean);
        knowledge += double(a.knowledge);
        relevance += double(a.relevance);
        clarity += double(a.clarity);
        expression += double(a.expression);
        scores += a.score;
    }
    const double n = double(answers.size());
    const CriteriaMarks expected{{QStringLiteral("knowledge"), knowledge / n * 10.0},
                                 {QStringLiteral("relevance"), relevance / n * 10.0},
                                 {QStringLiteral("clarity"), clarity / n * 10.0},
                                 {QStringLiteral("expression"), expression / n * 10.0}};
    if (criteria.size() != expected.size())
        return QStringLiteral("%1 criteria").arg(criteria.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        if (criteria[i].first != expected[i].first ||
            std::abs(criteria[i].second - expected[i].second) > 1e-9)
            return QStringLiteral("%1 is %2, the answers' mean %3")
                .arg(criteria[i].first)
                .arg(criteria[i].second)
                .arg(expected[i].second);
    if (overall && *overall != std::round(scores / n))
        return QStringLiteral("overall %1 against a mean score of %2")
            .arg(*overall)
            .arg(scores / n);
    return {};
}

} // namespace zp::test
