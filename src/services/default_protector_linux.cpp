#include "services/default_protector.h"

#include "services/secret_service_protector.h"

namespace zp {

std::unique_ptr<SecretProtector> defaultSecretProtector()
{
    return std::make_unique<DeferredProtector>([]() -> std::unique_ptr<SecretProtector> {
        // One look-up per run: each store gets its own protector over the same key.
        static const std::optional<SecretServiceProtector::Key> key =
            SecretServiceProtector::lookUpKey();
        if (key)
            return std::make_unique<SecretServiceProtector>(*key);
        return std::make_unique<NoProtector>();
    });
}

} // namespace zp
