#pragma once

#include "data/secret_file.h"

#include <memory>

namespace zp {

// The platform's protector: data protection on Windows, a Secret Service key elsewhere;
// NoProtector when neither can be had. Each store asks for its own instance (start-up installs
// this as the stores' protector factory); the key is found when a store first needs it.
[[nodiscard]] std::unique_ptr<SecretProtector> defaultSecretProtector();

} // namespace zp
