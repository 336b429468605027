/*
 * Connects screens that live in separate features by giving each provider seam a concrete factory
 * or action. The small functions at the top adapt constructors and feature calls to the shapes the
 * seams expect, and screenOverrides wraps them into a list of overrides. Most of them are plain
 * functions without state; the section opener is the exception, as it needs the container to reach
 * the shell's notifier when it is called.
 */
#include "app/screen_wiring.h"

#include "features/auth/sign_in_dialog.h"
#include "features/catalog/explore_page.h"
#include "features/catalog/post_detail_screen.h"
#include "features/consent/recording_consent.h"
#include "features/dashboard/dashboard_actions.h"
#include "features/dashboard/dashboard_body.h"
#include "features/dashboard/practical_tab.h"
#include "features/discussion/discussion_page.h"
#include "features/discussion/discussion_record_screen.h"
#include "features/interview/interview_page.h"
#include "features/live/lobby_screen.h"
#include "features/practical/attempt_feed.h"
#include "features/practical/attempt_history.h"
#include "features/practical/practical_exam_screen.h"
#include "features/shell/shell_state.h"
#include "features/shop/checkout_screen.h"
#include "features/typing/typing_tab.h"
#include "features/update/update_banner.h"
#include "kit/navigation/navigator.h"
#include "ui/screen_providers.h"

#include <QPointer>

namespace zp {

namespace {

// Gives null for the computer section, so a caller must be ready for a section without a page
// here. The switch has no default, which lets the compiler warn when a new section is not handled.
QWidget *otherFeaturePage(Section section, QWidget *parent)
{
    switch (section) {
    case Section::dashboard:
        return new DashboardBody(parent);
    case Section::interview:
        return new InterviewPage(parent);
    case Section::discussion:
        return new DiscussionPage(parent);
    case Section::explore:
        return new ExplorePage(parent);
    case Section::computer:
        break; // the shell's own
    }
    return nullptr;
}

// The practical tab is singled out first; of the others, only the Nepali tab selects Nepali
// typing, and the rest fall back to English.
QWidget *computerTab(QWidget *context, ComputerTab tab, QWidget *parent)
{
    if (tab == ComputerTab::practical)
        return new PracticalTab(parent);
    return new TypingTab(
        context, tab == ComputerTab::nepali ? TypingLanguage::nepali : TypingLanguage::english,
        parent);
}

QWidget *makeDiscussionRecord(const DiscussionRecord &record)
{
    return new DiscussionRecordScreen(record);
}

// Not a coroutine: the actions' own task keeps the copy it needs.
[[nodiscard]] QCoro::Task<void> enterLobbyFromSection(QWidget *context, Dashboard dashboard,
                                                      LobbyRoom room)
{
    const DashboardActions actions(context, std::move(dashboard));
    return room == LobbyRoom::interview ? actions.enterInterview() : actions.enterDiscussion();
}

PracticalScreens practicalScreens()
{
    // The three makers capture nothing, so the struct can be copied and kept without regard to
    // lifetimes. The arguments taken by value are moved on, which spares a second copy.
    PracticalScreens screens;
    screens.history = [](const QWidget *context, SetSummary set) -> QWidget * {
        return makeAttemptHistoryScreen(context, std::move(set));
    };
    screens.attempt = [](const QWidget *context, qint64 attemptId, QString title,
                         std::optional<qint64> timeLimitSeconds) -> QWidget * {
        return makeAttemptScreen(context, attemptId, std::move(title), timeLimitSeconds);
    };
    screens.exam = [](QWidget *context, const SetDetail &set) -> QWidget * {
        return makePracticalExamScreen(context, set);
    };
    return screens;
}

// Both optionals go to the screen as they came, including when they are empty.
QWidget *makeCheckout(const QWidget *context, qint64 postId, std::optional<qint64> planId,
                      std::optional<CreditKind> topup)
{
    return new CheckoutScreen(context, postId, planId, topup);
}

// Only builds the page; showing it is left to the caller. pushPostPage below is the variant that
// also puts it on the navigator.
QWidget *makePostPage(QWidget *context, qint64 postId)
{
    return new PostDetailScreen(context, postId);
}

QWidget *makeUpdateBanner(QWidget *parent)
{
    return new UpdateBanner(parent);
}

[[nodiscard]] QCoro::Task<void> pushPostPage(QWidget *context, qint64 postId)
{
    // The page is created only after this check, so no ownerless widget is left behind when the
    // context has no navigator. The task ends together with the push, whose result is dropped.
    const QPointer<Navigator> nav(Navigator::of(context));
    if (!nav)
        co_return;
    (void)co_await nav->push(new PostDetailScreen(context, postId));
}

} // namespace

std::vector<Override> screenOverrides()
{
    std::vector<Override> overrides;
    // This one is built from the Ref, not from a fixed value, because it needs the container. The
    // closure keeps a pointer to the container and not the Ref, which is merely lent for this
    // call; the container must therefore outlive the opener. The shell's notifier is read on each
    // call, so the opener holds no notifier of its own.
    overrides.push_back(sectionOpenerProvider.overrideWith([](Ref &ref) {
        Container *container = &ref.container();
        return SectionOpener([container](Section section, std::optional<ComputerTab> tab) {
            (void)container->read(shellProvider.notifier()).go(section, tab);
        });
    }));
    overrides.push_back(
        sectionPageProvider.overrideWithValue(SectionPageFactory(&otherFeaturePage)));
    overrides.push_back(computerTabProvider.overrideWithValue(ComputerTabFactory(&computerTab)));
    overrides.push_back(
        discussionRecordProvider.overrideWithValue(DiscussionRecordFactory(&makeDiscussionRecord)));
    overrides.push_back(lobbyEntryProvider.overrideWithValue(LobbyEntry(&enterLobbyFromSection)));
    overrides.push_back(practicalScreensProvider.overrideWithValue(practicalScreens()));
    // The sign-in and consent prompts need no adapter: the features' own functions are bound
    // directly.
    overrides.push_back(signInPromptProvider.overrideWithValue(SignInPrompt(&ensureSignedIn)));
    overrides.push_back(recordingConsentProvider.overrideWithValue(
        RecordingConsentPrompt(&ensureRecordingConsent)));
    overrides.push_back(
        checkoutScreenProvider.overrideWithValue(CheckoutScreenFactory(&makeCheckout)));
    overrides.push_back(postPageProvider.overrideWithValue(PostPageFactory(&makePostPage)));
    overrides.push_back(postPageOpenerProvider.overrideWithValue(PostPageOpener(&pushPostPage)));
    overrides.push_back(
        lobbyScreenProvider.overrideWithValue(LobbyScreenFactory(&makeLobbyScreen)));
    overrides.push_back(
        updateBannerProvider.overrideWithValue(UpdateBannerFactory(&makeUpdateBanner)));
    return overrides;
}

} // namespace zp
