#pragma once

#include "data/device.h"
#include "data/token_store.h"
#include "state/provider.h"

#include <memory>

// The access token between runs: the protected "session" file, with its own protector.
inline const zp::state::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider{
    [](zp::state::Ref &) -> std::shared_ptr<TokenStore> {
        return std::make_shared<FileTokenStore>(applicationSupportFolder, defaultSecretProtector());
    }};

// This computer's device id and device secrets, with its own protector.
inline const zp::state::Provider<std::shared_ptr<DeviceStore>> deviceStoreProvider{
    [](zp::state::Ref &) -> std::shared_ptr<DeviceStore> {
        return std::make_shared<FileDeviceStore>(applicationSupportFolder,
                                                 defaultSecretProtector());
    }};
