#pragma once

#include "dev_server.h"

#include <optional>

// Reading request bodies the way the real backend does: a missing or mistyped key is a 422 whose
// "detail" lists what is wrong, as {"type", "loc", "msg"} objects.
namespace dev::body {

// The body as a JSON object; 422 when it is not one.
[[nodiscard]] Json object(const Request &request);

[[nodiscard]] QString requiredText(const Json &body, const char *key);
[[nodiscard]] std::optional<QString> optionalText(const Json &body, const char *key);
[[nodiscard]] qint64 requiredInt(const Json &body, const char *key);
[[nodiscard]] std::optional<qint64> optionalInt(const Json &body, const char *key);
[[nodiscard]] bool optionalFlag(const Json &body, const char *key, bool fallback);

// A 422 of one field.
[[noreturn]] void invalid(const char *key, const char *type, const char *message);

} // namespace dev::body
