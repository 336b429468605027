/*
 * Makes DPAPI the secret protector that stores get on Windows.
 */
#include "services/default_protector.h"

#include "services/dpapi.h"

namespace zp {

std::unique_ptr<SecretProtector> defaultSecretProtector()
{
    return makeWindowsDpapi();
}

} // namespace zp
