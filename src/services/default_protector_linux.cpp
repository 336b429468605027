#include "data/secret_file.h"

#ifdef Q_OS_WIN
#include "data/windows_dpapi.h"
#else
#include "data/secret_service_protector.h"
#endif

std::unique_ptr<SecretProtector> defaultSecretProtector()
{
#ifdef Q_OS_WIN
    return makeWindowsDpapi();
#else
    // One look-up per run: each store gets its own protector over the same key.
    static const std::optional<SecretServiceProtector::Key> key =
        SecretServiceProtector::lookUpKey();
    if (key) {
        return std::make_unique<SecretServiceProtector>(*key);
    }
    return std::make_unique<NoProtector>();
#endif
}
