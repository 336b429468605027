#pragma once

#include "data/shop_models.h"

#include <optional>
#include <variant>

namespace zp {

// The self-update states. Each carries the offer it is about, except idle.
struct UpdateIdle {
    bool operator==(const UpdateIdle &) const = default;
};

struct UpdateAvailable {
    UpdateInfo offer;
    bool dismissed = false; // the candidate chose Later for this (optional) version
};

struct UpdateDownloading {
    UpdateInfo offer;
    double progress = 0; // 0..1
};

struct UpdateInstalling {
    UpdateInfo offer;
};

struct UpdateFailed {
    UpdateInfo offer;
    QString message; // fit to show to the candidate
};

using UpdateState =
    std::variant<UpdateIdle, UpdateAvailable, UpdateDownloading, UpdateInstalling, UpdateFailed>;

[[nodiscard]] bool sameOffer(const UpdateInfo &a, const UpdateInfo &b);
[[nodiscard]] bool operator==(const UpdateAvailable &a, const UpdateAvailable &b);
[[nodiscard]] bool operator==(const UpdateDownloading &a, const UpdateDownloading &b);
[[nodiscard]] bool operator==(const UpdateInstalling &a, const UpdateInstalling &b);
[[nodiscard]] bool operator==(const UpdateFailed &a, const UpdateFailed &b);

// The offer a state carries; none for idle.
[[nodiscard]] std::optional<UpdateInfo> offerOf(const UpdateState &state);
// Whether the state carries a mandatory offer (the update gate then covers every page).
[[nodiscard]] bool holdsMandatoryOffer(const UpdateState &state);
// True while a download or an install is under way.
[[nodiscard]] bool isUpdateInProgress(const UpdateState &state);

} // namespace zp
