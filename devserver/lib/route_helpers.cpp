/*
 * Reads typed fields out of a JSON request body and turns bad input into a 422 error that names
 * the field. Handlers parse with object() first, then pass the result to the field readers; the
 * required ones build on the optional ones.
 */
#include "route_helpers.h"

namespace dev::body {

// Always throws, and the callers depend on it: the required readers dereference their value right
// after. Without a key the location is the body as a whole.
void invalid(const char *key, const char *type, const char *message)
{
    Json loc = Json::array({"body"});
    if (key)
        loc.push_back(key);
    throw HttpError(422, Json::array({Json{{"type", type}, {"loc", loc}, {"msg", message}}}));
}

Json object(const Request &request)
{
    Json parsed;
    try {
        parsed = request.json();
    } catch (const Json::exception &) {
        invalid(nullptr, "json_invalid", "JSON decode error");
    }
    if (!parsed.is_object())
        invalid(nullptr, "model_attributes_type", "Input should be a valid dictionary");
    return parsed;
}

std::optional<QString> optionalText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    // An explicit null counts as an absent field.
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        invalid(key, "string_type", "Input should be a valid string");
    return QString::fromStdString(it->get<std::string>());
}

QString requiredText(const Json &body, const char *key)
{
    auto value = optionalText(body, key);
    if (!value)
        invalid(key, "missing", "Field required");
    return *value;
}

std::optional<qint64> optionalInt(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    // Tests the JSON type without converting: 3.0 and "3" are both refused.
    if (!it->is_number_integer())
        invalid(key, "int_type", "Input should be a valid integer");
    return it->get<qint64>();
}

qint64 requiredInt(const Json &body, const char *key)
{
    auto value = optionalInt(body, key);
    if (!value)
        invalid(key, "missing", "Field required");
    return *value;
}

bool optionalFlag(const Json &body, const char *key, bool fallback)
{
    const auto it = body.find(key);
    // The fallback covers a missing or null flag, never one of the wrong type.
    if (it == body.end() || it->is_null())
        return fallback;
    if (!it->is_boolean())
        invalid(key, "bool_type", "Input should be a valid boolean");
    return it->get<bool>();
}

} // namespace dev::body
