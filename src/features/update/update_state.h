#pragma once

#include "data/update_records.h"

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

    friend bool operator==(const UpdateAvailable &, const UpdateAvailable &) = default;
};

struct UpdateDownloading {
    UpdateInfo offer;
    double progress = 0; // 0..1

    friend bool operator==(const UpdateDownloading &, const UpdateDownloading &) = default;
};

struct UpdateInstalling {
    UpdateInfo offer;

    friend bool operator==(const UpdateInstalling &, const UpdateInstalling &) = default;
};

struct UpdateFailed {
    UpdateInfo offer;
    QString message; // fit to show to the candidate

    friend bool operator==(const UpdateFailed &, const UpdateFailed &) = default;
};

using UpdateState =
    std::variant<UpdateIdle, UpdateAvailable, UpdateDownloading, UpdateInstalling, UpdateFailed>;

// The offer a state carries; none for idle.
[[nodiscard]] std::optional<UpdateInfo> offerOf(const UpdateState &state);
// Whether the state carries a mandatory offer (the update gate then covers every page).
[[nodiscard]] bool holdsMandatoryOffer(const UpdateState &state);
// True while a download or an install is under way.
[[nodiscard]] bool isUpdateInProgress(const UpdateState &state);
// The percentage shown for a download share: the share times 100, rounded.
[[nodiscard]] int downloadPercent(double share);

} // namespace zp
