#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zp {

// Strict readers that turn backend JSON into records. The rules every record shares:
// - a null value counts as an absent key;
// - required: absent, null or the wrong JSON kind throws JsonParseError;
// - optional: absent or null gives std::nullopt; the wrong kind still throws;
// - "Or" variants: absent or null give the default; the wrong kind still throws;
// - whole numbers accept any JSON number and truncate towards zero; reals accept any number;
// - texts are never made from numbers, flags only from true/false;
// - times are ISO 8601 strings turned into local date-times; days are "y-m-d" strings
//   whose month and day roll over as in date arithmetic;
// - one unfit list entry fails the whole list; a failure inside a nested record fails its parent.
// Keys a record does not keep are still read through these, so they are still checked.

using Json = nlohmann::ordered_json;

// The parser's own error: never an ApiException. what() names where the answer broke.
class JsonParseError : public std::runtime_error {
public:
    // what() reads "<record>.<path>: <problem>", e.g. "Dashboard.posts[0].slug: missing".
    JsonParseError(std::string record, std::string path, std::string problem);

    [[nodiscard]] const std::string &record() const { return m_record; }
    [[nodiscard]] const std::string &path() const { return m_path; }
    [[nodiscard]] const std::string &problem() const { return m_problem; }
    // The same problem seen from an enclosing record, under its key `where`.
    [[nodiscard]] JsonParseError within(std::string_view record, std::string_view where) const;

private:
    std::string m_record;
    std::string m_path;
    std::string m_problem;
};

namespace jsonread {

// Limits on every JSON the program reads, answers and its own files alike, far beyond any
// record's needs: a hostile text is refused while it is parsed, before it costs the stack or
// the memory. No record nests near this deep, nor holds a list or object near this long.
inline constexpr int kMaxDepth = 64;
inline constexpr std::size_t kMaxKeys = 10'000;       // per object
inline constexpr std::size_t kMaxElements = 100'000;  // per list
inline constexpr std::size_t kMaxTextBytes = 1 << 20; // per string or key
inline constexpr std::size_t kMaxInputBytes = 16 << 20;

// Parses a whole text in time linear in its length, keys in their order; a repeated key keeps
// its first place and its last value. Empty or malformed text, or text past a limit, throws
// JsonParseError naming the record.
[[nodiscard]] Json parse(std::string_view bytes, std::string_view record = "answer");

// Value readers: null gives none, a value of the wrong kind throws JsonParseError.
[[nodiscard]] std::optional<qint64> whole(const Json &value);
[[nodiscard]] std::optional<double> real(const Json &value);
[[nodiscard]] std::optional<QString> text(const Json &value);
[[nodiscard]] std::optional<bool> flag(const Json &value);
[[nodiscard]] std::optional<QDateTime> time(const Json &value);
[[nodiscard]] std::optional<QDate> day(const Json &value);

// The pure conversions behind time() and day(), for texts that do not come from JSON.
[[nodiscard]] std::optional<QDateTime> parseTime(std::string_view iso);
[[nodiscard]] std::optional<QDate> parseDay(std::string_view text);

[[nodiscard]] const char *kindName(const Json &value);

} // namespace jsonread

// Reads the keys of one JSON object by the presence rules above. Construct it over the value a
// record's fromJson was given; it throws unless that value is an object.
class JsonFields {
public:
    JsonFields(const Json &value, std::string_view record);

    // The value under key, or nullptr when the key is absent or null.
    [[nodiscard]] const Json *find(std::string_view key) const;
    [[nodiscard]] bool has(std::string_view key) const { return find(key) != nullptr; }

    [[nodiscard]] qint64 whole(std::string_view key) const;
    [[nodiscard]] std::optional<qint64> optWhole(std::string_view key) const;
    [[nodiscard]] qint64 wholeOr(std::string_view key, qint64 fallback) const;

    [[nodiscard]] double real(std::string_view key) const;
    [[nodiscard]] std::optional<double> optReal(std::string_view key) const;
    [[nodiscard]] double realOr(std::string_view key, double fallback) const;

    [[nodiscard]] QString text(std::string_view key) const;
    [[nodiscard]] std::optional<QString> optText(std::string_view key) const;
    [[nodiscard]] QString textOr(std::string_view key, const QString &fallback) const;

    [[nodiscard]] bool flag(std::string_view key) const;
    [[nodiscard]] std::optional<bool> optFlag(std::string_view key) const;
    [[nodiscard]] bool flagOr(std::string_view key, bool fallback) const;

    [[nodiscard]] QDateTime time(std::string_view key) const;
    [[nodiscard]] std::optional<QDateTime> optTime(std::string_view key) const;

    [[nodiscard]] QDate day(std::string_view key) const;
    [[nodiscard]] std::optional<QDate> optDay(std::string_view key) const;

    // A JSON object kept as it is.
    [[nodiscard]] Json object(std::string_view key) const;
    [[nodiscard]] std::optional<Json> optObject(std::string_view key) const;

    [[nodiscard]] QStringList textList(std::string_view key) const;
    [[nodiscard]] QStringList textListOr(std::string_view key) const; // default empty

    // A list of records; read(const Json &) builds one entry from a JSON object.
    template <class Read> [[nodiscard]] auto list(std::string_view key, Read read) const
    {
        return readList(requireArray(key), key, read);
    }
    template <class Read> [[nodiscard]] auto listOr(std::string_view key, Read read) const
    {
        const Json *value = find(key);
        using T = decltype(read(std::declval<const Json &>()));
        if (!value) {
            return QList<T>{};
        }
        return readList(checkArray(*value, key), key, read);
    }
    template <class T> [[nodiscard]] QList<T> list(std::string_view key) const
    {
        return list(key, &T::fromJson);
    }
    template <class T> [[nodiscard]] QList<T> listOr(std::string_view key) const
    {
        return listOr(key, &T::fromJson);
    }

    // A nested record that must be there, or one that may be absent.
    template <class Read> [[nodiscard]] auto nested(std::string_view key, Read read) const
    {
        const Json &value = require(key);
        return readNested(value, key, read);
    }
    template <class Read> [[nodiscard]] auto optNested(std::string_view key, Read read) const
    {
        using T = decltype(read(std::declval<const Json &>()));
        const Json *value = find(key);
        if (!value) {
            return std::optional<T>{};
        }
        return std::optional<T>{readNested(*value, key, read)};
    }
    template <class T> [[nodiscard]] T nested(std::string_view key) const
    {
        return nested(key, &T::fromJson);
    }
    template <class T> [[nodiscard]] std::optional<T> optNested(std::string_view key) const
    {
        return optNested(key, &T::fromJson);
    }

    [[noreturn]] void fail(std::string_view key, std::string problem) const;

private:
    const Json &require(std::string_view key) const;
    const Json &requireArray(std::string_view key) const;
    const Json &checkArray(const Json &value, std::string_view key) const;
    void checkObject(const Json &value, std::string_view where) const;
    [[noreturn]] void rethrow(const JsonParseError &inner, std::string_view where) const;
    static std::string indexed(std::string_view key, std::size_t index);

    template <class Read> auto readNested(const Json &value, std::string_view key, Read &read) const
    {
        checkObject(value, key);
        try {
            return read(value);
        } catch (const JsonParseError &inner) {
            rethrow(inner, key);
        }
    }

    template <class Read> auto readList(const Json &array, std::string_view key, Read &read) const
    {
        using T = decltype(read(std::declval<const Json &>()));
        QList<T> out;
        out.reserve(qsizetype(array.size()));
        std::size_t index = 0;
        for (const Json &entry : array) {
            if (!entry.is_object()) {
                fail(indexed(key, index),
                     std::string("expected an object, found ") + jsonread::kindName(entry));
            }
            try {
                out.append(read(entry));
            } catch (const JsonParseError &inner) {
                rethrow(inner, indexed(key, index));
            }
            ++index;
        }
        return out;
    }

    const Json &m_value;
    std::string_view m_record;
};

} // namespace zp
