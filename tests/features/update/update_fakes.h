#pragma once

#include "core/platform.h"
#include "data/api_exception.h"
#include "features/update/update_feed.h"
#include "features/update/update_signature.h"
#include "recording_launcher.h"

#include <QFile>
#include <QObject>

#include <QCoroSignal>

#include <deque>
#include <functional>
#include <optional>
#include <variant>

namespace zp {

namespace test {

// A feed whose answers a test scripts. Downloads write the given bytes and report progress.
class FakeUpdateFeed final : public QObject, public UpdateFeed {
    Q_OBJECT
public:
    using Answer = std::function<UpdateInfo()>; // may throw

    std::deque<Answer> answers; // used in order; the last one stays
    int checks = 0;
    bool holdChecks = false;

    QByteArray installerBytes = "installer";
    QList<std::pair<qint64, qint64>> progressReports; // sent before the file is written
    std::function<void()> downloadFailure;            // throws, when set
    bool holdDownloads = false;
    int downloads = 0;
    QString lastTarget;
    qint64 lastSize = -1;
    Progress lastProgress; // the running download's, so a test can report progress by hand

    void answer(UpdateInfo info)
    {
        answers = {[info] { return info; }};
    }

    QCoro::Task<UpdateInfo> checkUpdate() override
    {
        ++checks;
        Answer next = answers.empty() ? Answer([] { return UpdateInfo{}; }) : answers.front();
        if (answers.size() > 1) {
            answers.pop_front();
        }
        if (holdChecks) {
            co_await qCoro(this, &FakeUpdateFeed::checkReleased);
        }
        co_return next();
    }

    QCoro::Task<void> downloadInstaller(QString, qint64 size, QString targetPath,
                                        Progress progress) override
    {
        ++downloads;
        lastSize = size;
        lastTarget = targetPath;
        lastProgress = progress;
        if (holdDownloads) {
            co_await qCoro(this, &FakeUpdateFeed::downloadReleased);
        }
        for (const auto &[received, total] : progressReports) {
            progress(received, total);
        }
        lastProgress = {};
        if (downloadFailure) {
            downloadFailure();
        }
        QFile file(targetPath);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(installerBytes) != installerBytes.size()) {
            throw std::runtime_error("fake download could not write");
        }
    }

Q_SIGNALS:
    void checkReleased();
    void downloadReleased();
};

// Says no while `refuse` is set, otherwise asks the real verifier.
class SwitchableVerifier final : public UpdateVerifier {
public:
    explicit SwitchableVerifier(QStringList keys) : m_real(std::move(keys)) {}
    bool refuse = false;
    int calls = 0;
    QCoro::Task<bool> verify(UpdateInfo offer, QString runningVersion) override
    {
        ++calls;
        co_return !refuse && m_real.accepts(offer, runningVersion);
    }

private:
    Ed25519UpdateVerifier m_real;
};

} // namespace test

} // namespace zp
