#pragma once

#include "data/device.h"
#include "data/token_store.h"
#include "state/state.h"

#include <functional>
#include <memory>

namespace zp {

// Makes the protector of one store. Start-up installs the platform's (services); without it the
// secrets are kept in owner-only files without protection.
using SecretProtectorFactory = std::function<std::unique_ptr<SecretProtector>()>;
inline const Provider<SecretProtectorFactory> secretProtectorFactoryProvider{[](Ref &) {
    return SecretProtectorFactory(
        []() -> std::unique_ptr<SecretProtector> { return std::make_unique<NoProtector>(); });
}};

// The access token between runs: the protected "session" file, with its own protector.
inline const Provider<std::shared_ptr<TokenStore>> tokenStoreProvider{
    [](Ref &ref) -> std::shared_ptr<TokenStore> {
        return std::make_shared<FileTokenStore>(applicationSupportFolder,
                                                ref.watch(secretProtectorFactoryProvider)());
    }};

// This computer's device id and device secrets, with its own protector.
inline const Provider<std::shared_ptr<DeviceStore>> deviceStoreProvider{
    [](Ref &ref) -> std::shared_ptr<DeviceStore> {
        return std::make_shared<FileDeviceStore>(applicationSupportFolder,
                                                 ref.watch(secretProtectorFactoryProvider)());
    }};

} // namespace zp
