#pragma once

#include "data/typing_language.h"
#include "data/typing_records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <stdexcept>

namespace zp {

// A failure of the word processor or of its helper. `closed` says the document is gone (the
// editor or the helper quit), so the caller has to open it again.
class WordException : public std::exception {
public:
    WordException(QString message, bool closed) : m_message(std::move(message)), m_closed(closed)
    {
        m_what = m_message.toUtf8();
    }

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool closed() const { return m_closed; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    bool m_closed = false;
    QByteArray m_what;
};

// The program behind a document could not be started at all (missing, not executable); any
// request that has to start it may throw this. Deliberately not a WordException: the caller
// decides what to tell the candidate.
class HelperLaunchError final : public std::runtime_error {
public:
    explicit HelperLaunchError(QString message)
        : std::runtime_error(message.toStdString()), m_message(std::move(message))
    {}
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The document a typing test is typed into. Every operation throws WordException on failure, or
// HelperLaunchError when the editor's program cannot be started; open throws
// std::filesystem::filesystem_error when the document's folder cannot be made.
class WordDocument {
public:
    virtual ~WordDocument() = default;

    // Both return the editor window's native handle (0 when the helper did not give one).
    [[nodiscard]] virtual QCoro::Task<qint64> open(TypingLanguage language, QString path,
                                                   NepaliStyle style) = 0;
    [[nodiscard]] virtual QCoro::Task<qint64> reopen() = 0;
    // Takes up the document of the last open where the candidate opened it again in the editor
    // themselves, found by its path; fails with `closed` while it is not open anywhere.
    [[nodiscard]] virtual QCoro::Task<qint64> find() = 0;
    [[nodiscard]] virtual QCoro::Task<QString> readText() = 0;
    [[nodiscard]] virtual QCoro::Task<void> save() = 0;
    [[nodiscard]] virtual QCoro::Task<void> focus() = 0;
    [[nodiscard]] virtual QCoro::Task<void> close() = 0;
    // The last open asked for the Preeti font and the editor does not have it.
    [[nodiscard]] virtual bool fontMissing() const = 0;
};

} // namespace zp
