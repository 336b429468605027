#pragma once

#include "data/practical_records.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace zp {

// Where an "Open location" button leads.
enum class PlaceKind { examFolder, desktop, documents };

// One button under a task of the timer panel.
class TaskAction {
public:
    virtual ~TaskAction() = default;
};

// Opens one starter file; fileName is the asset's name as the set lists it.
class OpenFileAction final : public TaskAction {
public:
    explicit OpenFileAction(QString name) : fileName(std::move(name)) {}
    const QString fileName;
};

class OpenLocationAction final : public TaskAction {
public:
    explicit OpenLocationAction(PlaceKind where) : place(where) {}
    const PlaceKind place;
};

using TaskActions = std::vector<std::shared_ptr<const TaskAction>>;

// "word", "excel", "powerpoint" or none, from the file's extension.
[[nodiscard]] std::optional<QString> categoryOfFile(const QString &name);
// Asset filename (as listed) -> number of the task it belongs to; files of no task are absent.
[[nodiscard]] QHash<QString, qint64> firstTaskOfEachFile(const SetDetail &set);
[[nodiscard]] TaskActions actionsForTask(const SetDetail &set, const SetTask &task,
                                         const QHash<QString, qint64> &fileTasks);
[[nodiscard]] PlaceKind placeFor(const SetTask &task);
[[nodiscard]] bool isAboutFilesOrFolders(const SetTask &task);

} // namespace zp
