#pragma once

// The screens one feature opens in another. Each is empty here and app wires in the feature
// that has the screen, so no feature includes another, and a suite sees only what it installs.

#include "data/catalog_records.h"
#include "data/live_records.h"
#include "data/practical_records.h"
#include "state/state.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace zp {

// The sections of the signed-in shell, and the tabs of its computer section.
enum class Section { dashboard, computer, interview, discussion, explore };
enum class ComputerTab { english, nepali, practical };

// Shows another section (and tab); the shell's own choices stay. Empty: nothing moves.
using SectionOpener = std::function<void(Section section, std::optional<ComputerTab> tab)>;
inline const Provider<SectionOpener> sectionOpenerProvider{[](Ref &) { return SectionOpener(); }};

inline void openSection(Container &container, Section section,
                        std::optional<ComputerTab> tab = std::nullopt)
{
    if (const SectionOpener open = container.read(sectionOpenerProvider))
        open(section, tab);
}

// The page of a section that another feature has (the dashboard, the catalogue, the live
// sections), under `parent`; none when it has no page of its own there.
using SectionPageFactory = std::function<QWidget *(Section section, QWidget *parent)>;
inline const Provider<SectionPageFactory> sectionPageProvider{
    [](Ref &) { return SectionPageFactory(); }};

[[nodiscard]] inline QWidget *sectionPageOf(Container &container, Section section, QWidget *parent)
{
    const SectionPageFactory make = container.read(sectionPageProvider);
    return make ? make(section, parent) : nullptr;
}

// The body of one tab of the computer section, made by the feature that has it (the practical
// sets, a language's typing tests) under `parent`, on `context`'s container. Empty: no body.
using ComputerTabFactory =
    std::function<QWidget *(QWidget *context, ComputerTab tab, QWidget *parent)>;
inline const Provider<ComputerTabFactory> computerTabProvider{
    [](Ref &) { return ComputerTabFactory(); }};

// The strip at the top of a page that tells of an update (its offer, the download, the install
// and failures) under `parent`; it hides itself when there is nothing to say. Empty: no strip.
using UpdateBannerFactory = std::function<QWidget *(QWidget *parent)>;
inline const Provider<UpdateBannerFactory> updateBannerProvider{
    [](Ref &) { return UpdateBannerFactory(); }};

[[nodiscard]] inline QWidget *updateBannerOf(Container &container, QWidget *parent)
{
    const UpdateBannerFactory make = container.read(updateBannerProvider);
    return make ? make(parent) : nullptr;
}

// Which live session a lobby prepares.
enum class LobbyRoom { interview, discussion };

// The lobby before a live session; `postId` none takes the active post. Empty: no lobby opens.
using LobbyScreenFactory =
    std::function<QWidget *(QWidget *context, LobbyRoom room, std::optional<qint64> postId)>;
inline const Provider<LobbyScreenFactory> lobbyScreenProvider{
    [](Ref &) { return LobbyScreenFactory(); }};

// Opens the lobby from a section's page for the dashboard's active post, and ends once the
// lobby's route has ended and the dashboard is being fetched again. Empty: nothing opens.
using LobbyEntry =
    std::function<QCoro::Task<void>(QWidget *context, Dashboard dashboard, LobbyRoom room)>;
inline const Provider<LobbyEntry> lobbyEntryProvider{[](Ref &) { return LobbyEntry(); }};

// The practical test's screens the dashboard opens, each on `context`'s container; a member
// left empty opens nothing.
struct PracticalScreens {
    // A set's attempts; a row opens that attempt.
    std::function<QWidget *(const QWidget *context, SetSummary set)> history;
    // One attempt: its grading, then its marks.
    std::function<QWidget *(const QWidget *context, qint64 attemptId, QString title,
                            std::optional<qint64> timeLimitSeconds)>
        attempt;
    // The exam page of a set whose details are in.
    std::function<QWidget *(QWidget *context, const SetDetail &set)> exam;
};
inline const Provider<PracticalScreens> practicalScreensProvider{
    [](Ref &) { return PracticalScreens(); }};

// True when the caller may go on with a signed-in candidate who has a name, asking over
// `context`'s window for what is missing. Empty: nobody is asked, and the answer is no.
using SignInPrompt = std::function<QCoro::Task<bool>(QWidget *context)>;
inline const Provider<SignInPrompt> signInPromptProvider{[](Ref &) { return SignInPrompt(); }};

// True when the caller may start a recorded activity: consent on record, or given now over
// `context`'s window. Empty: nobody is asked, and the answer is no.
using RecordingConsentPrompt = std::function<QCoro::Task<bool>(QWidget *context)>;
inline const Provider<RecordingConsentPrompt> recordingConsentProvider{
    [](Ref &) { return RecordingConsentPrompt(); }};

// The checkout of a post, for a plan or a top-up when one was chosen, on the container of
// `context`'s window; empty: none opens.
using CheckoutScreenFactory =
    std::function<QWidget *(const QWidget *context, qint64 postId, std::optional<qint64> planId,
                            std::optional<CreditKind> topup)>;
inline const Provider<CheckoutScreenFactory> checkoutScreenProvider{
    [](Ref &) { return CheckoutScreenFactory(); }};

// The page of one post, pushed by its caller; empty: the program has no post page.
using PostPageFactory = std::function<QWidget *(QWidget *context, qint64 postId)>;
inline const Provider<PostPageFactory> postPageProvider{[](Ref &) { return PostPageFactory(); }};

// Shows the page where access to a post is bought, over `context`'s window, until it closes.
// Empty: nothing opens.
using PostPageOpener = std::function<QCoro::Task<void>(QWidget *context, qint64 postId)>;
inline const Provider<PostPageOpener> postPageOpenerProvider{
    [](Ref &) { return PostPageOpener(); }};

// The screen of one past group discussion; empty: nothing opens.
using DiscussionRecordFactory = std::function<QWidget *(const DiscussionRecord &record)>;
inline const Provider<DiscussionRecordFactory> discussionRecordProvider{
    [](Ref &) { return DiscussionRecordFactory(); }};

[[nodiscard]] inline QWidget *discussionRecordScreen(Container &container,
                                                     const DiscussionRecord &record)
{
    const DiscussionRecordFactory make = container.read(discussionRecordProvider);
    return make ? make(record) : nullptr;
}

} // namespace zp
