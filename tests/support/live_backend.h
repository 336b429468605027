#pragma once

#include "dev_server.h"
#include "fake_mic_recorder.h"
#include "fake_pcm_output.h"
#include "routes.h"
#include "seed_store.h"
#include "services/interview_client.h"

#include <QUrl>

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

} // namespace zp::test
