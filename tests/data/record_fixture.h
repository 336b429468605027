/*
 * Turns text and fixture files into Json values, varies them with small patches, and turns
 * optional fields into QVariants for comparison.
 */
#pragma once

#include "data/json_readers.h"
#include "source_tree.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <QVariant>

#include <optional>

namespace zp {

namespace test {

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// JSON written with single quotes, so fixtures stay readable inside C++ strings.
inline QByteArray q(const char *json)
{
    return QByteArray(json).replace('\'', '"');
}

inline Json parse(const QByteArray &text)
{
    return Json::parse(text.toStdString());
}

inline Json loadFixture(const QString &name)
{
    QFile file(sourceFile(QStringLiteral("tests/data/fixtures/") + name + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly)) {
        // Ends the whole test program, so a mistyped name cannot pass as an empty record.
        qFatal("missing fixture %s", qPrintable(name));
    }
    return Json::parse(file.readAll().toStdString());
}

// Applies {"/json/pointer": value, ...}; the value "<absent>" removes the key.
inline Json patched(Json json, const QByteArray &patch)
{
    if (patch.isEmpty()) {
        return json;
    }
    const Json edits = Json::parse(patch.toStdString());
    for (const auto &edit : edits.items()) {
        const Json::json_pointer ptr(edit.key());
        const Json &value = edit.value();
        if (value.is_string() && value.get<std::string>() == "<absent>") {
            // Erasing goes through the parent, and at() throws if that parent does not exist.
            json.at(ptr.parent_pointer()).erase(ptr.back());
        } else {
            // Creates what is missing on the way: "/a/b" set to 1 on {} gives {"a":{"b":1}}.
            json[ptr] = value;
        }
    }
    return json;
}

// No value gives an invalid QVariant, which stays distinct from a stored 0 or empty string.
template <class T> QVariant opt(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

} // namespace test

} // namespace zp
