#include "services/default_protector.h"

#include "services/dpapi.h"

std::unique_ptr<SecretProtector> defaultSecretProtector()
{
    return makeWindowsDpapi();
}
