#pragma once

#include "core/lifetime_guard.h"
#include "services/word_document.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QProcess;

namespace zp {

// The program a helper runs as, started without a shell.
struct HelperCommand {
    QString program;
    QStringList arguments;
};

// How long each request may take. The defaults are the product's; tests shorten them.
struct WordHelperTimeouts {
    std::chrono::milliseconds ready{20000};
    std::chrono::milliseconds open{60000};
    std::chrono::milliseconds text{8000};
    std::chrono::milliseconds save{15000};
    std::chrono::milliseconds focus{8000};
    std::chrono::milliseconds exit{30000};
};

// A word processor driven by a helper process that speaks one base64 JSON object a line over its
// standard input and output. The helper is started by the first request and again after it went.
class HelperWordDocument final : public QObject, public WordDocument {
    Q_OBJECT

public:
    explicit HelperWordDocument(HelperCommand command, WordHelperTimeouts timeouts = {},
                                QObject *parent = nullptr);
    ~HelperWordDocument() override;

    // open creates the document's folder first; a failure there is std::filesystem's error.
    [[nodiscard]] QCoro::Task<qint64> open(TypingLanguage language, QString path,
                                           NepaliStyle style) override;
    [[nodiscard]] QCoro::Task<qint64> reopen() override;
    [[nodiscard]] QCoro::Task<qint64> find() override;
    [[nodiscard]] QCoro::Task<QString> readText() override;
    [[nodiscard]] QCoro::Task<void> save() override;
    [[nodiscard]] QCoro::Task<void> focus() override;
    [[nodiscard]] QCoro::Task<void> close() override;
    [[nodiscard]] bool fontMissing() const override { return m_fontMissing; }

    // The longest line a helper may write; a longer one ends the helper. The largest real answer
    // is a document's text, far below this.
    static constexpr qsizetype kMaxLineBytes = qsizetype(4) << 20;

    // An op the interface has no call for ("type", "handle"): tests and tools drive the helper
    // with it. Fails as every request does; returns the whole reply.
    [[nodiscard]] QCoro::Task<QJsonObject> request(QString op, QJsonObject arguments,
                                                   std::chrono::milliseconds timeout);

    // One request line as the helper reads it: base64 of the JSON object, newline excluded.
    [[nodiscard]] static QByteArray encodeLine(const QJsonObject &object);
    // The object a reply line carries; none for a line that is not one (blank, not strict
    // base64, not UTF-8, not a JSON object). A byte-order mark and CR/whitespace are ignored.
    [[nodiscard]] static std::optional<QJsonObject> decodeLine(QByteArray line);

    struct Pending;

private:
    [[nodiscard]] QCoro::Task<void> start();
    [[nodiscard]] QCoro::Task<QJsonObject> call(QString op, std::chrono::milliseconds timeout,
                                                QJsonObject arguments = {});
    // The path, language and font of the last open, as open, reopen and find send them.
    [[nodiscard]] QJsonObject documentArguments() const;
    [[nodiscard]] QCoro::Task<qint64> openRequest(QString op, std::chrono::milliseconds timeout);
    void onOutput(QProcess *process);
    void onLine(const QByteArray &line);
    void onExit(QProcess *process);
    void kill();

    HelperCommand m_command;
    WordHelperTimeouts m_timeouts;
    QPointer<QProcess> m_process;
    QByteArray m_buffer;
    // How much of the buffer is known to hold no line end.
    qsizetype m_scanned = 0;
    QHash<qint64, std::shared_ptr<Pending>> m_pending;
    qint64 m_nextId = 1;
    std::optional<QString> m_path;
    TypingLanguage m_language = TypingLanguage::english;
    NepaliStyle m_style = NepaliStyle::unicode;
    bool m_fontMissing = false;
    std::optional<QString> m_launchError;
    // open/reopen requests in flight: close waits for them so the document they open is closed.
    int m_opening = 0;
    std::shared_ptr<Pending> m_openingDone;
    // Ended first thing in the destructor: a coroutine it resumes sees the object gone.
    LifetimeGuard m_lifetime;
};

} // namespace zp
