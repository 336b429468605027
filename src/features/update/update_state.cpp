#include "features/update/update_state.h"

namespace zp {

bool sameOffer(const UpdateInfo &a, const UpdateInfo &b)
{
    return a.updateAvailable == b.updateAvailable && a.mandatory == b.mandatory &&
           a.version == b.version && a.notes == b.notes && a.url == b.url && a.sha256 == b.sha256 &&
           a.size == b.size && a.signature == b.signature;
}

bool operator==(const UpdateAvailable &a, const UpdateAvailable &b)
{
    return a.dismissed == b.dismissed && sameOffer(a.offer, b.offer);
}

bool operator==(const UpdateDownloading &a, const UpdateDownloading &b)
{
    return a.progress == b.progress && sameOffer(a.offer, b.offer);
}

bool operator==(const UpdateInstalling &a, const UpdateInstalling &b)
{
    return sameOffer(a.offer, b.offer);
}

bool operator==(const UpdateFailed &a, const UpdateFailed &b)
{
    return a.message == b.message && sameOffer(a.offer, b.offer);
}

std::optional<UpdateInfo> offerOf(const UpdateState &state)
{
    return std::visit(
        [](const auto &s) -> std::optional<UpdateInfo> {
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

} // namespace zp
