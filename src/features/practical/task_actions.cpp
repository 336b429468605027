/*
 * Works out which buttons a task of a set gets, from file names and the wording of the
 * instructions. firstTaskOfEachFile assigns files to tasks for the whole set, and its result is
 * passed to actionsForTask, which adds the file buttons of one task and, if the text is about
 * making, saving or renaming files, a button for a place. Nothing is kept between calls; the
 * patterns are constants.
 */
#include "features/practical/task_actions.h"

#include "core/platform.h"

#include <QRegularExpression>

namespace zp {

namespace {

// Without UseUnicodePropertiesOption \b and \w count only ASCII letters, digits and "_".
const QRegularExpression kMaking(
    QStringLiteral("\\b(create|creat|make|new|add)\\b.{0,50}\\b(folder|directory|file|document|"
                   "workbook|presentation)\\b|\\bsave\\b.{0,30}\\bas\\b|\\brename\\b"),
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
// Both place patterns are case-sensitive and in lower case, so the text must be lowered before
// matching, as placeFor does.
const QRegularExpression kDesktop(QStringLiteral("\\bdesktop\\b"));
const QRegularExpression kDocuments(QStringLiteral("\\bdocuments\\b"));

} // namespace

std::optional<QString> categoryOfFile(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return std::nullopt;
    }
    // A name ending in a dot gives an empty extension, which is not in the table and so has no
    // category.
    const QString ext = name.mid(dot + 1).toLower();
    static const QHash<QString, QString> kinds{
        {QStringLiteral("docx"), QStringLiteral("word")},
        {QStringLiteral("doc"), QStringLiteral("word")},
        {QStringLiteral("rtf"), QStringLiteral("word")},
        {QStringLiteral("odt"), QStringLiteral("word")},
        {QStringLiteral("xlsx"), QStringLiteral("excel")},
        {QStringLiteral("xls"), QStringLiteral("excel")},
        {QStringLiteral("csv"), QStringLiteral("excel")},
        {QStringLiteral("ods"), QStringLiteral("excel")},
        {QStringLiteral("pptx"), QStringLiteral("powerpoint")},
        {QStringLiteral("ppt"), QStringLiteral("powerpoint")},
        {QStringLiteral("odp"), QStringLiteral("powerpoint")},
    };
    const auto found = kinds.constFind(ext);
    if (found == kinds.cend()) {
        return std::nullopt;
    }
    return *found;
}

// A task that mentions the file name, letter case aside, wins over one that merely shares its
// category, even if it comes later in the set. A file with neither has no entry, and so gets no
// button.
QHash<QString, qint64> firstTaskOfEachFile(const SetDetail &set)
{
    QHash<QString, qint64> owners;
    for (const SetAsset &asset : set.assets) {
        const QString needle = asset.filename.toLower();
        const SetTask *owner = nullptr;
        for (const SetTask &task : set.tasks) {
            if (task.instructions.toLower().contains(needle)) {
                owner = &task;
                break;
            }
        }
        if (owner == nullptr) {
            if (const auto category = categoryOfFile(asset.filename)) {
                for (const SetTask &task : set.tasks) {
                    if (task.category == *category) {
                        owner = &task;
                        break;
                    }
                }
            }
        }
        if (owner != nullptr) {
            owners.insert(asset.filename, owner->number);
        }
    }
    return owners;
}

TaskActions actionsForTask(const SetDetail &set, const SetTask &task,
                           const QHash<QString, qint64> &fileTasks)
{
    TaskActions actions;
    for (const SetAsset &asset : set.assets) {
        const auto owner = fileTasks.constFind(asset.filename);
        // A file that could run code (a script, a shortcut) gets no button at all.
        if (owner != fileTasks.cend() && *owner == task.number &&
            isOpenableFileName(asset.filename)) {
            actions.push_back(std::make_shared<OpenFileAction>(asset.filename));
        }
    }
    if (isAboutFilesOrFolders(task)) {
        actions.push_back(std::make_shared<OpenLocationAction>(placeFor(task)));
    }
    return actions;
}

// The desktop is tested first, so it wins when both places are named. Only the plural counts for
// the other: "Create a document" gives examFolder, "Save it in Documents" gives documents.
PlaceKind placeFor(const SetTask &task)
{
    const QString text = task.instructions.toLower();
    if (kDesktop.match(text).hasMatch()) {
        return PlaceKind::desktop;
    }
    if (kDocuments.match(text).hasMatch()) {
        return PlaceKind::documents;
    }
    return PlaceKind::examFolder;
}

bool isAboutFilesOrFolders(const SetTask &task)
{
    // Matches the instructions unlowered, since kMaking itself ignores case. "Create a new folder"
    // matches, "Open the folder" does not.
    return kMaking.match(task.instructions).hasMatch();
}

} // namespace zp
