/*
 * Maps a practical task's category key to what is shown for it. A fixed table, built on first use,
 * holds the known keys; categoryOf searches it and makes up an entry for any other key, and
 * categoryShort takes its name from that result.
 */
#include "core/categories.h"

#include <algorithm>

namespace zp {

namespace {

const QString kGenericIcon = QStringLiteral("settings");
const QString kGenericPhrase = QStringLiteral("Checking your work");

} // namespace

const QList<TaskCategory> &knownCategories()
{
    // Entries are filled by position, so their values must follow the field order of TaskCategory.
    static const QList<TaskCategory> kCategories{
        {QStringLiteral("word"), QStringLiteral("Word"), QStringLiteral("MS Word"),
         QStringLiteral("description"), QStringLiteral("Checking formatting in Word"), true},
        {QStringLiteral("excel"), QStringLiteral("Excel"), QStringLiteral("MS Excel"),
         QStringLiteral("table_chart"), QStringLiteral("Checking formulas and cells in Excel"),
         true},
        {QStringLiteral("powerpoint"), QStringLiteral("PowerPoint"),
         QStringLiteral("MS PowerPoint"), QStringLiteral("slideshow"),
         QStringLiteral("Checking slides in PowerPoint"), true},
        {QStringLiteral("windows"), QStringLiteral("Windows"), QStringLiteral("Windows & Browser"),
         QStringLiteral("desktop_windows"), QStringLiteral("Checking the Windows steps"), true},
        {QStringLiteral("interview"), QStringLiteral("interview"),
         QStringLiteral("Interview Skills"), kGenericIcon, kGenericPhrase, false},
    };
    return kCategories;
}

TaskCategory categoryOf(const QString &key)
{
    const QList<TaskCategory> &known = knownCategories();
    const auto found = std::find_if(known.cbegin(), known.cend(),
                                    [&key](const TaskCategory &c) { return c.key == key; });
    if (found != known.cend())
        return *found;
    // Returned by value because an unknown key has no table entry to refer to: "Excel" misses
    // "excel" and gets "Excel" as key, short name and label.
    return {key, key, key, kGenericIcon, kGenericPhrase, false};
}

QString categoryShort(const QString &key)
{
    return categoryOf(key).shortName;
}

} // namespace zp
