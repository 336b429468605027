/*
 * Answers questions about an update state without the caller having to unpack the variant.
 */
#include "features/update/update_state.h"

#include <algorithm>
#include <cmath>

namespace zp {

std::optional<UpdateInfo> offerOf(const UpdateState &state)
{
    return std::visit(
        [](const auto &s) -> std::optional<UpdateInfo> {
            // Must be if constexpr: UpdateIdle has no offer member, so the other branch would not
            // compile for it.
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, UpdateIdle>) {
                return std::nullopt;
            } else {
                return s.offer;
            }
        },
        state);
}

bool holdsMandatoryOffer(const UpdateState &state)
{
    const std::optional<UpdateInfo> offer = offerOf(state);
    return offer && offer->mandatory;
}

bool isUpdateInProgress(const UpdateState &state)
{
    return std::holds_alternative<UpdateDownloading>(state) ||
           std::holds_alternative<UpdateInstalling>(state);
}

int downloadPercent(double share)
{
    // Clamped first, so 1.2 gives 100; 0.426 gives 43.
    return int(std::lround(std::clamp(share, 0.0, 1.0) * 100));
}

} // namespace zp
