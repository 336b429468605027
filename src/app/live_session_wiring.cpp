/*
 * Supplies the factory that builds the screen of a live session, as a provider override for the
 * program's container.
 */
#include "app/live_session_wiring.h"

#include "features/discussion/discussion_screen.h"
#include "features/interview/interview_screen.h"
#include "features/live/lobby_screen.h"

namespace zp {

namespace {

QWidget *makeLiveScreen(QWidget *context, RoomKind kind, std::optional<qint64> postId,
                        InterviewLanguage language)
{
    // Discussion is the one kind tested for; any other value of RoomKind opens the interview
    // screen.
    if (kind == RoomKind::discussion)
        return makeDiscussionScreen(context, postId, language);
    return new InterviewScreen(context, postId, language);
}

} // namespace

std::vector<Override> liveSessionOverrides()
{
    std::vector<Override> overrides;
    overrides.push_back(liveScreenProvider.overrideWithValue(LiveScreenFactory(&makeLiveScreen)));
    return overrides;
}

} // namespace zp
