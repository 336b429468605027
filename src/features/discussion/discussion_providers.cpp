/*
 * Makes the network client a discussion runs on; parseDiscussionEvent is what sets it up for the
 * room's messages.
 */
#include "features/discussion/discussion_providers.h"

#include "services/interview_client.h"

namespace zp {

DiscussionSourceFactory discussionClientFactory(zp::Ref &)
{
    return [](const QUrl &address, const std::optional<QString> &token) -> DiscussionSource * {
        InterviewClientOptions options;
        options.parser = parseDiscussionEvent;
        return new InterviewClient(address, token, options);
    };
}

} // namespace zp
