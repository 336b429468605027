/*
 * Shows the page before a live session and keeps it in step with a LobbyController. The
 * constructor makes the controller, builds the widgets once, connects changed() to refresh() and
 * then starts the checks. Presses go to the controller, and its notifications come back through
 * refresh(), which rewrites texts, visibility and press handlers but creates no widgets. Start
 * asks for recording consent and then puts the live screen in this page's place.
 */
#include "features/live/lobby_screen.h"

#include "core/async.h"
#include "core/service_kind.h"
#include "data/api_client.h"
#include "data/providers.h"
#include "features/live/check_tile.h"
#include "features/live/level_meter.h"
#include "features/live/status_banner.h"
#include "features/live/support_card.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/back_pill.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_circle.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"
#include "services/mic_recorder.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcLobbyScreen, "zp.live.lobby.screen")

using namespace Qt::StringLiterals;

constexpr int kColumnWidth = 860;
// With the margins of 24 that actionBar() sets on both sides, 812 + 48 gives the same 860 as the
// column above.
constexpr int kBarRowWidth = 812;

ServiceKind serviceOf(RoomKind kind)
{
    return kind == RoomKind::interview ? ServiceKind::Interview : ServiceKind::Discussion;
}

// One text for each pair of kind and language; a language other than Nepali gets the English text.
QString helpText(RoomKind kind, InterviewLanguage language)
{
    const bool nepali = language == InterviewLanguage::nepali;
    if (kind == RoomKind::interview)
        return nepali ? u"The panel speaks Nepali and listens for Nepali: answer in Nepali."_s
                      : u"The panel speaks English and listens for English: answer in English."_s;
    return nepali ? u"The chair and the other candidates speak Nepali and listen for Nepali: take "
                    u"part in Nepali."_s
                  : u"The chair and the other candidates speak English and listen for English: "
                    u"take part in English."_s;
}

// The post the lobby is for: one of the candidate's posts by id, else the active one, from the
// dashboard as it is now; none while it loads or after it failed.
std::optional<PostPackage> postFor(Container &container, std::optional<qint64> postId)
{
    const AsyncValue<Dashboard> &dashboard = container.read(dashboardProvider);
    // An error rules the dashboard out even when a value is present beside it.
    if (!dashboard.hasValue() || dashboard.hasError())
        return std::nullopt;
    if (postId) {
        for (const PostPackage &post : dashboard.value().myPosts()) {
            if (post.id == *postId)
                return post;
        }
    }
    // The post is copied into the result, so the page does not hold on to the dashboard's own
    // object.
    if (const PostPackage *active = dashboard.value().activePost())
        return *active;
    return std::nullopt;
}

} // namespace

LobbyDevices makeLobbyDevices()
{
    return {std::make_unique<RecordMicChecker>(makeMicrophone()),
            std::make_unique<PcmSpeakerTester>()};
}

InterviewLobbyScreen::InterviewLobbyScreen(QWidget *context, RoomKind kind,
                                           std::optional<qint64> postId, QWidget *parent)
    : Page(parent), m_kind(kind), m_container(&Container::of(context))
{
    setObjectName(u"lobby"_s);
    // The container is kept by pointer because refresh() and start() read providers later, so it
    // must outlive the page.
    Container &container = *m_container;
    std::optional<PostPackage> post = postFor(container, postId);
    // The provider holds a factory, and the second pair of parentheses calls it, so the devices
    // are made for this page and then moved into its controller.
    LobbyDevices devices = container.read(lobbyDevicesProvider)();
    m_controller = new LobbyController({.client = *container.read(apiClientProvider),
                                        .micChecker = std::move(devices.mic),
                                        .speakerTester = std::move(devices.speaker),
                                        .clock = *container.read(clockProvider)},
                                       kind, post, this);
    // The order matters: build() reads the controller's rows, and refresh() uses the widgets that
    // build() makes without checking them for null. Connecting after build() means no notification
    // can reach a half-built page.
    build(post);
    connect(m_controller, &LobbyController::changed, this, &InterviewLobbyScreen::refresh);
    // Fills the labels and handlers that build() left empty, before the first notification
    // arrives.
    refresh();
    // Started last, so that changes made by the checks find the signal connected and the widgets
    // in place.
    startDetached(m_controller->run(), lcLobbyScreen(), "running the lobby's checks");
}

InterviewLobbyScreen::~InterviewLobbyScreen()
{
    // The controller is a child object and is deleted only in the base class destructor, after
    // members such as m_tiles are gone. Disposing it here ends its notifications while the page is
    // still whole.
    m_controller->dispose();
}

void InterviewLobbyScreen::build(const std::optional<PostPackage> &post)
{
    const ScrollingColumn page = addScrollingColumn(this, kColumnWidth, 16, Qt::AlignTop);
    QWidget *content = page.content;
    QVBoxLayout *column = page.column;
    addHeader(column, content);
    column->addWidget(setupCard(post, content));
    m_banner = new StatusBanner(content);
    column->addWidget(m_banner);
    // Tiles are made once, from the rows of the controller's first state, and refresh() later
    // pairs tile and row by position. The rows must therefore keep their number and order for the
    // life of the page.
    for (const LobbyRow &row : m_controller->rows()) {
        CheckTile *tile = checkTile(row, content);
        m_tiles.append(tile);
        column->addWidget(tile);
    }
    // The card's callback holds a guarded pointer, which turns null when the page is destroyed, so
    // a late call does nothing.
    const QPointer<InterviewLobbyScreen> self(this);
    m_support = new SupportCard(
        [self] {
            if (self)
                startDetached(self->copyReport(), lcLobbyScreen(), "copying the lobby report");
        },
        content);
    column->addWidget(m_support);
    column->addStretch(1);
    page.outer->addWidget(actionBar());
}

void InterviewLobbyScreen::addHeader(QVBoxLayout *column, QWidget *content)
{
    const ServiceKind service = serviceOf(m_kind);
    const bool interview = m_kind == RoomKind::interview;
    auto *back = new BackPill(
        u"Back"_s,
        [this] {
            // Without a navigator above the page the press has no effect.
            if (Navigator *nav = Navigator::of(this))
                nav->pop();
        },
        content);
    back->setObjectName(u"lobby-back"_s);
    back->setToolTip(u"Back"_s);
    column->addWidget(back, 0, Qt::AlignLeft);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *circle = new IconCircle(serviceInfo(service).icon, serviceColor(service), 44, content);
    circle->setObjectName(u"lobby-kind"_s);
    circle->setFillOpacity(0.20);
    header->addWidget(circle);
    header->addWidget(
        styledText(interview ? u"Before the interview"_s : u"Before the group discussion"_s,
                   TextStyles::headline(), content, u"lobby-title"_s),
        1);
    column->addLayout(header);
}

QWidget *InterviewLobbyScreen::setupCard(const std::optional<PostPackage> &post, QWidget *content)
{
    const bool interview = m_kind == RoomKind::interview;
    auto *setup = new HoverCard(content);
    setup->setObjectName(u"lobby-setup"_s);
    setup->setAccent(serviceColor(serviceOf(m_kind)));
    setup->setPadding(QMargins(20, 18, 20, 18));
    // Made without a parent and filled first; setChild() at the end gives it to the card.
    auto *setupBody = new QWidget;
    auto *setupColumn = new QVBoxLayout(setupBody);
    setupColumn->setContentsMargins(0, 0, 0, 0);
    setupColumn->setSpacing(12);
    // The kind's name stands in when there is no post. A post named "Clerk" with level "5" reads
    // "Clerk · 5", and without a level just "Clerk".
    QString postLine = interview ? u"Interview"_s : u"Group discussion"_s;
    if (post)
        postLine = post->name + (post->level ? u" · "_s + *post->level : QString());
    PlainLabel *postLabel = styledText(postLine, scriptStyle(TextStyles::title(), postLine),
                                       setupBody, u"lobby-post"_s);
    postLabel->setMaxLines(1);
    setupColumn->addWidget(postLabel);
    auto *languageRow = new QHBoxLayout;
    languageRow->setSpacing(12);
    languageRow->addWidget(
        styledText(interview ? u"Interview language"_s : u"Discussion language"_s,
                   TextStyles::body(), setupBody));
    auto *choice = new QWidget(setupBody);
    choice->setObjectName(u"lobby-language"_s);
    auto *segments = new QHBoxLayout(choice);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (const InterviewLanguage language :
         {InterviewLanguage::nepali, InterviewLanguage::english}) {
        auto *segment = new AppButton(interview_language::nativeLabel(language), choice);
        segment->setObjectName(u"language-"_s + interview_language::code(language));
        // The enum value is the index into an array of two, so the two languages must have the
        // values 0 and 1. A third language would need a larger array and a place in both loops,
        // here and in refresh().
        m_languages[int(language)] = segment;
        segments->addWidget(segment);
    }
    languageRow->addWidget(choice);
    languageRow->addStretch(1);
    setupColumn->addLayout(languageRow);
    // This text and the note below start empty because they depend on the chosen language;
    // refresh() writes them.
    m_help = styledText({}, TextStyles::mutedBody(), setupBody, u"lobby-language-help"_s);
    m_help->setWordWrap(true);
    setupColumn->addWidget(m_help);
    m_note = styledText({}, TextStyles::smallText().withColour(Palette::amber), setupBody,
                        u"lobby-language-note"_s);
    m_note->setWordWrap(true);
    setupColumn->addWidget(m_note);
    setup->setChild(setupBody);
    return setup;
}

CheckTile *InterviewLobbyScreen::checkTile(const LobbyRow &row, QWidget *content)
{
    auto *tile = new CheckTile(row, content);
    // The row ids decide which tile gets extra controls. refresh() uses the meter and the speaker
    // buttons unconditionally, so the rows must include both "mic" and "speaker"; renaming an id
    // in the row code means changing it here too.
    if (row.id == u"mic"_s) {
        m_meter = new LevelMeter(tile->body());
        tile->addControl(m_meter);
    }
    if (row.id == u"speaker"_s)
        addSpeakerControls(tile);
    return tile;
}

void InterviewLobbyScreen::addSpeakerControls(CheckTile *tile)
{
    auto *controls = new QWidget(tile->body());
    controls->setObjectName(u"speaker-controls"_s);
    auto *buttons = new QHBoxLayout(controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The label is left empty because it changes between the first play and later ones; refresh()
    // sets it.
    auto *play = m_play = new AppButton({}, controls);
    play->setObjectName(u"speaker-play"_s);
    play->setVariant(AppButtonVariant::outline);
    play->setIconName(u"volume_up"_s);
    play->setOnPressed([this] {
        startDetached(m_controller->playTone(), lcLobbyScreen(), "playing the test sound");
    });
    auto *yes = m_yes = new AppButton(u"Yes, I heard it"_s, controls);
    yes->setObjectName(u"speaker-yes"_s);
    // Yes and No only report the answer. The tile changes when the controller notifies and
    // refresh() runs.
    yes->setOnPressed([this] { m_controller->confirmSpeaker(true); });
    auto *no = m_no = new AppButton(u"No, I did not"_s, controls);
    no->setObjectName(u"speaker-no"_s);
    no->setVariant(AppButtonVariant::ghost);
    no->setOnPressed([this] { m_controller->confirmSpeaker(false); });
    buttons->addWidget(play);
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch(1);
    tile->addControl(controls);
    // Why the chime could not play; the speaker's answer stays as it was.
    m_toneError = styledText({}, TextStyles::smallText().withColour(Palette::amber), tile->body(),
                             u"speaker-error"_s);
    m_toneError->setWordWrap(true);
    tile->addControl(m_toneError);
}

QWidget *InterviewLobbyScreen::actionBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"lobby-bar"_s);
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // bar would have no background of its own. The thin rule below needs it for the same reason.
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, Palette::ink);
    bar->setPalette(barPalette);
    auto *barOuter = new QVBoxLayout(bar);
    barOuter->setContentsMargins(0, 0, 0, 0);
    barOuter->setSpacing(0);
    auto *rule = new QWidget(bar);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, Palette::border);
    rule->setPalette(rulePalette);
    barOuter->addWidget(rule);
    auto *barRow = new QWidget(bar);
    barRow->setMaximumWidth(kBarRowWidth);
    auto *actions = new QHBoxLayout(barRow);
    actions->setContentsMargins(0, 12, 0, 12);
    m_rerun = new AppButton(u"Run checks again"_s, barRow);
    m_rerun->setObjectName(u"lobby-rerun"_s);
    m_rerun->setVariant(AppButtonVariant::outline);
    m_rerun->setIconName(u"refresh"_s);
    // Label and handler are both set in refresh(), since they follow the verdict; the rerun button
    // likewise gets its handler there.
    m_start = new AppButton({}, barRow);
    m_start->setObjectName(u"lobby-start"_s);
    m_start->setLarge(true);
    m_start->setIconName(u"mic"_s);
    actions->addWidget(m_rerun);
    actions->addStretch(1);
    actions->addWidget(m_start);
    auto *centred = new QHBoxLayout;
    centred->setContentsMargins(24, 0, 24, 0);
    centred->addWidget(barRow);
    barOuter->addLayout(centred);
    return bar;
}

// Writes the whole page from the controller's present state, once from the constructor and again
// on each changed(). It keeps nothing between calls, so repeated notifications are harmless and a
// new piece of state needs only its line here.
void InterviewLobbyScreen::refresh()
{
    const LobbyController &lobby = *m_controller;
    const InterviewLanguage language = lobby.language();
    for (const InterviewLanguage each : {InterviewLanguage::nepali, InterviewLanguage::english}) {
        AppButton *segment = m_languages[int(each)];
        const bool chosen = each == language;
        segment->setVariant(AppButtonVariant::segment);
        segment->setSelected(chosen);
        // The language is captured by value, because the loop variable is gone by the time the
        // button is pressed.
        segment->setOnPressed([this, each] { m_controller->chooseLanguage(each); });
    }
    m_help->setText(helpText(m_kind, language));
    const std::optional<PostPackage> &post = lobby.post();
    // The note appears only when there is a post and its usual language is not the chosen one. For
    // a Nepali post, choosing English shows it and choosing Nepali hides it. The flag also guards
    // the use of the post in the next statement.
    const bool differs = post && post->interviewLanguage != language;
    m_note->setText(differs ? post->name + u" is usually interviewed in "_s +
                                  interview_language::label(post->interviewLanguage) + u"."_s
                            : QString());
    m_note->setVisible(differs);

    const LobbyOverall overall = lobby.overall();
    m_banner->set(overall);
    const QList<LobbyRow> rows = lobby.rows();
    // Stops at the shorter of the two lists, so a difference in length cannot index past the end.
    for (int i = 0; i < rows.size() && i < m_tiles.size(); ++i)
        m_tiles.at(i)->set(rows.at(i));
    const MicReading &mic = lobby.mic();
    // The level has a meaning only while the microphone is being listened to, so the meter hides
    // in the other states. Green marks a voice being heard, blue a silent input.
    m_meter->setVisible(mic.state == MicState::silent || mic.state == MicState::hearing);
    m_meter->set(mic.level, mic.state == MicState::hearing ? Palette::green : Palette::blue);
    // True for played, heard and notHeard alike, so Yes and No stay visible after an answer and
    // the candidate can still change it.
    const bool tested = lobby.speaker() != SpeakerState::untested;
    m_play->setLabel(tested ? u"Play again"_s : u"Play test sound"_s);
    m_yes->setVisible(tested);
    m_no->setVisible(tested);
    m_toneError->setText(lobby.toneError().value_or(QString()));
    m_toneError->setVisible(lobby.toneError().has_value());

    // Until a server report exists the card gets an empty SupportInfo.
    m_support->set(lobby.report() ? lobby.report()->support : SupportInfo{},
                   m_container->read(urlOpenerProvider));
    // The support card is offered only once there is something to report, so it stays hidden while
    // checking and when ready.
    m_support->setVisible(overall == LobbyOverall::warnings || overall == LobbyOverall::blocked);

    // An empty handler while the server check is running keeps a press from starting another run
    // on top of it.
    if (lobby.serverRunning())
        m_rerun->setOnPressed({});
    else
        m_rerun->setOnPressed([this] {
            startDetached(m_controller->run(), lcLobbyScreen(), "running the lobby's checks again");
        });
    // A warning verdict takes precedence over the kind, so both kinds then read "Start anyway".
    // Under the other verdicts the label names the session, even while Start cannot be pressed to
    // any effect.
    m_start->setLabel(overall == LobbyOverall::warnings ? u"Start anyway"_s
                      : m_kind == RoomKind::interview   ? u"Start interview"_s
                                                        : u"Start discussion"_s);
    // canStart() alone decides whether Start has a handler; the label above plays no part in it.
    if (lobby.canStart())
        m_start->setOnPressed(
            [this] { startDetached(start(), lcLobbyScreen(), "starting the live session"); });
    else
        m_start->setOnPressed({});
}

QCoro::Task<void> InterviewLobbyScreen::start()
{
    // The page can be destroyed while the consent prompt is open, so after the wait this pointer
    // is tested before any member is used.
    const QPointer<InterviewLobbyScreen> self(this);
    // Refusal is the default: with an empty prompt from the provider nothing is asked, agreed
    // stays false and no session starts.
    bool agreed = false;
    if (const RecordingConsentPrompt ask = m_container->read(recordingConsentProvider))
        agreed = co_await ask(this);
    if (!self || !agreed)
        co_return;
    const LiveScreenFactory make = m_container->read(liveScreenProvider);
    Navigator *nav = Navigator::of(this);
    // An empty factory or a missing navigator leaves the candidate on the lobby, with only a log
    // line to tell why.
    if (!make || !nav) {
        qCInfo(lcLobbyScreen) << "no live screen to start";
        co_return;
    }
    // Post and language are read from the controller now, after the consent, so the live screen
    // gets the values in force at this moment.
    QWidget *live = make(this, m_kind, m_controller->postId(), m_controller->language());
    if (!live)
        co_return;
    // The replacement takes this page away, so it runs detached and is the last step; nothing
    // after it touches the page.
    startDetached(nav->replace(this, live), lcLobbyScreen(), "opening the live session");
}

QCoro::Task<void> InterviewLobbyScreen::copyReport()
{
    // The copy comes first and does not depend on the message, so the report reaches the clipboard
    // even where no snack host is found.
    QGuiApplication::clipboard()->setText(m_controller->reportText());
    if (SnackHost *snacks = SnackHost::of(this))
        snacks->show(u"Report copied. Paste it into your message."_s, {}, {},
                     std::chrono::milliseconds(4000));
    // Nothing is awaited here; this statement is what makes the function a coroutine, so that it
    // can return a Task for startDetached().
    co_return;
}

QWidget *makeLobbyScreen(QWidget *context, LobbyRoom room, std::optional<qint64> postId)
{
    // Any room other than interview opens the discussion lobby, so a new LobbyRoom value would
    // need its own case here.
    return new InterviewLobbyScreen(
        context, room == LobbyRoom::interview ? RoomKind::interview : RoomKind::discussion, postId);
}

} // namespace zp
