/*
 * Turns JSON values into whole numbers, reals, text, flags, times and dates, and reports a bad one
 * with the record and path where it stood. The jsonread functions each take one value and know
 * nothing of its key; JsonFields looks the key up, runs the matching reader and adds the key to
 * any error. Null and absent keys are treated alike: the opt readers give none, the plain ones
 * fail with "missing" and the Or ones use a default. A value of the wrong kind throws in all
 * three. Errors of nested records gain their outer path through within.
 */
#include "data/json_readers.h"

#include <QElapsedTimer>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zp {

// Builds messages such as "Post.plans[2].id: missing", leaving out the dot when the path is empty.
// The base is initialised before the members, so it copies the strings before they are moved from.
JsonParseError::JsonParseError(std::string record, std::string path, std::string problem)
    : std::runtime_error(record + (path.empty() ? std::string() : "." + path) + ": " + problem),
      m_record(std::move(record)), m_path(std::move(path)), m_problem(std::move(problem))
{}

// Puts an inner error into its outer record: a path "id" found at "plans[2]" becomes
// "plans[2].id". The inner record's name is dropped, and an empty inner path leaves just the outer
// place.
JsonParseError JsonParseError::within(std::string_view record, std::string_view where) const
{
    std::string path(where);
    if (!m_path.empty()) {
        path += '.';
        path += m_path;
    }
    return JsonParseError(std::string(record), std::move(path), m_problem);
}

namespace jsonread {

namespace {

// The record name "value" is a placeholder; readKey passes on only the problem text, and
// JsonFields supplies the real record and key.
[[noreturn]] void wrongKind(const char *expected, const Json &value)
{
    throw JsonParseError("value", {},
                         std::string("expected ") + expected + ", found " + kindName(value));
}

// Takes bare digits only, so a sign, a space or an empty piece gives none. At most nine digits
// means at most 999999999, which fits the int that parseDay narrows it to.
std::optional<qint64> decimal(std::string_view piece)
{
    if (piece.empty() || piece.size() > 9) {
        return std::nullopt; // more digits than any date arithmetic here can use
    }
    qint64 n = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

const char *kindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "a list";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a flag";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    default:
        return "another kind";
    }
}

// Accepts any JSON number and cuts a fraction towards zero: 2.9 gives 2 and -2.9 gives -2. A
// number written as a string is refused, not converted.
std::optional<qint64> whole(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return std::nullopt;
    case Json::value_t::number_integer:
        return value.get<qint64>();
    case Json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        // The unsigned kind reaches beyond qint64: 9223372036854775808 would turn negative in the
        // cast below, so it is refused first.
        if (n > std::uint64_t(std::numeric_limits<qint64>::max())) {
            throw JsonParseError("value", {}, "whole number out of range");
        }
        return qint64(n);
    }
    case Json::value_t::number_float: {
        // Truncates before the range test, so the test sees the very value that will be cast.
        // Casting a double that does not fit is undefined, hence the check comes first; -2^63
        // itself is allowed because qint64 holds it exactly.
        const double t = std::trunc(value.get<double>());
        // 2^63 itself does not fit; every double below it does.
        if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0) {
            throw JsonParseError("value", {}, "whole number out of range");
        }
        return qint64(t);
    }
    default:
        wrongKind("a number", value);
    }
}

// Whole numbers are accepted as well; beyond 2^53 the conversion to double may round them.
std::optional<double> real(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_number()) {
        wrongKind("a number", value);
    }
    return value.get<double>();
}

std::optional<QString> text(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        wrongKind("a string", value);
    }
    return QString::fromStdString(value.get_ref<const std::string &>());
}

std::optional<bool> flag(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_boolean()) {
        wrongKind("true or false", value);
    }
    return value.get<bool>();
}

// Null gives none, but text that cannot be read as a time throws, so a malformed time is never
// mistaken for an absent one.
std::optional<QDateTime> time(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        wrongKind("a date-time string", value);
    }
    auto parsed = parseTime(value.get_ref<const std::string &>());
    if (!parsed) {
        throw JsonParseError("value", {}, "not an ISO 8601 date-time");
    }
    return parsed;
}

std::optional<QDate> day(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        wrongKind("a year-month-day string", value);
    }
    auto parsed = parseDay(value.get_ref<const std::string &>());
    if (!parsed) {
        throw JsonParseError("value", {}, "not a year-month-day date");
    }
    return parsed;
}

namespace {

// The `count` digits at `at` as a number; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    // There is no bounds check here: the caller must know that the text holds count characters
    // from this place on. The callers use at most four digits, far from overflowing an int.
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

// The instant of the wire's usual form, "yyyy-MM-ddTHH:mm:ss[.f|.ff|.fff](Z|+HH:mm|-HH:mm)", in
// milliseconds since the epoch; none for any other text, which Qt's own reader then decides.
// Only values Qt reads the same way are taken: hour 24, a leap second, longer fractions and
// offsets of 14 hours or more all go the long way.
std::optional<qint64> wireInstantMs(std::string_view iso)
{
    // Twenty characters is the shortest form, nineteen up to the seconds and a "Z". The length is
    // tested first because the fixed positions after it are read directly.
    if (iso.size() < 20 || iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' ||
        iso[16] != ':') {
        return std::nullopt;
    }
    const int year = digits(iso, 0, 4);
    const int month = digits(iso, 5, 2);
    const int day = digits(iso, 8, 2);
    const int hour = digits(iso, 11, 2);
    const int minute = digits(iso, 14, 2);
    const int second = digits(iso, 17, 2);
    // A -1 from digits fails here too: for the year by the lower bound, for month and day inside
    // QDate::isValid.
    if (year < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || !QDate::isValid(year, month, day)) {
        return std::nullopt;
    }
    std::size_t at = 19;
    int ms = 0;
    if (iso[at] == '.') {
        std::size_t end = at + 1;
        while (end < iso.size() && iso[end] >= '0' && iso[end] <= '9') {
            ++end;
        }
        const std::size_t count = end - at - 1;
        if (count < 1 || count > 3) {
            return std::nullopt;
        }
        // Scales the fraction to milliseconds by its length: ".5" gives 500, ".25" gives 250 and
        // ".125" gives 125.
        ms = digits(iso, at + 1, count) * (count == 1 ? 100 : count == 2 ? 10 : 1);
        at = end;
    }
    int offsetSeconds = 0;
    const std::string_view zone = iso.substr(at);
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') {
            return std::nullopt;
        }
        const int hours = digits(zone, 1, 2);
        const int minutes = digits(zone, 4, 2);
        // A -1 for a character that is not a digit is caught by the lower bounds.
        if (hours < 0 || hours > 13 || minutes < 0 || minutes > 59) {
            return std::nullopt;
        }
        // The sign covers hours and minutes together: "+05:45" gives 20700 and "-05:45" gives
        // -20700.
        offsetSeconds = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    // The Julian day of 1970-01-01, which makes days 0 on the epoch's own date and negative before
    // it.
    constexpr qint64 kEpochJulianDay = 2440588;
    const qint64 days = QDate(year, month, day).toJulianDay() - kEpochJulianDay;
    // The offset is subtracted because local time runs ahead of UTC by it:
    // "1970-01-02T05:45:00+05:45" gives 86400 + 20700 - 20700 = 86400 seconds.
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    // The milliseconds count forward even before the epoch: "1969-12-31T23:59:59.5Z" has -1
    // second, and -1000 + 500 gives -500.
    return seconds * 1000 + ms;
}

// Local date-times of instants read lately. Qt makes a local time through the C library, which
// checks the zone file on disk each time it is asked; a dashboard repeats its instants (an
// attempt's time stands in its set, its result and the recent activity), so each distinct
// instant costs that once. A changed zone setting, or a second gone by (the system's zone file
// may have been edited), starts afresh.
class LocalTimes {
public:
    QDateTime at(qint64 ms)
    {
        const char *zone = std::getenv("TZ");
        // An unset TZ and an empty one are different settings, so whether it was set is compared
        // as well as its text.
        const bool zoneChanged =
            (zone != nullptr) != m_zoneSet || (zone != nullptr && m_zone != zone);
        // The timer is not valid until its first start, so the first call always takes this
        // branch. Hits do not restart it, so a slot in steady use is still refreshed.
        if (!m_age.isValid() || zoneChanged || m_age.elapsed() > kRecheckMs) {
            for (Slot &slot : m_slots)
                slot.time = QDateTime();
            m_zoneSet = zone != nullptr;
            // A copy of the text, since the pointer from getenv need not stay valid when the
            // environment changes.
            m_zone = zone != nullptr ? zone : "";
            m_age.start();
        }
        // Each second maps to one slot, so instants 64 seconds apart share a slot and the newer
        // replaces the older. The cast to unsigned keeps the index within the array for instants
        // before 1970.
        Slot &slot = m_slots[std::size_t(quint64(ms / 1000) % kSlots)];
        // The validity test matters for an empty slot, whose ms of 0 would otherwise match the
        // epoch itself.
        if (!slot.time.isValid() || slot.ms != ms) {
            slot.ms = ms;
            slot.time = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
        }
        return slot.time;
    }

private:
    static constexpr qint64 kRecheckMs = 1000;
    static constexpr std::size_t kSlots = 64;

    struct Slot {
        qint64 ms = 0;
        QDateTime time;
    };

    std::string m_zone;
    bool m_zoneSet = false;
    QElapsedTimer m_age;
    std::array<Slot, kSlots> m_slots;
};

} // namespace

std::optional<QDateTime> parseTime(std::string_view iso)
{
    // A dashboard holds thousands of these: the usual form skips the general reader. Every time
    // is held as a local date-time, whatever zone the server wrote it in, so adding days across
    // a change to or from summer time keeps the hour the clock on the wall shows.
    if (const std::optional<qint64> instant = wireInstantMs(iso)) {
        // One cache per thread, so at() can change its slots without a lock.
        thread_local LocalTimes localTimes;
        return localTimes.at(*instant);
    }
    // Reads the forms wireInstantMs declined. Qt takes a text without a zone as local time, which
    // toLocalTime then leaves as it is.
    const QDateTime parsed = QDateTime::fromString(
        QString::fromUtf8(iso.data(), qsizetype(iso.size())), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toLocalTime();
}

// Reads year, month and day between dashes without fixed widths, so "2024-5-6" works. A date-time
// is refused, because its last piece holds more than digits.
std::optional<QDate> parseDay(std::string_view text)
{
    std::optional<qint64> parts[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // After a piece with no dash behind it, start is one past the end, so "2024-05" stops
        // here. With a trailing dash start equals the size, and the empty piece fails in decimal
        // instead.
        if (start > text.size()) {
            return std::nullopt; // fewer than three pieces
        }
        const std::size_t dash = text.find('-', start);
        const std::size_t end = dash == std::string_view::npos ? text.size() : dash;
        parts[i] = decimal(text.substr(start, end - start));
        if (!parts[i]) {
            return std::nullopt;
        }
        start = dash == std::string_view::npos ? text.size() + 1 : dash + 1;
    }
    // Month and day roll over: the first of the year, then whole months, then days.
    const QDate first(int(*parts[0]), 1, 1);
    // QDate has no year 0, so a text starting "0000-" ends here.
    if (!first.isValid()) {
        return std::nullopt;
    }
    // For "2024-02-31" this goes from 1 January to 1 February, then 30 days on to 2 March. A month
    // or day of 0 steps back: "2024-00-01" gives 1 December 2023.
    const QDate result = first.addMonths(int(*parts[1]) - 1).addDays(*parts[2] - 1);
    if (!result.isValid()) {
        return std::nullopt;
    }
    return result;
}

} // namespace jsonread

JsonFields::JsonFields(const Json &value, std::string_view record)
    : m_value(value), m_record(record)
{
    // The path is left empty because the record itself is at fault, not one of its keys.
    if (!value.is_object()) {
        throw JsonParseError(std::string(record), {},
                             std::string("expected an object, found ") + jsonread::kindName(value));
    }
}

// The one place where null and absent become the same; the readers below all rely on it. The
// pointer leads into the object itself, so it must not outlive it.
const Json *JsonFields::find(std::string_view key) const
{
    const auto it = m_value.find(key);
    if (it == m_value.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// Always throws. Callers such as require depend on that, since they use the value right after the
// check.
void JsonFields::fail(std::string_view key, std::string problem) const
{
    throw JsonParseError(std::string(m_record), std::string(key), std::move(problem));
}

// For a caught error of a nested record: where is its key or indexed place in this one.
void JsonFields::rethrow(const JsonParseError &inner, std::string_view where) const
{
    throw inner.within(m_record, where);
}

// The index counts from 0, so the third entry of "plans" is "plans[2]".
std::string JsonFields::indexed(std::string_view key, std::size_t index)
{
    return std::string(key) + '[' + std::to_string(index) + ']';
}

const Json &JsonFields::require(std::string_view key) const
{
    const Json *value = find(key);
    if (!value) {
        fail(key, "missing");
    }
    return *value;
}

// Hands back the same value, so a check can stand inside a larger expression, as in requireArray.
const Json &JsonFields::checkArray(const Json &value, std::string_view key) const
{
    if (!value.is_array()) {
        fail(key, std::string("expected a list, found ") + jsonread::kindName(value));
    }
    return value;
}

const Json &JsonFields::requireArray(std::string_view key) const
{
    return checkArray(require(key), key);
}

void JsonFields::checkObject(const Json &value, std::string_view where) const
{
    if (!value.is_object()) {
        fail(where, std::string("expected an object, found ") + jsonread::kindName(value));
    }
}

namespace {

// Runs one value reader on a key, naming the key when it throws.
template <class Reader>
auto readKey(const JsonFields &fields, std::string_view key, Reader reader)
    -> decltype(reader(std::declval<const Json &>()))
{
    // A null never reaches the reader from here, since find has already turned it into no value.
    const Json *value = fields.find(key);
    if (!value) {
        return std::nullopt;
    }
    try {
        return reader(*value);
    } catch (const JsonParseError &e) {
        // Keeps the problem and replaces the reader's placeholder record with this record and key.
        fields.fail(key, e.problem());
    }
}

// Turns none into an error. The optional is taken by value, so its content can be moved out rather
// than copied.
template <class T> T required(const JsonFields &fields, std::string_view key, std::optional<T> v)
{
    if (!v) {
        fields.fail(key, "missing");
    }
    return std::move(*v);
}

} // namespace

std::optional<qint64> JsonFields::optWhole(std::string_view key) const
{
    return readKey(*this, key, jsonread::whole);
}
qint64 JsonFields::whole(std::string_view key) const
{
    return required(*this, key, optWhole(key));
}
// The fallback stands in only for an absent or null key; a wrong kind or an out-of-range number
// still throws.
qint64 JsonFields::wholeOr(std::string_view key, qint64 fallback) const
{
    return optWhole(key).value_or(fallback);
}

std::optional<double> JsonFields::optReal(std::string_view key) const
{
    return readKey(*this, key, jsonread::real);
}
double JsonFields::real(std::string_view key) const
{
    return required(*this, key, optReal(key));
}
double JsonFields::realOr(std::string_view key, double fallback) const
{
    return optReal(key).value_or(fallback);
}

std::optional<QString> JsonFields::optText(std::string_view key) const
{
    return readKey(*this, key, jsonread::text);
}
QString JsonFields::text(std::string_view key) const
{
    return required(*this, key, optText(key));
}
QString JsonFields::textOr(std::string_view key, const QString &fallback) const
{
    auto v = optText(key);
    return v ? std::move(*v) : fallback;
}

std::optional<bool> JsonFields::optFlag(std::string_view key) const
{
    return readKey(*this, key, jsonread::flag);
}
bool JsonFields::flag(std::string_view key) const
{
    return required(*this, key, optFlag(key));
}
bool JsonFields::flagOr(std::string_view key, bool fallback) const
{
    return optFlag(key).value_or(fallback);
}

std::optional<QDateTime> JsonFields::optTime(std::string_view key) const
{
    return readKey(*this, key, jsonread::time);
}
QDateTime JsonFields::time(std::string_view key) const
{
    return required(*this, key, optTime(key));
}

std::optional<QDate> JsonFields::optDay(std::string_view key) const
{
    return readKey(*this, key, jsonread::day);
}
QDate JsonFields::day(std::string_view key) const
{
    return required(*this, key, optDay(key));
}

// Returns a copy of the whole nested object, so the result does not depend on this one; for a
// large object that has a cost.
std::optional<Json> JsonFields::optObject(std::string_view key) const
{
    const Json *value = find(key);
    if (!value) {
        return std::nullopt;
    }
    checkObject(*value, key);
    return *value;
}
Json JsonFields::object(std::string_view key) const
{
    return required(*this, key, optObject(key));
}

// An absent or null key gives an empty list, but a null inside the list is an error, reported at
// its place, such as "key[1]".
QStringList JsonFields::textListOr(std::string_view key) const
{
    const Json *value = find(key);
    if (!value) {
        return {};
    }
    checkArray(*value, key);
    QStringList out;
    out.reserve(qsizetype(value->size()));
    std::size_t index = 0;
    for (const Json &entry : *value) {
        if (!entry.is_string()) {
            fail(indexed(key, index),
                 std::string("expected a string, found ") + jsonread::kindName(entry));
        }
        out.append(QString::fromStdString(entry.get_ref<const std::string &>()));
        ++index;
    }
    return out;
}
QStringList JsonFields::textList(std::string_view key) const
{
    // Called only for its throw: without it a missing key would pass through textListOr as an
    // empty list.
    requireArray(key);
    return textListOr(key);
}

} // namespace zp
