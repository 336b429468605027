/*
 * Runs the candidate's side of a live group discussion by turning server events into room state.
 * Events enter through apply, which sends each kind to its handler; the handlers update m_room and
 * pass the shared session work to LiveController. Presses go the other way, through done and
 * raiseHand to the source, after a check against the current state. The rules for these checks are
 * free functions on given states, which the methods call with the live ones. Two flags, m_newTurn
 * and m_speakerLineOpen, carry over between events to decide whether text starts a line or extends
 * one.
 */
#include "features/discussion/discussion_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace zp {

const QString DiscussionController::kYou = QStringLiteral("you");

namespace {

// Joins several lambdas into one object with an overload for each event type. std::visit needs a
// match for every alternative of the variant, so an event kind without a handler stops the build.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};

// prep_seconds as a number; absent, null or of another kind counts as none.
double prepSecondsOf(const Json &raw)
{
    const auto it = raw.find("prep_seconds");
    if (it == raw.end() || !it->is_number())
        return 0.0;
    const double value = it->get<double>();
    // std::clamp would let a NaN through to the rounding in prepSecondsLeft, so values that are
    // not finite become 0 here.
    return std::isfinite(value) ? value : 0.0;
}

// The seat objects of the list; an entry that is no seat is left out.
QList<Participant> participantsOf(const Json &raw)
{
    QList<Participant> seats;
    const auto it = raw.find("participants");
    if (it == raw.end() || !it->is_array())
        return seats;
    for (const Json &entry : *it) {
        // Caught per entry, so the seats after a bad one are still read.
        try {
            seats.append(Participant::fromJson(entry));
        } catch (const std::exception &) {
        }
    }
    return seats;
}

// A text, none for absent or null; false for a value of another kind.
bool optionalText(const Json &raw, const char *key, std::optional<QString> &out)
{
    // On false, out keeps its earlier value; callers rely on this difference between a wrong kind
    // and an absent text, which clears it.
    const auto it = raw.find(key);
    if (it == raw.end() || it->is_null()) {
        out.reset();
        return true;
    }
    if (!it->is_string())
        return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

} // namespace

DiscussionController::DiscussionController(Deps deps, QObject *parent)
    : LiveController({.source = deps.source, .clock = deps.clock}, parent), m_source(deps.source),
      m_prepWatch(deps.clock)
{}

bool discussionYourTurn(const LiveState &live)
{
    return live.phase == InterviewPhase::live && live.roomState == QLatin1String("listening");
}

// Done is also accepted while the room is preparing, before the candidate has the turn.
bool discussionCanPressDone(const LiveState &live)
{
    return discussionYourTurn(live) ||
           (live.phase == InterviewPhase::live && live.roomState == QLatin1String("preparing"));
}

// Beyond the turn itself, the speaker is checked too: the candidate may still be the named speaker
// when the room state is no longer "listening". A hand already up cannot be raised again.
bool discussionCanRaiseHand(const LiveState &live, const DiscussionState &room)
{
    return live.phase == InterviewPhase::live && room.stage == QLatin1String("open") &&
           !room.handRaised && !discussionYourTurn(live) &&
           !(room.speaker && room.speaker->key == DiscussionController::kYou);
}

// Places count from 1: in the order a, you, b the candidate's place is 2. A key that is not in the
// order has no place.
std::optional<int> discussionPlaceOf(const DiscussionState &room, const QString &key)
{
    const qsizetype at = room.order.indexOf(key);
    return at < 0 ? std::nullopt : std::optional<int>(int(at) + 1);
}

bool DiscussionController::yourTurn() const
{
    return discussionYourTurn(liveState());
}

bool DiscussionController::canPressDone() const
{
    return discussionCanPressDone(liveState());
}

bool DiscussionController::canRaiseHand() const
{
    return discussionCanRaiseHand(liveState(), m_room);
}

int DiscussionController::prepSecondsLeft() const
{
    if (roomState() != QLatin1String("preparing"))
        return 0;
    // Bounded first: a wild number from the server must not overflow the rounding.
    const auto total = int(std::lround(std::clamp(m_room.prepSeconds, 0.0, 86400.0)));
    // Whole seconds only: with 90.4 seconds of preparation and 12,900 ms elapsed, the total is 90,
    // the time spent 12 and the rest 78. Once the time is used up the clamp holds the result at 0.
    const auto spent = int(m_prepWatch.elapsed().count() / 1000);
    return std::clamp(total - spent, 0, total);
}

std::optional<int> DiscussionController::placeOf(const QString &key) const
{
    return discussionPlaceOf(m_room, key);
}

void DiscussionController::done()
{
    if (isDisposed() || !canPressDone() || !m_source)
        return;
    // No state is changed here; the room moves on when a state event arrives.
    m_source->done();
}

void DiscussionController::raiseHand()
{
    if (isDisposed() || !canRaiseHand() || !m_source)
        return;
    // Set without waiting for the server, so that canRaiseHand refuses a second press at once. The
    // change comes from a press and not from an event, hence the notify call below.
    m_room.handRaised = true;
    m_source->raiseHand();
    notify();
}

void DiscussionController::apply(const InterviewEvent &event)
{
    std::visit(Overloaded{
                   [this](const SessionStarted &e) { started(e); },
                   [this](const StateChanged &e) { stateChanged(e); },
                   [this](const PersonaChanged &e) {
                       m_room.speaker = e.persona;
                       // The floor is the candidate's: the hand has been answered.
                       if (e.persona.key == kYou)
                           m_room.handRaised = false;
                   },
                   [this](const UserPartial &e) { setPartial(e.text); },
                   [this](const UserFinal &e) { finalPiece(e); },
                   [this](const InterviewerText &e) {
                       joinSpeakerText(e);
                       clearNotice();
                   },
                   [this](const ServerError &e) { applyServerError(e); },
                   [this](const SessionEnded &e) { sessionEnded(e); },
                   [this](const ConnectionClosed &e) { applyClosed(e); },
                   [this](const RoomEvent &e) { roomEvent(e); },
               },
               event);
}

void DiscussionController::started(const SessionStarted &e)
{
    beginLive(e);
    m_room.prepSeconds = prepSecondsOf(e.raw);
    m_room.participants = participantsOf(e.raw);
}

// Preparing restarts the countdown from zero. Thinking closes the current speech: the speaker text
// is emptied and m_newTurn makes the next text start a line of its own, even from the same
// speaker. Both happen before the new room state is set.
void DiscussionController::stateChanged(const StateChanged &e)
{
    if (e.state == QLatin1String("preparing")) {
        m_prepWatch.reset();
        m_prepWatch.start();
    } else if (e.state == QLatin1String("thinking")) {
        m_room.speakerText.clear();
        m_newTurn = true;
    }
    setRoomState(e.state);
}

void DiscussionController::finalPiece(const UserFinal &e)
{
    setPartial(QString());
    m_speakerLineOpen = false;
    if (!m_room.lines.isEmpty() && m_room.lines.last().fromYou()) {
        QString &line = m_room.lines.last().text;
        line += u' ';
        line += e.text;
        m_room.yourLastLine = line;
        return;
    }
    m_room.lines.append(DiscussionLine{kYou, e.text});
    m_room.yourLastLine = e.text;
    ++m_room.contributions;
}

// Collects a speaker's text piece by piece, both in speakerText and in the last line. After
// "thinking", the pieces "Good" and "point" from one seat first add the line "Good" and then grow
// it to "Good point". A new turn, an empty list or another speaker's key starts a new line.
void DiscussionController::joinSpeakerText(const InterviewerText &e)
{
    const bool goesOn = !m_room.speakerText.isEmpty();
    if (goesOn) {
        m_room.speakerText += u' ';
        m_room.speakerText += e.text;
    } else {
        m_room.speakerText = e.text;
    }
    if (m_newTurn || m_room.lines.isEmpty() || m_room.lines.last().speaker != e.personaKey) {
        m_room.lines.append(DiscussionLine{e.personaKey, m_room.speakerText});
    } else if (m_speakerLineOpen && goesOn) {
        // The line holds the speaker text so far: it grows in place, piece by piece.
        QString &line = m_room.lines.last().text;
        line += u' ';
        line += e.text;
    } else {
        // The last line belongs to the same speaker but cannot simply grow, so it is set to the
        // whole speaker text instead.
        m_room.lines.last().text = m_room.speakerText;
    }
    // A seat keyed as the candidate still makes a line of theirs, as the room shows it.
    if (m_room.lines.last().fromYou())
        m_room.yourLastLine = m_room.lines.last().text;
    m_speakerLineOpen = true;
    m_newTurn = false;
}

// Reads the room's own events, whose fields are checked by hand because they arrive as raw JSON. A
// type not named here changes nothing.
void DiscussionController::roomEvent(const RoomEvent &e)
{
    const Json &raw = e.raw;
    if (e.type == QLatin1String("phase")) {
        const auto it = raw.find("phase");
        if (it == raw.end() || !it->is_string())
            return;
        m_room.stage = QString::fromStdString(it->get<std::string>());
        // The discussion's time counts from its first round, once.
        if (m_room.stage == QLatin1String("round1"))
            watch().start();
    } else if (e.type == QLatin1String("topic")) {
        // A title of the wrong kind drops the whole event, category included. A category of the
        // wrong kind leaves the previous one in place, while an absent one clears it.
        std::optional<QString> title;
        if (!optionalText(raw, "title", title))
            return;
        m_room.topicTitle = title;
        std::optional<QString> category;
        if (optionalText(raw, "category", category))
            m_room.topicCategory = category;
    } else if (e.type == QLatin1String("order")) {
        const auto it = raw.find("order");
        if (it == raw.end() || it->is_null()) {
            m_room.order.clear();
            return;
        }
        if (!it->is_array())
            return;
        // Built aside and stored at the end, so a single key that is not a string leaves the old
        // order whole. An absent or null order, by contrast, clears it.
        QStringList order;
        for (const Json &key : *it) {
            if (!key.is_string())
                return;
            order << QString::fromStdString(key.get<std::string>());
        }
        m_room.order = order;
    } else if (e.type == QLatin1String("hand")) {
        // Stays set until apply sees the floor pass to the candidate.
        m_room.handRaised = true;
    }
}

void DiscussionController::sessionEnded(const SessionEnded &e)
{
    applyEnded(e);
    // A field of the wrong kind costs that field, not the rest of the marks.
    m_room.feedback = DiscussionFeedback::fromJsonByField(e.raw);
}

QString DiscussionController::closeTextWhileConnecting(const ConnectionClosed &closed) const
{
    // Codes from 4000 to 4999 are the WebSocket range left to applications. A close without a code
    // becomes 0 and takes the default path.
    switch (closed.code.value_or(0)) {
    case 4401:
        return kSessionExpired;
    case 4403:
        return QStringLiteral(
            "You have no group discussions left for this post. Top up to take more.");
    case 4503:
        // An absent reason does not equal the text, so it leads to the general message below.
        if (closed.reason == QStringLiteral("no_topics"))
            return QStringLiteral("There are no discussion topics yet. Please try again later.");
        return QStringLiteral("The discussion is not ready on our server. This is on our side, "
                              "not yours: please contact support.");
    default:
        break;
    }
    // For codes without a message of their own, the server's reason is shown as it came; an absent
    // or empty one gives the general sentence.
    if (closed.reason && !closed.reason->isEmpty())
        return *closed.reason;
    return QStringLiteral("The discussion server closed the connection.");
}

QString DiscussionController::connectionLostText() const
{
    return QStringLiteral("Connection to the discussion server was lost. What was said so far "
                          "has been saved.");
}

QString DiscussionController::markingTimeoutText() const
{
    return QStringLiteral("Marking took too long. What was said is saved.");
}

} // namespace zp
