#pragma once

// What the discussion screen takes from the outside world, replaceable in a test's container.

#include "services/interview_source.h"
#include "state/state.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace zp {

// A discussion session client for the address and bearer token, reading the room's messages;
// the caller takes it.
using DiscussionSourceFactory =
    std::function<DiscussionSource *(const QUrl &address, const std::optional<QString> &token)>;
[[nodiscard]] DiscussionSourceFactory discussionClientFactory(zp::Ref &ref);
inline const zp::Provider<DiscussionSourceFactory> discussionSourceProvider{
    &discussionClientFactory};

} // namespace zp
