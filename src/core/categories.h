#pragma once

#include <QList>
#include <QString>

namespace zp {

// What the program shows for a practical task's category key ("word", "excel", …).
struct TaskCategory {
    QString key;
    // "Word".
    QString shortName;
    // "MS Word".
    QString label;
    // The icon name of the category.
    QString icon;
    // The line under a task while the marking checks it.
    QString checkingPhrase;
    // Groups of these categories come first, in table order; the others follow as they appear.
    bool leadsGroups = false;
};

// Every category with a name of its own, the leading ones first and in their order.
[[nodiscard]] const QList<TaskCategory> &knownCategories();

// The entry of `key` (case-sensitive): a known one, else one that shows the key itself with the
// generic icon and phrase.
[[nodiscard]] TaskCategory categoryOf(const QString &key);

// The display name of a practical task's category key: "word" gives "Word"; any other key, also
// in another letter case, comes back unchanged.
[[nodiscard]] QString categoryShort(const QString &key);

} // namespace zp
