#include "core/categories.h"

QString categoryShort(const QString &key)
{
    if (key == QLatin1String("word"))
        return QStringLiteral("Word");
    if (key == QLatin1String("excel"))
        return QStringLiteral("Excel");
    if (key == QLatin1String("powerpoint"))
        return QStringLiteral("PowerPoint");
    if (key == QLatin1String("windows"))
        return QStringLiteral("Windows");
    return key;
}
