#pragma once

#include "gate.h"
#include "services/word_document.h"

#include <QList>
#include <QStringList>

#include <exception>
#include <optional>

namespace zp::test {

// A document whose text the test sets. Every call is logged ("open nepali <path> preeti",
// "reopen", "find", "read", "save", "focus", "close"); a queued failure is thrown by the next
// call of that kind, and a gate holds the calls of its kind until the test opens it. While
// `gone`, the document is closed for every call until a reopen, or a find once `openedAgain`.
class FakeWordDocument final : public WordDocument {
public:
    QStringList calls;
    QString text;
    qint64 window = 7;
    qint64 reopenedWindow = 8;
    qint64 foundWindow = 9;
    bool gone = false;
    // The candidate opened the document again in the editor themselves.
    bool openedAgain = false;
    bool missingFont = false;
    // Reads that got past their gate.
    int readsEnded = 0;

    std::exception_ptr openError;
    // Once set, thrown by every call but open: a helper whose program went away mid-test.
    std::exception_ptr everyCallError;
    std::exception_ptr closeError;
    QList<std::exception_ptr> readErrors;
    QList<WordException> reopenErrors;
    QList<WordException> saveErrors;
    Gate *openGate = nullptr;
    Gate *readGate = nullptr;
    Gate *reopenGate = nullptr;

    [[nodiscard]] qsizetype count(const QString &call) const
    {
        qsizetype n = 0;
        for (const QString &c : calls)
            n += c == call || c.startsWith(call + u' ') ? 1 : 0;
        return n;
    }

    [[nodiscard]] QCoro::Task<qint64> open(TypingLanguage language, QString path,
                                           NepaliStyle style) override
    {
        calls << QStringLiteral("open %1 %2 %3")
                     .arg(typing_language::name(language), path, nepaliStyleName(style));
        co_await pass(openGate);
        if (openError)
            std::rethrow_exception(openError);
        co_return window;
    }
    [[nodiscard]] QCoro::Task<qint64> reopen() override
    {
        calls << QStringLiteral("reopen");
        co_await pass(reopenGate);
        rethrowAny();
        if (!reopenErrors.isEmpty())
            throw reopenErrors.takeFirst();
        gone = false;
        co_return reopenedWindow;
    }
    [[nodiscard]] QCoro::Task<qint64> find() override
    {
        calls << QStringLiteral("find");
        rethrowAny();
        if (gone && !openedAgain)
            throw WordException(QStringLiteral("The Word document is not open."), true);
        gone = false;
        co_return foundWindow;
    }
    [[nodiscard]] QCoro::Task<QString> readText() override
    {
        calls << QStringLiteral("read");
        co_await pass(readGate);
        ++readsEnded;
        rethrowAny();
        throwIfGone();
        if (!readErrors.isEmpty())
            std::rethrow_exception(readErrors.takeFirst());
        // A copy: the task moves what it is given.
        co_return QString(text);
    }
    [[nodiscard]] QCoro::Task<void> save() override
    {
        calls << QStringLiteral("save");
        rethrowAny();
        throwIfGone();
        if (!saveErrors.isEmpty())
            throw saveErrors.takeFirst();
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> focus() override
    {
        calls << QStringLiteral("focus");
        rethrowAny();
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> close() override
    {
        calls << QStringLiteral("close");
        rethrowAny();
        if (closeError)
            std::rethrow_exception(closeError);
        co_return;
    }
    [[nodiscard]] bool fontMissing() const override { return missingFont; }

    void rethrowAny() const
    {
        if (everyCallError)
            std::rethrow_exception(everyCallError);
    }
    void throwIfGone() const
    {
        if (gone)
            throw WordException(QStringLiteral("The Word document is not open."), true);
    }

    // Queues `times` read failures.
    void failReads(int times, bool closed = false)
    {
        for (int i = 0; i < times; ++i) {
            readErrors << std::make_exception_ptr(
                WordException(QStringLiteral("Word did not answer in time."), closed));
        }
    }
};

} // namespace zp::test
