/*
 * Builds complete HTML pages for practical papers, typing papers and interview records, and shows
 * them in the browser from a file. Each builder joins fragments from the small helpers in printing
 * order and lets page() wrap them. The helpers take plain text and escape it themselves; only the
 * body given to page() is markup already. show() writes the file first and then opens the path
 * that write() returns.
 */
#include "services/print_paper.h"

#include "core/categories.h"
#include "core/format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <utility>

namespace zp {

namespace {

// The class names here must match those in the fragments below. The noprint rule keeps the button
// bar off the paper, and the break-inside rules keep a question or a turn from being split between
// two pages.
const QString kStyle = QStringLiteral(
    "@page { size: A4; margin: 18mm 16mm; }\n"
    "@media print { .noprint { display: none !important; } .page { padding: 0; } }\n"
    "body { margin: 0; font-family: \"Segoe UI\", \"Noto Sans\", \"Nirmala UI\", Arial, "
    "sans-serif; font-size: 12pt; line-height: 1.5; color: #111; }\n"
    ".page { max-width: 190mm; margin: 0 auto; padding: 10mm 0; }\n"
    ".bar { display: flex; align-items: center; gap: 16px; padding: 8px 16px; "
    "background: #1e293b; color: #fff; }\n"
    ".bar span:first-child { flex: 1; font-weight: 600; }\n"
    ".bar button { background: #38bdf8; color: #0f172a; border: 0; border-radius: 6px; "
    "padding: 6px 14px; font: inherit; font-weight: 600; cursor: pointer; }\n"
    "h1 { font-size: 17pt; text-align: center; margin: 2mm 0 1mm; }\n"
    "h2 { font-size: 13pt; border-bottom: 1.5px solid #111; padding-bottom: 1mm; "
    "margin: 6mm 0 2mm; }\n"
    ".practice { text-align: center; font-size: 9.5pt; text-transform: uppercase; "
    "letter-spacing: 0.12em; color: #444; }\n"
    ".sub { text-align: center; margin: 0; }\n"
    "table { width: 100%; border-collapse: collapse; }\n"
    "th, td { border: 1px solid #111; padding: 2mm 3mm; text-align: left; vertical-align: top; "
    "}\n"
    "th { background: #eee; }\n"
    "table.meta { margin-top: 3mm; }\n"
    "table.meta td { border: none; padding: 0 3mm 0 0; }\n"
    "table.candidate { margin-top: 5mm; }\n"
    "table.candidate td { height: 10mm; }\n"
    ".q { display: flex; gap: 3mm; margin: 3mm 0; break-inside: avoid; "
    "page-break-inside: avoid; }\n"
    ".q .num { font-weight: bold; }\n"
    ".q .body { flex: 1; }\n"
    ".q .marks { font-weight: bold; white-space: nowrap; }\n"
    ".q .tag { font-size: 9.5pt; color: #444; }\n"
    ".text p { text-align: justify; font-size: 13pt; line-height: 1.7; "
    "font-family: \"Times New Roman\", \"Mangal\", \"Noto Serif Devanagari\", serif; }\n"
    ".turn { margin: 3mm 0; break-inside: avoid; page-break-inside: avoid; }\n"
    ".turn .who { display: block; font-weight: bold; font-size: 10pt; "
    "text-transform: uppercase; }\n"
    ".small { font-size: 10pt; color: #333; }\n");

using paper::esc;

// The title is escaped here and used twice, in the head and in the bar; the body goes in as it is,
// so its text must be escaped before.
QString page(const QString &title, const QString &body)
{
    // All values go in through one arg() call, which does not search the inserted text for
    // placeholders. A %1 inside a question or title therefore stays as written.
    return QStringLiteral("<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n<style>\n%2</style>\n</head>\n<body>\n"
                          "<div class=\"bar noprint\"><span>%1</span>"
                          "<button type=\"button\" onclick=\"window.print()\">Print or save as "
                          "PDF</button><span>Ctrl + P</span></div>\n"
                          "<div class=\"page\">\n%3</div>\n</body>\n</html>\n")
        .arg(esc(title), kStyle, body);
}

// Both arguments are plain text and are escaped here; a caller that escaped them too would print
// the entities as text.
QString header(const QString &title, const QString &subtitle)
{
    return QStringLiteral("<div class=\"practice\">Practice paper &mdash; Zorim Pelvar Skill Test "
                          "&amp; Interview</div>\n<h1>%1</h1>\n<p class=\"sub\">%2</p>\n")
        .arg(esc(title), esc(subtitle));
}

// Makes a numbered list in the order given. Items are plain text, so markup in one would be shown
// rather than applied.
QString instructions(const QStringList &items)
{
    QString html = QStringLiteral("<h2>Instructions to candidates</h2>\n<ol>\n");
    for (const QString &item : items)
        html += QStringLiteral("<li>%1</li>\n").arg(esc(item));
    return html + QStringLiteral("</ol>\n");
}

// One row of bold labels and their values; values are escaped here.
QString facts(const QList<std::pair<QString, QString>> &items)
{
    QString html = QStringLiteral("<table class=\"meta\"><tr>");
    for (const auto &[label, value] : items)
        html += QStringLiteral("<td><b>%1</b> %2</td>").arg(esc(label), esc(value));
    return html + QStringLiteral("</tr></table>\n");
}

// The cells hold labels only, leaving room to fill them in by hand. No arg() is applied, so the
// percent sign in the width is plain text.
QString candidateBlock()
{
    return QStringLiteral("<table class=\"candidate\">\n"
                          "<tr><td style=\"width: 60%\">Name of candidate:</td>"
                          "<td>Roll / symbol no.:</td></tr>\n"
                          "<tr><td>Date:</td><td>Signature:</td></tr>\n</table>\n");
}

// An empty list would still give an empty ul element, so the callers test for items first and then
// leave out the heading too.
QString bulletList(const QStringList &items)
{
    QString html = QStringLiteral("<ul>\n");
    for (const QString &item : items)
        html += QStringLiteral("<li>%1</li>\n").arg(esc(item));
    return html + QStringLiteral("</ul>\n");
}

// Divides as floating point so that part minutes survive: 90 seconds become 1.5, not 1.
QString minutesOf(qint64 seconds)
{
    return formatScore(static_cast<double>(seconds) / 60.0);
}

// The result is not escaped yet; header() does that.
QString subtitleOf(const QString &postName, const QString &title)
{
    return postName + QStringLiteral(" \u00B7 ") + title;
}

} // namespace

QString paper::esc(const QString &text)
{
    QString out = text;
    // The ampersand must come first. Replaced later, it would also hit the entities made below,
    // and a less-than sign would end as &amp;lt; and print as &lt;.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    // Quotes are replaced as well, so the result also fits inside a quoted attribute.
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// Puts a band into words, with the lower limit included and the upper one not. Limits 0 and 20
// take the first form, 40 without an upper limit the second, and 20 and 40 the third, so a speed
// of exactly 20 belongs to the third.
QString paper::bandRange(const TypingBand &band)
{
    if (band.min == 0.0)
        return QStringLiteral("Under ") + formatScore(band.max);
    if (!band.max)
        return formatScore(band.min) + QStringLiteral(" or more");
    return formatScore(band.min) + QStringLiteral(" or more and under ") + formatScore(band.max);
}

QString paper::fileName(const QString &name)
{
    // Compiled once and reused. The Unicode option lets it match spaces beyond ASCII, such as the
    // no-break space, and a run of them becomes a single underscore.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString cleaned = safeFolderName(name);
    cleaned.replace(whiteSpace, QStringLiteral("_"));
    // "CON.html" would be written to the console device on Windows, not to a file.
    if (isWindowsDeviceName(cleaned)) {
        // The check comes after the cleaning because the cleaned name is what reaches the disk:
        // CON becomes _CON.html.
        cleaned.prepend(QLatin1Char('_'));
    }
    return cleaned + QStringLiteral(".html");
}

// Lays out the paper as heading, facts, candidate block, instructions, description, tasks and
// provided files. The last two optional parts, description and files, are left out when empty.
QString practicalPaperHtml(const SetDetail &set)
{
    QString body = header(QStringLiteral("Computer Skill Test \u2014 Practical"),
                          subtitleOf(set.postName, set.title));
    body += facts(
        {{QStringLiteral("Time:"), minutesOf(set.timeLimitSeconds) + QStringLiteral(" minutes")},
         {QStringLiteral("Full marks:"), QString::number(set.maxScore)},
         {QStringLiteral("Questions:"), QString::number(set.tasks.size())}});
    body += candidateBlock();
    body += instructions(
        {QStringLiteral("Attempt all the tasks. The marks of each task are given in brackets."),
         QStringLiteral(
             "Work in the programs named in each task. The screen is recorded while you work."),
         QStringLiteral(
             "Save your files in the folder you were given; do not rename the starter files."),
         QStringLiteral(
             "Keep an eye on the timer: the test ends automatically when the time is over.")});
    if (!set.description.isEmpty())
        body += QStringLiteral("<p class=\"small\">%1</p>\n").arg(esc(set.description));
    body += QStringLiteral("<h2>Tasks</h2>\n");
    for (const SetTask &task : set.tasks) {
        // The tag is markup from here on: its parts are escaped one by one and joined by an
        // entity. Escaping the whole again would print that entity as text.
        QString tag = esc(categoryShort(task.category));
        if (!task.title.isEmpty())
            tag += QStringLiteral(" &middot; ") + esc(task.title);
        QString instructionsHtml = esc(task.instructions);
        // Line breaks are put in after the escaping; the other way round, the br tags would be
        // escaped and shown as text.
        instructionsHtml.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        // The four values are filled in together, so a placeholder such as %3 in a task's own
        // instructions is not replaced by the tag.
        body += QStringLiteral("<div class=\"q\"><div class=\"num\">%1.</div>"
                               "<div class=\"body\">%2<div class=\"tag\">%3</div></div>"
                               "<div class=\"marks\">[%4]</div></div>\n")
                    .arg(QString::number(task.number), instructionsHtml, tag,
                         formatMarks(task.maxPoints));
    }
    if (!set.assets.isEmpty()) {
        QStringList names;
        for (const SetAsset &asset : set.assets)
            names << asset.filename;
        body += QStringLiteral("<h2>Files provided</h2>\n") + bulletList(names);
    }
    return page(set.postName + QStringLiteral(" - ") + set.title, body);
}

// Lays out the text to type followed by its marking table. The time limit in minutes is worked out
// once, so the facts and the marking rule show the same number.
QString typingPaperHtml(const TypingSetDetail &set)
{
    const QString label = typing_language::label(set.language);
    const QString minutes = minutesOf(set.timeLimitSeconds);
    QString body =
        header(label + QStringLiteral(" Typing Skill Test"), subtitleOf(set.postName, set.title));
    body += facts({{QStringLiteral("Time:"), minutes + QStringLiteral(" minutes")},
                   {QStringLiteral("Words:"), QString::number(set.wordCount)},
                   {QStringLiteral("Full marks:"), formatMarks(set.maxMarks)}});
    body += candidateBlock();
    // The rule divides by the whole time limit. With a limit of 300 seconds the divisor is 5, so
    // 110 words typed with 10 wrong give (110 - 10) / 5 = 20 correct words a minute.
    QStringList items{
        QStringLiteral("Type the text below exactly as it is written, in the time given."),
        QStringLiteral("Marks are given for correct words a minute: (total words typed \u2212 "
                       "wrong words) \u00F7 %1.")
            .arg(minutes),
        QStringLiteral("A word typed without the punctuation shown in the text is not counted.")};
    if (set.language == TypingLanguage::nepali)
        items << QStringLiteral("Type in Unicode Devanagari.");
    body += instructions(items);
    body += QStringLiteral("<h2>Text to type</h2>\n<div class=\"text\">\n");
    // Each paragraph gets its own element, so the breaks of the text stay visible to the person
    // typing.
    for (const QString &paragraph : set.paragraphs)
        body += QStringLiteral("<p>%1</p>\n").arg(esc(paragraph));
    body += QStringLiteral("</div>\n<h2>Marking</h2>\n<table>\n"
                           "<tr><th>Correct words a minute</th><th>Marks</th></tr>\n");
    // Rows follow the order of the set's bands; nothing is sorted here.
    for (const TypingBand &band : set.bands)
        body += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
                    .arg(esc(paper::bandRange(band)), formatMarks(band.marks));
    body += QStringLiteral("</table>\n");
    return page(label + QStringLiteral(" typing - ") + set.title, body);
}

// Prints the result first and the whole transcript after it. The transcript is printed whether or
// not the interview was scored.
QString interviewRecordHtml(const InterviewRecord &record)
{
    const QString startedAt = formatDateTime(record.startedAt);
    QString body = header(QStringLiteral("Mock Interview \u2014 Record"), startedAt);
    QList<std::pair<QString, QString>> factItems{
        {QStringLiteral("Answers:"), QString::number(record.answers())}};
    // The duration is optional, so it is tested before it is dereferenced and its fact is left out
    // when unset.
    if (record.durationSeconds)
        factItems.append({QStringLiteral("Duration:"), formatMmSs(*record.durationSeconds)});
    body += facts(factItems);

    // Without an overall score nothing of the result is printed, even other scores.
    if (!record.overallScore) {
        body += QStringLiteral("<p>This interview was not scored.</p>\n");
    } else {
        // Only the overall score decides whether this table appears; formatScore() receives the
        // other three as they are.
        body += QStringLiteral("<h2>Result</h2>\n<table>\n<tr><th>Overall</th><th>Content</th>"
                               "<th>Composure</th><th>Fluency</th></tr>\n"
                               "<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n"
                               "</table>\n")
                    .arg(formatScore(record.overallScore), formatScore(record.contentScore),
                         formatScore(record.composureScore), formatScore(record.fluencyScore));
        const std::optional<QString> summary = record.summary();
        // An unset summary and an empty one are treated alike: no paragraph is printed.
        if (summary && !summary->isEmpty())
            body += QStringLiteral("<p>%1</p>\n").arg(esc(*summary));
        const QStringList strengths = record.strengths();
        if (!strengths.isEmpty())
            body += QStringLiteral("<h2>Strengths</h2>\n") + bulletList(strengths);
        const QStringList improvements = record.improvements();
        if (!improvements.isEmpty())
            body += QStringLiteral("<h2>To improve</h2>\n") + bulletList(improvements);
    }

    body += QStringLiteral("<h2>Questions and answers</h2>\n");
    // An empty transcript gets this sentence under the heading, and the loop below then adds
    // nothing.
    if (record.transcript.isEmpty())
        body += QStringLiteral("<p>Nothing was said.</p>\n");
    for (const InterviewTurn &turn : record.transcript) {
        // Only the exact role "candidate" is labelled as the candidate. Every other role counts as
        // the panel and shows its persona's name, or Panel when none is set.
        const QString speaker = turn.role == QLatin1String("candidate")
                                    ? QStringLiteral("Candidate")
                                    : turn.personaName.value_or(QStringLiteral("Panel"));
        body += QStringLiteral("<div class=\"turn\"><span class=\"who\">%1</span>%2</div>\n")
                    .arg(esc(speaker), esc(turn.text));
    }
    return page(QStringLiteral("Mock interview - ") + startedAt, body);
}

// An empty folder function falls back to the user's temporary folder; the function is called at
// each write, not here.
BrowserPaperPrinter::BrowserPaperPrinter(ProcessLauncher &launcher, FolderFunction tempFolder)
    : m_launcher(launcher),
      m_tempFolder(tempFolder ? std::move(tempFolder) : FolderFunction(&userTempFolder))
{}

// Returns the path of the written paper or throws OpenError. The file name depends only on the
// paper's name, so printing the same paper again replaces the earlier file.
QString BrowserPaperPrinter::write(const QString &name, const QString &html) const
{
    const QString folder = m_tempFolder() + QStringLiteral("/mavrel_print");
    // mkpath() also succeeds when the folder is already there, so later prints pass this check.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw OpenError(QStringLiteral("Could not create the folder %1.").arg(folder));
    // Interview transcripts are private: only this user may read the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString path = folder + QLatin1Char('/') + paper::fileName(name);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves an earlier paper whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OpenError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    // The result of write() need not be tested here: after a write error commit() returns false.
    file.write(html.toUtf8());
    // commit() flushes the data to disk before it replaces the old paper.
    if (!file.commit())
        throw OpenError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    return path;
}

QCoro::Task<void> BrowserPaperPrinter::show(QString name, QString html)
{
    // A failed write throws here, before anything is opened.
    const QString path = write(name, html);
    // The paper's own folder is passed along with its path, taken from the path itself so that the
    // two agree.
    QCoro::Task<void> opening = openLocalPage(path, QFileInfo(path).absolutePath(), m_launcher);
    co_await std::move(opening);
}

} // namespace zp
