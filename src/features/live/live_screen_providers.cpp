/*
 * Makes a new InterviewClient for each call of the factory, leaving its ownership to the caller.
 */
#include "features/live/live_screen_providers.h"

#include "services/interview_client.h"

namespace zp {

LiveSourceFactory interviewClientFactory(zp::Ref &)
{
    return [](const QUrl &address, const std::optional<QString> &token) -> InterviewSource * {
        return new InterviewClient(address, token);
    };
}

} // namespace zp
