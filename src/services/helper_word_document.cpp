#include "services/helper_word_document.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <coroutine>
#include <filesystem>
#include <utility>

Q_LOGGING_CATEGORY(lcWordHelper, "zp.word.helper")

namespace zp {

namespace {

const QString kStoppedMessage = QStringLiteral("The Word helper stopped.");
const QString kNoReadyMessage =
    QStringLiteral("Windows PowerShell did not start, so Word cannot be opened.");
const QString kTimeoutMessage =
    QStringLiteral("Word did not answer in time. Is a message box open in Word?");
const QString kProblemMessage = QStringLiteral("Word reported a problem.");
const QString kNoDocumentMessage = QStringLiteral("There is no document to open again.");

QJsonObject stoppedReply()
{
    return QJsonObject{{QStringLiteral("ok"), false},
                       {QStringLiteral("error"), kStoppedMessage},
                       {QStringLiteral("closed"), true}};
}

} // namespace

// One awaited answer: completed once, by a reply, by the helper's end, or by its time-out.
struct HelperWordDocument::Pending {
    QProcess *owner = nullptr;
    std::optional<QJsonObject> reply;
    bool ended = false;
    std::coroutine_handle<> waiter;
    std::unique_ptr<QTimer> timer;

    void complete(std::optional<QJsonObject> value)
    {
        if (ended) {
            return;
        }
        ended = true;
        reply = std::move(value);
        if (timer) {
            timer->stop();
        }
        if (auto handle = std::exchange(waiter, {})) {
            handle.resume();
        }
    }

    // Resumes with the reply, or with none once `timeout` has passed.
    auto wait(std::chrono::milliseconds timeout)
    {
        struct Awaiter {
            Pending *self;
            std::chrono::milliseconds timeout;
            bool await_ready() const noexcept { return self->ended; }
            void await_suspend(std::coroutine_handle<> handle)
            {
                self->waiter = handle;
                self->timer = std::make_unique<QTimer>();
                self->timer->setSingleShot(true);
                Pending *pending = self;
                QObject::connect(self->timer.get(), &QTimer::timeout, self->timer.get(),
                                 [pending] { pending->complete(std::nullopt); });
                self->timer->start(timeout);
            }
            std::optional<QJsonObject> await_resume() const { return self->reply; }
        };
        return Awaiter{this, timeout};
    }
};

HelperWordDocument::HelperWordDocument(HelperCommand command, WordHelperTimeouts timeouts,
                                       QObject *parent)
    : QObject(parent), m_command(std::move(command)), m_timeouts(timeouts)
{}

HelperWordDocument::~HelperWordDocument()
{
    m_lifetime.end();
    const auto pending = std::exchange(m_pending, {});
    for (const auto &entry : pending) {
        entry->complete(stoppedReply());
    }
    if (m_openingDone) {
        m_openingDone->complete(std::nullopt);
    }
    if (QProcess *process = m_process.data()) {
        // Killing the helper would skip its clean-up (the candidate's settings, the editor). End
        // its input instead, so it closes the document and leaves; kill it only if it hangs.
        disconnect(process, nullptr, this, nullptr);
        process->setParent(QCoreApplication::instance());
        process->closeWriteChannel();
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QTimer::singleShot(m_timeouts.exit, process, [process] { process->kill(); });
    }
}

QByteArray HelperWordDocument::encodeLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64();
}

std::optional<QJsonObject> HelperWordDocument::decodeLine(QByteArray line)
{
    // A console may put a byte-order mark before the first line; trimmed() keeps it.
    static const QByteArray bom("\xEF\xBB\xBF");
    line = line.trimmed();
    while (line.startsWith(bom)) {
        line = line.mid(bom.size()).trimmed();
    }
    if (line.isEmpty()) {
        return std::nullopt;
    }
    // Strict: lenient decoding skips stray characters and can turn noise into a reply.
    const auto decoded =
        QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

QCoro::Task<void> HelperWordDocument::start()
{
    if (m_process) {
        co_return;
    }
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    auto *process = new QProcess(this);
    m_process = process;
    m_buffer.clear();
    m_scanned = 0;
    m_launchError.reset();
    process->setStandardErrorFile(QProcess::nullDevice());
    // The ready line is awaited under id 0, registered before anything can be read.
    auto ready = std::make_shared<Pending>();
    ready->owner = process;
    m_pending.insert(0, ready);
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this, process] { onOutput(process); });
    connect(process, &QProcess::finished, this, [this, process] {
        onOutput(process);
        onExit(process);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_launchError = process->errorString();
            onExit(process);
        } else if (error == QProcess::Crashed) {
            onOutput(process);
            onExit(process);
        }
    });
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(m_command.program, m_command.arguments);

    co_await ready->wait(m_timeouts.ready);
    if (watch.gone()) {
        throw WordException(kStoppedMessage, true);
    }
    if (m_launchError) {
        const QString message = *std::exchange(m_launchError, std::nullopt);
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        }
        throw HelperLaunchError(message);
    }
    if (!ready->reply) {
        m_pending.remove(0);
        if (m_process == process) {
            kill();
        }
        throw WordException(kNoReadyMessage, false);
    }
}

QCoro::Task<QJsonObject> HelperWordDocument::call(QString op, std::chrono::milliseconds timeout,
                                                  QJsonObject arguments)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    co_await start();
    if (watch.gone()) {
        throw WordException(kStoppedMessage, true);
    }
    QProcess *process = m_process.data();
    if (!process) {
        throw WordException(kStoppedMessage, true);
    }
    const qint64 id = m_nextId++;
    auto entry = std::make_shared<Pending>();
    entry->owner = process;
    m_pending.insert(id, entry);

    QJsonObject request{{QStringLiteral("id"), id}, {QStringLiteral("op"), op}};
    for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it) {
        request.insert(it.key(), it.value());
    }
    const QByteArray line = encodeLine(request) + '\n';
    // A helper still starting takes the line too: QProcess writes it once the pipe is up.
    if (process->state() == QProcess::NotRunning || process->write(line) != line.size()) {
        m_pending.remove(id);
        throw WordException(kStoppedMessage, true);
    }

    const std::optional<QJsonObject> reply = co_await entry->wait(timeout);
    if (watch.gone()) {
        throw WordException(kStoppedMessage, true);
    }
    if (!reply) {
        // A late answer finds no entry and is dropped.
        m_pending.remove(id);
        throw WordException(kTimeoutMessage, false);
    }
    if (reply->value(QStringLiteral("ok")).toBool(false)) {
        co_return *reply;
    }
    const QJsonValue error = reply->value(QStringLiteral("error"));
    throw WordException(error.isString() ? error.toString() : kProblemMessage,
                        reply->value(QStringLiteral("closed")).toBool(false));
}

void HelperWordDocument::onOutput(QProcess *process)
{
    if (process != m_process) {
        return;
    }
    m_buffer += process->readAllStandardOutput();
    // Each byte is looked at once: the search goes on where the last chunk's ended.
    QList<QByteArray> lines;
    qsizetype begin = 0;
    qsizetype end = 0;
    bool tooLong = false;
    while ((end = m_buffer.indexOf('\n', m_scanned)) >= 0) {
        if (end - begin > kMaxLineBytes) {
            tooLong = true;
            break;
        }
        lines.append(m_buffer.mid(begin, end - begin));
        begin = m_scanned = end + 1;
    }
    m_buffer.remove(0, begin);
    m_scanned = m_buffer.size();
    tooLong = tooLong || m_buffer.size() > kMaxLineBytes;
    // A completed call may kill or replace the helper; the rest of its lines are then stale.
    for (const QByteArray &line : std::as_const(lines)) {
        if (process != m_process) {
            return;
        }
        onLine(line);
    }
    if (tooLong && process == m_process) {
        // No answer is this long: the helper is broken. Its calls end as a helper that
        // stopped, and the next request starts a new one.
        qCDebug(lcWordHelper) << "the helper wrote a line over" << kMaxLineBytes
                              << "bytes; it is restarted";
        kill();
    }
}

void HelperWordDocument::onLine(const QByteArray &line)
{
    const std::optional<QJsonObject> reply = decodeLine(line);
    if (!reply && !line.trimmed().isEmpty()) {
        qCDebug(lcWordHelper) << "ignored a line that is no reply";
    }
    if (!reply) {
        return;
    }
    const QJsonValue idValue = reply->value(QStringLiteral("id"));
    if (!idValue.isDouble()) {
        return;
    }
    const auto id = static_cast<qint64>(idValue.toDouble());
    const auto entry = m_pending.take(id);
    if (entry) {
        entry->complete(*reply);
    }
}

void HelperWordDocument::onExit(QProcess *process)
{
    QList<std::shared_ptr<Pending>> waiting;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.value()->owner == process) {
            waiting.append(it.value());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    if (m_process == process) {
        m_process.clear();
    }
    for (const auto &entry : std::as_const(waiting)) {
        entry->complete(stoppedReply());
    }
}

void HelperWordDocument::kill()
{
    QProcess *process = m_process.data();
    m_process.clear();
    m_buffer.clear();
    m_scanned = 0;
    if (!process) {
        return;
    }
    // Its output is no longer read; its exit still answers the calls that were waiting on it.
    disconnect(process, &QProcess::readyReadStandardOutput, this, nullptr);
    // It may outlive this document until the system has reaped it.
    process->setParent(QCoreApplication::instance());
    process->kill();
}

QJsonObject HelperWordDocument::documentArguments() const
{
    return {{QStringLiteral("path"), m_path.value_or(QString())},
            {QStringLiteral("language"), typing_language::name(m_language)},
            {QStringLiteral("font"), nepaliStyleName(m_style)}};
}

QCoro::Task<qint64> HelperWordDocument::openRequest(QString op, std::chrono::milliseconds timeout)
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const QJsonObject arguments = documentArguments();
    ++m_opening;
    std::optional<QJsonObject> reply;
    std::exception_ptr failure;
    try {
        reply = co_await call(op, timeout, arguments);
    } catch (const WordException &error) {
        failure = std::current_exception();
        // A helper that missed the time-out would still run this open later, after the next
        // attempt's, and leave two documents: end it, so the next attempt meets a new helper.
        if (!watch.gone() && error.message() == kTimeoutMessage) {
            kill();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (watch.gone()) {
        std::rethrow_exception(
            failure ? failure : std::make_exception_ptr(WordException(kStoppedMessage, true)));
    }
    if (--m_opening == 0 && m_openingDone) {
        std::exchange(m_openingDone, {})->complete(QJsonObject{});
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (op == QLatin1String("open")) {
        m_fontMissing = reply->value(QStringLiteral("fontMissing")).toBool(false);
    }
    co_return static_cast<qint64>(reply->value(QStringLiteral("hwnd")).toDouble(0));
}

QCoro::Task<qint64> HelperWordDocument::open(TypingLanguage language, QString path,
                                             NepaliStyle style)
{
    m_path = path;
    m_language = language;
    m_style = style;
    const std::filesystem::path parent = std::filesystem::path(path.toStdU16String()).parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent);
    }
    co_return co_await openRequest(QStringLiteral("open"), m_timeouts.open);
}

QCoro::Task<qint64> HelperWordDocument::reopen()
{
    if (!m_path) {
        throw WordException(kNoDocumentMessage, false);
    }
    co_return co_await openRequest(QStringLiteral("reopen"), m_timeouts.open);
}

QCoro::Task<qint64> HelperWordDocument::find()
{
    if (!m_path) {
        throw WordException(kNoDocumentMessage, false);
    }
    // Never ended on a time-out as an open is: its helper may hold the candidate's own editor.
    const QJsonObject reply =
        co_await call(QStringLiteral("find"), m_timeouts.open, documentArguments());
    co_return static_cast<qint64>(reply.value(QStringLiteral("hwnd")).toDouble(0));
}

QCoro::Task<QJsonObject> HelperWordDocument::request(QString op, QJsonObject arguments,
                                                     std::chrono::milliseconds timeout)
{
    co_return co_await call(std::move(op), timeout, std::move(arguments));
}

QCoro::Task<QString> HelperWordDocument::readText()
{
    const QJsonObject reply = co_await call(QStringLiteral("text"), m_timeouts.text);
    co_return reply.value(QStringLiteral("text")).toString();
}

QCoro::Task<void> HelperWordDocument::save()
{
    (void)co_await call(QStringLiteral("save"), m_timeouts.save);
}

QCoro::Task<void> HelperWordDocument::focus()
{
    (void)co_await call(QStringLiteral("focus"), m_timeouts.focus);
}

QCoro::Task<void> HelperWordDocument::close()
{
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    // A document still opening is closed once it is open, not left behind in the editor.
    if (m_opening > 0) {
        if (!m_openingDone) {
            m_openingDone = std::make_shared<Pending>();
        }
        const auto done = m_openingDone;
        (void)co_await done->wait(m_timeouts.open + m_timeouts.ready);
        if (watch.gone()) {
            co_return;
        }
    }
    if (!m_process) {
        co_return;
    }
    try {
        (void)co_await call(QStringLiteral("exit"), m_timeouts.exit);
    } catch (const WordException &error) {
        qCDebug(lcWordHelper) << "exit failed:" << error.message();
    }
    if (watch.gone()) {
        co_return;
    }
    // Returns once the helper has gone, so nothing of it outlives the caller's next step.
    const QPointer<QProcess> process = m_process;
    kill();
    if (process && process->state() != QProcess::NotRunning) {
        auto ended = std::make_shared<Pending>();
        connect(process, &QProcess::finished, process, [ended] { ended->complete(QJsonObject{}); });
        (void)co_await ended->wait(m_timeouts.exit);
    }
}

} // namespace zp
