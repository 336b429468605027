/*
 * Draws one running group discussion and the summary after it. buildRoom() makes the widgets, and
 * updateRoom() copies the controller's values into them; presses travel the other way, as done()
 * and raiseHand() on the controller. The room's widgets are shared through member pointers that
 * forgetRoom() clears together, so a null m_room means there is nothing to update. The notes are
 * kept in a document owned by the screen, not by the editor, so their text does not depend on the
 * life of one room view.
 */
#include "features/discussion/discussion_screen.h"

#include "core/async.h"
#include "core/format.h"
#include "core/text_bounds.h"
#include "features/discussion/discussion_providers.h"
#include "features/discussion/discussion_summary_view.h"
#include "features/live/soundwave.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/field_look.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcDiscussion, "zp.discussion")

const QString kYou = QStringLiteral("you");

// The values are matched by position, so a new text has to go in at the place its field has in
// LiveRoomTexts.
LiveRoomTexts discussionTexts()
{
    return {
        QStringLiteral("discussion"),
        LobbyRoom::discussion,
        QStringLiteral("Taking your seat…"),
        QStringLiteral("Waiting for the discussion server to open your session"),
        QStringLiteral("Marking your discussion…"),
        QStringLiteral("The panel is going through everything you said. This can take a minute or "
                       "two."),
        QStringLiteral("The discussion could not continue"),
        QStringLiteral("discussion-leave-dialog"),
        QStringLiteral("Leave the discussion?"),
        QStringLiteral("The group will stop and what you have said so far will be marked."),
        QStringLiteral("Leave & mark"),
        "asking to leave the discussion",
        "closing the discussion",
    };
}

// The private notes: three lines at first, growing with the text up to six, then scrolling.
// The height follows the font the theme gives it, which it has only once polished.
class NotesEdit final : public QPlainTextEdit {
public:
    // The editor only borrows the document. Its text and its size both come from notes, which must
    // outlive the editor.
    NotesEdit(QTextDocument *notes, QWidget *parent) : QPlainTextEdit(parent)
    {
        setObjectName(QStringLiteral("notes"));
        setDocument(notes);
        setPlaceholderText(QStringLiteral("Jot down the points you want to make…"));
        // Tab moves on to the next control instead of writing a tab into the notes, so the
        // keyboard can leave the field.
        setTabChangesFocus(true);
        // The room's own dark field, whatever sheet the application has (or has not) set.
        setFieldLook(*this);
        QPalette colours = palette();
        colours.setColor(QPalette::PlaceholderText, withAlpha(Palette::muted, 0.6));
        setPalette(colours);
        // With this as the context, the connection ends with the editor, although the document and
        // its layout live on.
        connect(notes->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
        // The document may already hold text, in which case no size change is coming to set the
        // first height.
        fit();
    }

protected:
    bool event(QEvent *event) override
    {
        // The base goes first, so that fit() measures with the font and margins the event has just
        // brought.
        const bool done = QPlainTextEdit::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange ||
            event->type() == QEvent::StyleChange)
            fit();
        return done;
    }

private:
    // Turns the number of text lines into a fixed pixel height.
    void fit()
    {
        // For a plain text layout the document height is counted in lines, not pixels, wrapped
        // lines included. An empty document gives 3, four lines give 4, and ten give 6, with the
        // rest reached by scrolling.
        const int lines =
            std::clamp(int(std::ceil(document()->documentLayout()->documentSize().height())), 3, 6);
        // The frame and the theme's padding, which the style sets as viewport margins.
        const QMargins m = contentsMargins() + viewportMargins();
        // The document margin counts twice, above and below. Four lines at a spacing of 18 with a
        // margin of 4 make 4 * 18 + 8 = 80 pixels, plus the frame and padding in m.
        const int height = lines * fontMetrics().lineSpacing() +
                           int(std::ceil(2 * document()->documentMargin())) + m.top() + m.bottom();
        // The minimum is compared as well because the height may match by chance before it was
        // ever fixed. Skipping an unchanged height spares the layout needless work.
        if (this->height() != height || minimumHeight() != height)
            setFixedHeight(height);
    }
};

// Returns the frame for the layout and hands the label back through text, for updateRoom() to
// fill. Tabular figures keep the clock from shifting sideways as its digits change.
QWidget *pill(const QString &icon, PlainLabel **text, const QString &key, QWidget *parent)
{
    auto *frame = new FramedBox({std::nullopt, Palette::border, theme::kRadius}, parent);
    frame->setObjectName(key + QStringLiteral("-frame"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(new IconGlyph(icon, Palette::muted, 16, frame));
    *text = changingText(QString(), TextStyles::label().withSize(14), frame, key);
    (*text)->setWordWrap(false);
    (*text)->setTabularFigures(true);
    row->addWidget(*text);
    return frame;
}

// Hands back two labels: the heading in label and the running words in text. key names the words
// themselves, and the box and heading add "-box" and "-label" to it.
QWidget *captionBox(PlainLabel **label, const QString &caption, const QColor &colour,
                    PlainLabel **text, const QString &key, QWidget *parent)
{
    auto *box = new FramedBox({std::nullopt, Palette::border, theme::kRadius}, parent);
    box->setObjectName(key + QStringLiteral("-box"));
    // Keeps the box from collapsing while nobody has said anything.
    box->setMinimumHeight(80);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(4);
    *label =
        changingText(caption, TextStyles::smallText().withColour(colour).withWeight(QFont::Medium),
                     box, key + QStringLiteral("-label"));
    column->addWidget(*label);
    *text = changingText(QString(), TextStyles::body(), box, key);
    (*text)->setMaxLines(DiscussionScreen::kCaptionLines);
    column->addWidget(*text);
    column->addStretch(1);
    return box;
}

// A seat `on` of the way to active: green for the candidate's own seat, blue for the others.
void paintSeat(MarkFrame *frame, MarkAvatar *avatar, bool you, bool active, double on)
{
    const QColor accent = you ? Palette::green : Palette::blue;
    // The colours blend with on, while the second value jumps between 1 and 2 with active, so the
    // fade itself shows only in the colours.
    frame->setLook(mixColour(Palette::border, accent, on), active ? 2 : 1);
    avatar->setColours(mixColour(Palette::raised, accent, on),
                       mixColour(Palette::muted, Palette::white, on));
}

// True from the first round to the closing. The stages before it, and a name not listed here,
// count as not started, which keeps the elapsed time off the clock.
bool roundStarted(const QString &stage)
{
    return stage == QLatin1String("round1") || stage == QLatin1String("open") ||
           stage == QLatin1String("final") || stage == QLatin1String("closing");
}

} // namespace

DiscussionScreen::DiscussionScreen(QWidget *context, std::optional<qint64> postId,
                                   InterviewLanguage language, QWidget *parent)
    : LiveRoomScreenOf(discussionTexts(), &lcDiscussion, context, discussionSourceProvider,
                       language, postId, parent)
{
    setObjectName(QStringLiteral("discussion-screen"));
    m_notes = new QTextDocument(this);
    // QPlainTextEdit works only with a document that has this layout, so it has to be in place
    // before any NotesEdit takes the notes.
    m_notes->setDocumentLayout(new QPlainTextDocumentLayout(m_notes));
    // Comes last because a room hands m_notes to its editor, and the document has to be ready by
    // then.
    open(m_controller.get(), "starting the discussion");
}

DiscussionScreen::~DiscussionScreen()
{
    // The views read the notes too: they go first.
    closeViews();
    // Deleting a child by hand also takes it off the parent's list, so it is not deleted a second
    // time with the screen.
    delete m_notes;
    m_notes = nullptr;
}

// An unknown stage, or the empty one before the server has named any, reads "Getting ready".
QString DiscussionScreen::stageLabel(const QString &stage)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("welcome"), QStringLiteral("Welcome")},
        {QStringLiteral("envelope"), QStringLiteral("The envelope")},
        {QStringLiteral("prep"), QStringLiteral("Time to think")},
        {QStringLiteral("round1"), QStringLiteral("First round")},
        {QStringLiteral("open"), QStringLiteral("Open discussion")},
        {QStringLiteral("final"), QStringLiteral("Closing remarks")},
        {QStringLiteral("closing"), QStringLiteral("Closing")},
    };
    return labels.value(stage, QStringLiteral("Getting ready"));
}

// With a target of 15, the stage "prep" gives "~15 min" and "open" gives the elapsed time followed
// by " / ~15 min". Without a target, the first becomes a dash and the second the elapsed time
// alone.
QString DiscussionScreen::clockText(const QString &stage, qint64 elapsedSeconds,
                                    double targetMinutes)
{
    const QString target = QStringLiteral("~%1 min").arg(roundWhole(targetMinutes));
    if (!roundStarted(stage))
        return targetMinutes > 0 ? target : QStringLiteral("—");
    const QString elapsed = formatMmSs(elapsedSeconds);
    return targetMinutes > 0 ? elapsed + QStringLiteral(" / ") + target : elapsed;
}

// Works from its arguments alone. A state that no branch takes ends at "Getting ready…".
QString DiscussionScreen::statusText(const QString &roomState,
                                     const std::optional<Persona> &speaker, int prepSecondsLeft)
{
    const QString name = speaker ? speaker->name : QStringLiteral("Someone");
    if (roomState == QLatin1String("preparing"))
        return QStringLiteral("Think about the topic — %1 left").arg(formatMmSs(prepSecondsLeft));
    if (roomState == QLatin1String("speaking"))
        return name + QStringLiteral(" is speaking");
    // Thinking without a known speaker falls through to the general text at the end.
    if (roomState == QLatin1String("thinking") && speaker)
        return name + QStringLiteral(" is getting ready…");
    if (roomState == QLatin1String("listening"))
        return QStringLiteral("Your turn — speak naturally");
    return QStringLiteral("Getting ready…");
}

QString DiscussionScreen::speakerLabel(const std::optional<Persona> &speaker)
{
    // The candidate's words have a caption box of their own, so during that turn the other box
    // goes back to naming the group.
    if (!speaker || speaker->key == kYou)
        return QStringLiteral("The group");
    return speaker->name;
}

// Drops the pointers without deleting anything. Afterwards updateRoom() and rebuildSeats() stop at
// their first check. A new widget member of the room has to be cleared here too, or it could be
// used after its widget is gone.
void DiscussionScreen::forgetRoom()
{
    m_room = m_seatRow = nullptr;
    m_strip = nullptr;
    m_wave = nullptr;
    m_stage = m_clock = m_topicWaiting = m_topicCaption = m_topicTitle = m_status = nullptr;
    m_speakerLabel = m_speakerCaption = m_youCaption = m_noticeText = nullptr;
    m_envelope = nullptr;
    m_statusFade = nullptr;
    m_notesEdit = nullptr;
    m_notice = nullptr;
    m_raise = m_done = nullptr;
    // Empty matches neither true nor false, so the first updateRoom() on the next room's new
    // buttons sets their handlers in any case.
    m_raiseOn.reset();
    m_doneOn.reset();
    m_seats.clear();
}

// Builds the widgets from top to bottom and stores those that updateRoom() changes later. The
// result has no parent yet; the caller takes it.
QWidget *DiscussionScreen::buildRoom()
{
    auto *live = new QWidget;
    live->setObjectName(QStringLiteral("discussion-room"));
    const ScrollingColumn page = addScrollingColumn(live, 1000, 16, Qt::AlignTop);
    m_room = page.content;
    QVBoxLayout *column = page.column;
    // Handlers go through a guarded pointer, so a press that arrives after the screen is gone does
    // nothing.
    const QPointer<DiscussionScreen> self(this);

    QHBoxLayout *header = roomHeader(QStringLiteral("Group discussion"), m_room);
    // The stage and clock pills start empty, and updateRoom() writes their first text.
    header->addWidget(pill(QStringLiteral("flag"), &m_stage, QStringLiteral("stage-pill"), m_room));
    header->addWidget(
        pill(QStringLiteral("timer"), &m_clock, QStringLiteral("clock-pill"), m_room));
    column->addLayout(header);

    auto *topic = new FramedBox({Palette::panel, Palette::border, theme::kRadius}, m_room);
    topic->setObjectName(QStringLiteral("topic-card"));
    auto *topicRow = new QHBoxLayout(topic);
    topicRow->setContentsMargins(16, 14, 16, 14);
    topicRow->setSpacing(14);
    m_envelope = new IconGlyph(QStringLiteral("mail"), Palette::blue, 28, topic);
    topicRow->addWidget(m_envelope, 0, Qt::AlignTop);
    auto *topicText = new QVBoxLayout;
    topicText->setSpacing(2);
    // This line and the caption with the title below take turns: updateRoom() shows the one or the
    // other pair, depending on whether the topic is known.
    m_topicWaiting =
        changingText(QStringLiteral("The chair will open the envelope with the topic in a moment."),
                     TextStyles::mutedBody(), topic, QStringLiteral("topic-waiting"));
    topicText->addWidget(m_topicWaiting);
    m_topicCaption = changingText(QString(), TextStyles::smallText().withColour(Palette::muted),
                                  topic, QStringLiteral("topic-caption"));
    topicText->addWidget(m_topicCaption);
    m_topicTitle =
        changingText(QString(), TextStyles::title().withSize(18).withWeight(QFont::DemiBold), topic,
                     QStringLiteral("topic-title"));
    topicText->addWidget(m_topicTitle);
    topicRow->addLayout(topicText, 1);
    column->addWidget(topic);

    m_strip = new PanelStrip(QStringLiteral("discussion"), m_room);
    column->addWidget(m_strip);

    m_seatRow = new QWidget(m_room);
    m_seatRow->setObjectName(QStringLiteral("discussion-seats"));
    auto *seats = new QHBoxLayout(m_seatRow);
    seats->setContentsMargins(0, 0, 0, 0);
    seats->setSpacing(8);
    column->addWidget(m_seatRow);

    m_wave = makeWave(kWaveHeight, m_room);
    column->addWidget(m_wave);

    m_status = changingText(QString(), TextStyles::title().withSize(18).withWeight(QFont::DemiBold),
                            m_room, QStringLiteral("discussion-status"));
    m_status->setAlignment(Qt::AlignHCenter);
    m_statusFade = markFade(m_status);
    // The fade drives only the opacity. The colour is read from the "target" property on every
    // step, so a change of colour during a fade is picked up without starting it again.
    connect(m_statusFade, &QVariantAnimation::valueChanged, m_status, [this](const QVariant &v) {
        if (m_status)
            m_status->setColor(
                withAlpha(m_status->property("target").value<QColor>(), v.toDouble()));
    });
    column->addWidget(m_status);

    auto *captions = new QHBoxLayout;
    captions->setSpacing(12);
    // The heading of this box stays "You", so its label is not kept as a member.
    PlainLabel *youLabel = nullptr;
    captions->addWidget(captionBox(&m_speakerLabel, QStringLiteral("The group"), Palette::blue,
                                   &m_speakerCaption, QStringLiteral("caption-speaker"), m_room),
                        1);
    captions->addWidget(captionBox(&youLabel, QStringLiteral("You"), Palette::green, &m_youCaption,
                                   QStringLiteral("caption-you"), m_room),
                        1);
    column->addLayout(captions);

    column->addWidget(styledText(QStringLiteral("Your notes (only you see them)"),
                                 TextStyles::mutedBody(), m_room));
    // A newly built editor shows whatever the notes already hold, since the text is in the shared
    // document.
    m_notesEdit = new NotesEdit(m_notes, m_room);
    column->addWidget(m_notesEdit);

    // Made without a parent because the banner made next takes it in.
    m_noticeText = changingText(QString(), TextStyles::body(), nullptr,
                                QStringLiteral("discussion-notice-text"));
    m_notice = new NoticeBanner(QStringLiteral("info_outline"), Palette::amber, m_noticeText,
                                std::nullopt, m_room);
    m_notice->setObjectName(QStringLiteral("discussion-notice"));
    column->addWidget(m_notice);

    auto *controls = new QWidget(m_room);
    auto *buttons = new FlowLayout(controls, 8, 8);
    buttons->setAlignment(Qt::AlignHCenter);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_raise = new AppButton(QStringLiteral("Raise hand"), controls);
    m_raise->setObjectName(QStringLiteral("raise-hand"));
    m_raise->setIconName(QStringLiteral("pan_tool"));
    m_raise->setVariant(AppButtonVariant::outline);
    buttons->addWidget(m_raise);
    m_done = new AppButton(QStringLiteral("I'm done"), controls);
    m_done->setObjectName(QStringLiteral("done-speaking"));
    m_done->setIconName(QStringLiteral("check"));
    buttons->addWidget(m_done);
    auto *leave = new AppButton(QStringLiteral("Leave discussion"), controls);
    leave->setObjectName(QStringLiteral("discussion-leave"));
    leave->setIconName(QStringLiteral("call_end"));
    leave->setVariant(AppButtonVariant::outline);
    leave->setDanger(true);
    leave->setOnPressed([self] {
        if (self)
            self->askToLeave();
    });
    buttons->addWidget(leave);
    column->addWidget(controls);

    // The strip and the seats are filled at once from what the controller already knows, so the
    // room does not appear without them. rebuildSeats() needs m_seatRow, which is set above.
    m_strip->setPanel(m_controller->panel());
    rebuildSeats();
    return live;
}

QWidget *DiscussionScreen::buildSummary()
{
    // A session can end without marks; empty defaults let the summary be built all the same.
    auto *view = new DiscussionSummaryView(m_controller->ended().value_or(SessionEnded{}),
                                           m_controller->feedback().value_or(DiscussionFeedback{}),
                                           m_controller->topicTitle());
    const QPointer<DiscussionScreen> self(this);
    view->setOnDone([self] {
        if (self)
            self->leave();
    });
    return view;
}

// Makes one seat for each participant, in the controller's order. It is called on every update, so
// it has to cost little when nothing has changed.
void DiscussionScreen::rebuildSeats()
{
    if (!m_seatRow)
        return;
    QStringList keys;
    for (const Participant &p : m_controller->participants())
        keys << p.key;
    QStringList shown;
    for (const Seat &s : m_seats)
        shown << s.key;
    // The same keys in the same order mean the seats can stay. Building them anew on every update
    // would cut off running fades and lose the active look.
    if (keys == shown)
        return;
    // Deleting a frame takes its avatar, labels and icon with it and removes it from the row. The
    // list is emptied right after, before anything can follow the old pointers.
    for (const Seat &s : m_seats)
        delete s.frame;
    m_seats.clear();
    auto *row = static_cast<QHBoxLayout *>(m_seatRow->layout());
    for (const Participant &p : m_controller->participants()) {
        Seat seat;
        seat.key = p.key;
        seat.you = p.you;
        auto *frame = new MarkFrame(theme::kRadius, m_seatRow);
        seat.frame = frame;
        seat.frame->setObjectName(QStringLiteral("seat-") + p.key);
        auto *column = new QVBoxLayout(seat.frame);
        column->setContentsMargins(8, 10, 8, 8);
        column->setSpacing(4);

        // The avatar with the place disc over its top-right corner.
        auto *face = new QWidget(seat.frame);
        // The avatar fills 4 to 44 across and down, and the disc covers 32 to 48 across and 0 to
        // 16 down. They overlap by 12 pixels each way, and the disc reaches 4 pixels beyond the
        // avatar at the top and right.
        face->setFixedSize(48, 44);
        auto *avatar = new MarkAvatar(p.you ? QStringLiteral("You") : p.initials(), face);
        seat.avatar = avatar;
        seat.avatar->setGeometry(4, 4, 40, 40);
        seat.avatar->setFont(TextStyles::body().withWeight(QFont::DemiBold).font());
        seat.place = new QLabel(face);
        seat.place->setObjectName(QStringLiteral("place-") + p.key);
        seat.place->setTextFormat(Qt::PlainText);
        seat.place->setGeometry(32, 0, 16, 16);
        seat.place->setAlignment(Qt::AlignCenter);
        seat.place->setFont(
            TextStyles::smallText().withSize(10).withWeight(QFont::DemiBold).font());
        QPalette colours = seat.place->palette();
        colours.setColor(QPalette::WindowText, Palette::ink);
        seat.place->setPalette(colours);
        // A radius of 8 on a 16 pixel square makes a circle.
        setBackdrop(*seat.place, {Palette::white, std::nullopt, 8});
        // Stays hidden until updateSeats() finds a place for this seat in the speaking order.
        seat.place->hide();
        seat.place->raise();
        column->addWidget(face, 0, Qt::AlignHCenter);

        auto *name = styledText(p.you ? p.name + QStringLiteral(" (you)") : p.name,
                                TextStyles::body().withWeight(QFont::Medium), seat.frame);
        name->setObjectName(QStringLiteral("seat-name"));
        // One line only, so a long name does not make one seat taller than its neighbours.
        name->setWordWrap(false);
        name->setAlignment(Qt::AlignHCenter);
        column->addWidget(name);

        auto *status = new QWidget(seat.frame);
        // The fixed height keeps the seat from changing size when the icon comes and goes.
        status->setFixedHeight(18);
        auto *statusRow = new QHBoxLayout(status);
        statusRow->setContentsMargins(0, 0, 0, 0);
        seat.icon = new IconGlyph(QString(), Palette::green, 16, status);
        seat.icon->setObjectName(QStringLiteral("seat-icon"));
        seat.icon->hide();
        statusRow->addWidget(seat.icon, 0, Qt::AlignCenter);
        column->addWidget(status);

        seat.fade = markFade(seat.frame);
        // The frame is the context, so the connection ends when the seat is deleted, and the
        // captured frame and avatar are not touched after that.
        QObject::connect(seat.fade, &QVariantAnimation::valueChanged, seat.frame,
                         [frame, avatar, you = seat.you, fade = seat.fade](const QVariant &value) {
                             // Where the fade is heading tells whether the seat is active: an end
                             // value of 1 counts as active from the first step, an end value of 0
                             // as inactive, whatever the value in between.
                             paintSeat(frame, avatar, you, fade->endValue().toDouble() > 0.5,
                                       value.toDouble());
                         });
        // No fade has run yet, so the resting look has to be painted by hand.
        paintSeat(frame, avatar, seat.you, false, 0.0);
        row->addWidget(seat.frame, 1);
        m_seats.push_back(seat);
    }
}

// Brings the highlight, place number and icon of every seat in line with the controller. It relies
// on rebuildSeats() having run first, so that the seats match the participants.
void DiscussionScreen::updateSeats()
{
    const DiscussionController &c = *m_controller;
    const QString &state = c.roomState();
    // The controller may name a speaker in other states too, but a seat lights up only in these
    // three.
    const bool talking = state == QLatin1String("speaking") ||
                         state == QLatin1String("listening") || state == QLatin1String("thinking");
    for (Seat &seat : m_seats) {
        const bool active = talking && c.speaker() && c.speaker()->key == seat.key;
        // Only a change starts a fade; without this check each update would start it afresh and it
        // might never finish.
        if (active != seat.on) {
            seat.on = active;
            seat.frame->setProperty("active", active);
            fadeMark(seat.fade, active);
        }
        // Places count from 1. A seat outside the order has none, and its disc is emptied and
        // hidden.
        const std::optional<int> place = c.placeOf(seat.key);
        const QString placeText = place ? QString::number(*place) : QString();
        if (seat.place->text() != placeText)
            seat.place->setText(placeText);
        seat.place->setVisible(place.has_value());

        QString icon;
        QColor colour = Palette::green;
        // On the candidate's own seat the turn wins over a raised hand. The other seats get an
        // icon only while their speaker is talking, not while thinking.
        if (seat.you) {
            if (c.yourTurn())
                icon = QStringLiteral("mic");
            else if (c.handRaised())
                icon = QStringLiteral("pan_tool");
        } else if (active && state == QLatin1String("speaking")) {
            icon = QStringLiteral("volume_up");
            colour = Palette::blue;
        }
        if (seat.icon->name() != icon)
            seat.icon->setName(icon);
        if (seat.icon->colour() != colour)
            seat.icon->setColour(colour);
        // No icon name means no icon for this seat now; the row keeps its height.
        seat.icon->setVisible(!icon.isEmpty());
    }
}

// Copies the controller's whole state into the widgets, so it can be called at any time and as
// often as needed. The parts where a repeat would be visible or wasteful, such as seats, fades and
// button handlers, compare with the last state first.
void DiscussionScreen::updateRoom()
{
    if (!m_room)
        return;
    const DiscussionController &c = *m_controller;
    m_stage->setText(stageLabel(c.stage()));
    // The division drops the started second: 61500 gives 61.
    m_clock->setText(clockText(c.stage(), qint64(c.elapsed().count() / 1000), c.targetMinutes()));

    const bool hasTopic = c.topicTitle().has_value();
    m_envelope->setName(hasTopic ? QStringLiteral("drafts") : QStringLiteral("mail"));
    m_topicWaiting->setVisible(!hasTopic);
    m_topicCaption->setVisible(hasTopic);
    m_topicTitle->setVisible(hasTopic);
    if (hasTopic) {
        const QString category = c.topicCategory().value_or(QString());
        // A missing category and an empty one are treated alike, so the caption does not end in a
        // bare dot.
        m_topicCaption->setText(category.isEmpty() ? QStringLiteral("Topic")
                                                   : QStringLiteral("Topic · ") + category);
        m_topicTitle->setText(*c.topicTitle());
    }

    m_strip->setPanel(c.panel());
    m_strip->highlight(c.speaker() ? std::optional<QString>(c.speaker()->key) : std::nullopt);
    // The order matters: updateSeats() works on the seats that rebuildSeats() has just matched to
    // the participants.
    rebuildSeats();
    updateSeats();

    const QString status = statusText(c.roomState(), c.speaker(), c.prepSecondsLeft());
    const QColor colour = c.yourTurn() ? Palette::green : Palette::bright;
    // Has to be read before the new text is set, as both comparisons below need the old one.
    const QString before = m_status->text();
    // Set before the fade starts, because its steps take their colour from here.
    m_status->setProperty("target", colour);
    if (before != status) {
        m_status->setText(status);
        // A new text fades in; the countdown moving by a second is not a new text.
        const QString countdown = QStringLiteral("Think about the topic");
        // From one second to the next both texts begin with the countdown's words, so the number
        // changes in place. Going from the countdown to "Your turn", or back, does fade.
        if (!(before.startsWith(countdown) && status.startsWith(countdown))) {
            m_statusFade->stop();
            m_statusFade->setStartValue(0.0);
            m_statusFade->setEndValue(1.0);
            m_statusFade->start();
        }
    }
    // A running fade picks up the new colour by itself, and setting it here would bring the text
    // to full strength too early. Without a fade nothing else would apply it.
    if (m_statusFade->state() != QAbstractAnimation::Running && m_status->color() != colour)
        m_status->setColor(colour);

    m_speakerLabel->setText(speakerLabel(c.speaker()));
    m_speakerCaption->setText(captionText(c.speakerText()));
    // While the candidate's words are still being recognised, the partial text is shown; once it
    // is empty, the last line they said comes back.
    const QString &you = c.partial().isEmpty() ? c.yourLastLine() : c.partial();
    m_youCaption->setText(captionText(you));

    m_notice->setVisible(c.notice().has_value());
    m_noticeText->setText(c.notice().value_or(QString()));

    m_raise->setLabel(c.handRaised() ? QStringLiteral("Hand raised")
                                     : QStringLiteral("Raise hand"));
    // The handler is replaced only when the permission changes, or on the first update of a new
    // room. An empty function takes the action away.
    if (m_raiseOn != c.canRaiseHand()) {
        m_raiseOn = c.canRaiseHand();
        const QPointer<DiscussionScreen> self(this);
        m_raise->setOnPressed(*m_raiseOn ? std::function<void()>([self] {
            if (self)
                self->m_controller->raiseHand();
        })
                                         : std::function<void()>());
    }
    // One button serves both moments, since done() tells the server either that the candidate is
    // ready or that the turn is over.
    m_done->setLabel(c.roomState() == QLatin1String("preparing") ? QStringLiteral("I'm ready")
                                                                 : QStringLiteral("I'm done"));
    // Works like the raise button above, with its own remembered state.
    if (m_doneOn != c.canPressDone()) {
        m_doneOn = c.canPressDone();
        const QPointer<DiscussionScreen> self(this);
        m_done->setOnPressed(*m_doneOn ? std::function<void()>([self] {
            if (self)
                self->m_controller->done();
        })
                                       : std::function<void()>());
    }
    m_wave->setMode(c.waveMode());
}

// Lets other code open the screen as a plain QWidget. It is created without a parent, so the
// caller has to take it.
QWidget *makeDiscussionScreen(QWidget *context, std::optional<qint64> postId,
                              InterviewLanguage language)
{
    return new DiscussionScreen(context, postId, language);
}

} // namespace zp
