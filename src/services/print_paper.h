#pragma once

#include "core/platform.h"
#include "data/models.h"
#include "data/typing_language.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Printable practice papers: self-contained HTML pages opened in the browser, where the candidate
// prints them or saves them as PDF.

// What the typing paper prints of a typing set.
struct TypingPaperBand {
    double min = 0.0;
    std::optional<double> max;
    double marks = 0.0;
};

struct TypingPaperSet {
    QString postName;
    TypingLanguage language = TypingLanguage::english;
    QString title;
    qint64 timeLimitSeconds = 0;
    double maxMarks = 0.0;
    qint64 wordCount = 0;
    QStringList paragraphs;
    QList<TypingPaperBand> bands;
};

// What the interview record prints of a mock interview.
struct InterviewPaperTurn {
    QString role; // "candidate" or a panel role
    std::optional<QString> personaName;
    QString text;
};

struct InterviewPaperRecord {
    QDateTime startedAt;
    std::optional<qint64> durationSeconds;
    qint64 answers = 0;
    std::optional<double> overallScore;
    std::optional<double> contentScore;
    std::optional<double> composureScore;
    std::optional<double> fluencyScore;
    std::optional<QString> summary;
    QStringList strengths;
    QStringList improvements;
    QList<InterviewPaperTurn> transcript;
};

namespace paper {
// Escapes a text for HTML: & first, then < > " '.
[[nodiscard]] QString esc(const QString &text);
// "Under 20", "30 or more", "20 or more and under 30".
[[nodiscard]] QString bandRange(const TypingPaperBand &band);
// The file a paper of this name is written to: the safe folder name with every run of white
// space as one "_", then ".html".
[[nodiscard]] QString fileName(const QString &name);
} // namespace paper

[[nodiscard]] QString practicalPaperHtml(const SetDetail &set);
[[nodiscard]] QString typingPaperHtml(const TypingPaperSet &set);
[[nodiscard]] QString interviewRecordHtml(const InterviewPaperRecord &record);

// Shows a paper to the candidate.
class PaperPrinter {
public:
    virtual ~PaperPrinter() = default;
    // Completes once the page is written and the browser was asked to open it; every failure
    // (folder, write, start of the browser) is thrown as OpenError.
    virtual QCoro::Task<void> show(QString name, QString html) = 0;
};

// Writes the paper into the folder "mavrel_print" of the user's temporary folder, replacing a
// paper of the same name, and opens it in the default browser. Papers are never deleted.
class BrowserPaperPrinter final : public PaperPrinter {
public:
    using FolderFunction = std::function<QString()>;

    // `tempFolder` yields the folder to write under; by default userTempFolder().
    explicit BrowserPaperPrinter(ProcessLauncher &launcher = ProcessLauncher::system(),
                                 FolderFunction tempFolder = {});

    QCoro::Task<void> show(QString name, QString html) override;

    // Writes the page and returns its path, without opening it.
    [[nodiscard]] QString write(const QString &name, const QString &html) const;

private:
    ProcessLauncher &m_launcher;
    FolderFunction m_tempFolder;
};
