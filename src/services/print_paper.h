#pragma once

#include "data/live_records.h"
#include "data/practical_records.h"
#include "data/typing_records.h"
#include "services/system_opener.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zp {

// Printable practice papers: self-contained HTML pages opened in the browser, where the candidate
// prints them or saves them as PDF.

namespace paper {
// Escapes a text for HTML: & first, then < > " '.
[[nodiscard]] QString esc(const QString &text);
// "Under 20", "30 or more", "20 or more and under 30".
[[nodiscard]] QString bandRange(const TypingBand &band);
// The file a paper of this name is written to: the safe folder name with every run of white
// space as one "_" (and "_" before a Windows device name such as "CON"), then ".html".
[[nodiscard]] QString fileName(const QString &name);
} // namespace paper

[[nodiscard]] QString practicalPaperHtml(const SetDetail &set);
[[nodiscard]] QString typingPaperHtml(const TypingSetDetail &set);
// Reads the record's metrics: a summary that is not a text throws JsonParseError.
[[nodiscard]] QString interviewRecordHtml(const InterviewRecord &record);

// Shows a paper to the candidate.
class PaperPrinter {
public:
    virtual ~PaperPrinter() = default;
    // Completes once the page is written and the platform has said whether the browser opened
    // it; every failure (folder, write, the browser not opening it) is thrown as OpenError.
    [[nodiscard]] virtual QCoro::Task<void> show(QString name, QString html) = 0;
};

// Writes the paper into the folder "mavrel_print" of the user's temporary folder, replacing a
// paper of the same name, and opens it in the default browser. Papers are never deleted.
class BrowserPaperPrinter final : public PaperPrinter {
public:
    using FolderFunction = std::function<QString()>;

    // `tempFolder` yields the folder to write under; by default userTempFolder().
    explicit BrowserPaperPrinter(ProcessLauncher &launcher = systemProcessLauncher(),
                                 FolderFunction tempFolder = {});

    [[nodiscard]] QCoro::Task<void> show(QString name, QString html) override;

    // Writes the page and returns its path, without opening it.
    [[nodiscard]] QString write(const QString &name, const QString &html) const;

private:
    ProcessLauncher &m_launcher;
    FolderFunction m_tempFolder;
};

} // namespace zp
