#pragma once

// What the interview screen takes from the outside world, replaceable in a test's container:
// its session client. The discussion's is in features/discussion/discussion_providers.h.

#include "services/interview_source.h"
#include "state/state.h"

#include <QUrl>

#include <functional>
#include <optional>

namespace zp {

// A session client for the address and bearer token; the caller takes it.
using LiveSourceFactory =
    std::function<InterviewSource *(const QUrl &address, const std::optional<QString> &token)>;
[[nodiscard]] LiveSourceFactory interviewClientFactory(zp::Ref &ref);
inline const zp::Provider<LiveSourceFactory> interviewSourceProvider{&interviewClientFactory};

} // namespace zp
