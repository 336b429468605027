/*
 * Runs the screen of one interview, turning the controller's state into texts, colours and sizes.
 * The constructor opens the session at once; buildRoom() makes the widgets, updateRoom() then
 * rewrites them in place, and forgetRoom() drops the pointers to them. Both updateRoom() and
 * layoutLive() test m_live first, so they do nothing while there is no room. The room is either
 * compact or filling, depending on its height against kFillFrom, and an event filter on two of its
 * widgets keeps that choice and the wave's height current. buildSummary() hands what the
 * controller collected to the closing view.
 */
#include "features/interview/interview_screen.h"

#include "core/async.h"
#include "core/format.h"
#include "core/text_bounds.h"
#include "features/interview/interview_summary_view.h"
#include "features/live/live_screen_providers.h"
#include "features/live/soundwave.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcInterview, "zp.interview")

LiveRoomTexts interviewTexts()
{
    // The entries fill LiveRoomTexts by position, so their order must follow its fields. Two
    // neighbouring strings swapped would still compile and show in the wrong place.
    return {
        QStringLiteral("interview"),
        LobbyRoom::interview,
        QStringLiteral("Connecting to the panel…"),
        QStringLiteral("Waiting for the interview server to open your session"),
        QStringLiteral("Scoring your interview…"),
        QStringLiteral("The panel is marking every answer. After a long interview this can take a "
                       "minute or two."),
        QStringLiteral("The interview could not continue"),
        QStringLiteral("interview-leave"),
        QStringLiteral("End the interview?"),
        QStringLiteral("The panel will stop and your answers so far will be scored."),
        QStringLiteral("End & score"),
        "asking to end the interview",
        "closing the interview",
    };
}

// Returns the framed icon with its text, and passes the label back through `text` so that
// updateRoom() can refill it. The label is a child of the frame and lives no longer than it. `key`
// names the label; the frame gets the same name with "-pill" added.
QWidget *pill(const QString &icon, PlainLabel **text, const QString &key, QWidget *parent)
{
    auto *frame = new FramedBox({std::nullopt, Palette::border, 14}, parent);
    frame->setObjectName(key + QStringLiteral("-pill"));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(new IconGlyph(icon, Palette::muted, 16, frame));
    *text = styledText(QString(), TextStyles::label(), frame);
    (*text)->setObjectName(key);
    (*text)->setWordWrap(false);
    // The clock and the count tick: their figures keep their places.
    (*text)->setTabularFigures(true);
    row->addWidget(*text);
    return frame;
}

// Works like pill(): the box is returned and the label to refill comes back through `text`. The
// minimum height keeps the box from collapsing while nobody has spoken, and the limit of four
// lines keeps a long speech from pushing the rest of the room down.
QWidget *captionBox(const QString &caption, const QColor &colour, PlainLabel **text,
                    const QString &key, QWidget *parent)
{
    auto *box = new FramedBox({std::nullopt, Palette::border, theme::kRadius}, parent);
    box->setObjectName(key + QStringLiteral("-box"));
    box->setMinimumHeight(80);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(4);
    column->addWidget(styledText(
        caption, TextStyles::smallText().withColour(colour).withWeight(QFont::Medium), box));
    *text = styledText(QString(), TextStyles::body(), box);
    (*text)->setObjectName(key);
    (*text)->setWordWrap(true);
    (*text)->setMaxLines(4);
    column->addWidget(*text);
    // The two caption boxes share a row and so a height; this keeps the shorter text at the top of
    // its box.
    column->addStretch(1);
    return box;
}

} // namespace

InterviewScreen::InterviewScreen(QWidget *context, std::optional<qint64> postId,
                                 InterviewLanguage language, QWidget *parent)
    : LiveRoomScreenOf(interviewTexts(), &lcInterview, context, interviewSourceProvider, language,
                       postId, parent)
{
    setObjectName(QStringLiteral("interview-screen"));
    // Called here because virtual calls such as buildRoom() reach this class only once the base
    // constructor has finished.
    open(m_controller.get(), "starting the interview");
}

// Below kFillFrom the area's height does not matter: at 719 the wave is 240 high. From 720 on it
// follows the area within limits: an area of 300 gives 256, one of 90 gives 60 instead of 46, and
// one of 400 gives 300 instead of 356.
int InterviewScreen::waveHeightFor(int availableHeight, int waveAreaHeight)
{
    if (availableHeight < kFillFrom)
        return kCompactWave;
    return std::clamp(waveAreaHeight - 44, 60, 300);
}

QString InterviewScreen::clockText(qint64 elapsedSeconds, double targetMinutes)
{
    const QString elapsed = formatMmSs(elapsedSeconds);
    // A target of zero or less leaves only the elapsed time; a target of 30 adds " / ~30 min" to
    // it.
    if (targetMinutes <= 0)
        return elapsed;
    return QStringLiteral("%1 / ~%2 min").arg(elapsed).arg(roundWhole(targetMinutes));
}

QString InterviewScreen::answerText(int answers, int maxTurns, double targetMinutes)
{
    // An interview with a target length shows no maximum: the third answer of at most 12 reads
    // "Answer 3" with a target of 30 minutes, and "Answer 3 / 12" with none.
    if (targetMinutes > 0)
        return QStringLiteral("Answer %1").arg(answers);
    return QStringLiteral("Answer %1 / %2").arg(answers).arg(maxTurns);
}

// The persona's name is used only while speaking or thinking, with "The panel" in its place when
// there is no persona. A state other than the three tested here, an empty one included, reads
// "Getting ready…".
QString InterviewScreen::stateText(const QString &roomState, const std::optional<Persona> &persona)
{
    const QString name = persona ? persona->name : QStringLiteral("The panel");
    if (roomState == QLatin1String("speaking"))
        return name + QStringLiteral(" is speaking");
    if (roomState == QLatin1String("thinking"))
        return name + QStringLiteral(" is thinking…");
    if (roomState == QLatin1String("listening"))
        return QStringLiteral("Your turn — speak naturally");
    return QStringLiteral("Getting ready…");
}

// Clears pointers and deletes nothing. A new widget member of the room must be added here too:
// updateRoom() tests m_live alone and then uses the others unchecked.
void InterviewScreen::forgetRoom()
{
    m_live = m_room = m_waveArea = nullptr;
    m_strip = nullptr;
    m_wave = nullptr;
    m_clock = m_answers = m_state = m_panelCaption = m_youCaption = m_noticeText = nullptr;
    m_notice = nullptr;
    m_stateFade = nullptr;
}

QWidget *InterviewScreen::buildRoom()
{
    // Made without a parent; whoever receives it from this method has to place it.
    m_live = new QWidget;
    m_live->setObjectName(QStringLiteral("interview-live"));
    const ScrollingColumn page = addScrollingColumn(m_live, 1000, 16);
    m_room = page.content;
    QVBoxLayout *column = page.column;

    QHBoxLayout *header = roomHeader(QStringLiteral("Interview chamber"), m_room);
    header->addWidget(
        pill(QStringLiteral("timer"), &m_clock, QStringLiteral("interview-clock"), m_room));
    header->addWidget(pill(QStringLiteral("question_answer"), &m_answers,
                           QStringLiteral("interview-answers"), m_room));
    column->addLayout(header);

    m_strip = new PanelStrip(QStringLiteral("interview"), m_room);
    column->addWidget(m_strip);

    m_waveArea = new QWidget(m_room);
    m_waveArea->setObjectName(QStringLiteral("interview-wave-area"));
    auto *waveColumn = new QVBoxLayout(m_waveArea);
    waveColumn->setContentsMargins(0, 0, 0, 0);
    waveColumn->setSpacing(8);
    waveColumn->addStretch(1);
    m_wave = makeWave(kCompactWave, m_waveArea);
    waveColumn->addWidget(m_wave);
    m_state = styledText(QString(), TextStyles::title().withSize(18).withWeight(QFont::DemiBold),
                         m_waveArea);
    m_state->setObjectName(QStringLiteral("interview-state"));
    m_state->setAlignment(Qt::AlignHCenter);
    m_stateFade = markFade(m_state);
    m_stateFade->setStartValue(0.0);
    m_stateFade->setEndValue(1.0);
    // The animation supplies only the opacity, from 0 to 1. The colour is read from m_stateColour
    // at each tick, so updateRoom() must set it before starting the fade. With the label as the
    // connection's context, the ticks stop reaching the lambda once the label is gone.
    connect(m_stateFade, &QVariantAnimation::valueChanged, m_state,
            [this, label = m_state](const QVariant &value) {
                label->setColor(withAlpha(m_stateColour, value.toDouble()));
            });
    waveColumn->addWidget(m_state);
    waveColumn->addStretch(1);
    column->addWidget(m_waveArea, 1);

    auto *captions = new QHBoxLayout;
    captions->setSpacing(12);
    captions->addWidget(captionBox(QStringLiteral("Panel"), Palette::blue, &m_panelCaption,
                                   QStringLiteral("caption-panel"), m_room),
                        1);
    captions->addWidget(captionBox(QStringLiteral("You"), Palette::green, &m_youCaption,
                                   QStringLiteral("caption-you"), m_room),
                        1);
    column->addLayout(captions);

    m_noticeText = styledText(QString(), TextStyles::body());
    m_noticeText->setObjectName(QStringLiteral("interview-notice-text"));
    m_noticeText->setWordWrap(true);
    m_notice = new NoticeBanner(QStringLiteral("info_outline"), Palette::amber, m_noticeText,
                                std::nullopt, m_room);
    m_notice->setObjectName(QStringLiteral("interview-notice"));
    m_notice->setMaximumWidth(720);
    column->addWidget(m_notice, 0, Qt::AlignHCenter);

    auto *end = new AppButton(QStringLiteral("End interview"), m_room);
    end->setObjectName(QStringLiteral("interview-end"));
    end->setVariant(AppButtonVariant::outline);
    end->setDanger(true);
    end->setIconName(QStringLiteral("call_end"));
    // The button keeps this handler, so it reaches the screen through a QPointer and a press does
    // nothing once the screen is gone.
    const QPointer<InterviewScreen> self(this);
    end->setOnPressed([self] {
        if (self)
            self->askToLeave();
    });
    column->addWidget(end, 0, Qt::AlignHCenter);
    // Takes the room's free height only while compact; see layoutLive().
    column->addStretch(0);

    // Both heights go into waveHeightFor(): the page's decides between compact and filling, the
    // area's sets the size. The filters come after all widgets exist, because layoutLive() uses
    // the wave and the column's last stretch.
    m_live->installEventFilter(this);
    m_waveArea->installEventFilter(this);
    // As built: the fill layout; the first layoutLive() turns it compact where needed.
    m_compact = false;
    m_strip->setPanel(m_controller->panel());
    layoutLive();
    return m_live;
}

QWidget *InterviewScreen::buildSummary()
{
    const QPointer<InterviewScreen> self(this);
    // Without an end event an empty SessionEnded is used, and the view then takes its branch for
    // an interview without scores.
    auto *view = new InterviewSummaryView(m_controller->ended().value_or(SessionEnded{}),
                                          m_controller->answers());
    // Replaces the view's own way of closing, so that leaving goes through this screen.
    view->setOnDone([self] {
        if (self)
            self->leave();
    });
    // The summary's checks are for the active post, not this interview's.
    view->setOnRunChecks([self] {
        if (self)
            self->runChecks(std::nullopt);
    });
    return view;
}

void InterviewScreen::updateRoom()
{
    if (!m_live)
        return;
    const InterviewController &c = *m_controller;
    // The division drops the remainder, so 61999 still shows as 61 seconds.
    m_clock->setText(clockText(qint64(c.elapsed().count() / 1000), c.targetMinutes()));
    m_answers->setText(answerText(c.answers(), c.maxTurns(), c.targetMinutes()));

    m_strip->setPanel(c.panel());
    m_strip->highlight(c.persona() ? std::optional<QString>(c.persona()->key) : std::nullopt);

    const bool listening = c.roomState() == QLatin1String("listening");
    const QString state = stateText(c.roomState(), c.persona());
    // Compared with the label's own text, so that only a real change starts the fade; starting it
    // on every update would keep the text half transparent. The listening text belongs to that
    // state alone, so the colour cannot change without the text.
    if (state != m_state->text()) {
        // The new text fades in over 150 ms, in green on the candidate's turn.
        m_stateColour = listening ? Palette::green : Palette::bright;
        m_state->setText(state);
        // Fully transparent before the first tick, or the new text would flash at full strength.
        applyTextStyle(*m_state, TextStyles::title()
                                     .withSize(18)
                                     .withWeight(QFont::DemiBold)
                                     .withColour(withAlpha(m_stateColour, 0.0)));
        // start() does nothing on a running animation, so a change during a fade needs the stop to
        // begin again from 0.
        m_stateFade->stop();
        m_stateFade->start();
    }

    m_panelCaption->setText(captionText(c.panelText()));
    applyTextStyle(*m_panelCaption, TextStyles::body());
    // Words still being recognised come first; when there are none, the last finished line stays
    // instead of an empty box.
    const QString &you = c.partial().isEmpty() ? c.yourLastLine() : c.partial();
    m_youCaption->setText(captionText(you));
    applyTextStyle(*m_youCaption, TextStyles::body());

    m_notice->setVisible(c.notice().has_value());
    m_noticeText->setText(c.notice().value_or(QString()));
    m_wave->setMode(c.waveMode());
}

void InterviewScreen::layoutLive()
{
    if (!m_live || !m_waveArea)
        return;
    // The cast relies on m_room having the vertical layout that buildRoom() filled.
    auto *column = static_cast<QVBoxLayout *>(m_room->layout());
    const bool compact = m_live->height() < kFillFrom;
    if (compact != m_compact) {
        m_compact = compact;
        const int area = column->indexOf(m_waveArea);
        column->setStretch(area, compact ? 0 : 1);
        // The last item is the stretch added at the end of buildRoom(). A widget appended after it
        // would get the free height in its place.
        column->setStretch(column->count() - 1, compact ? 1 : 0);
    }
    const int height = waveHeightFor(m_live->height(), m_waveArea->height());
    // A new height can resize the area and bring the event filter back here; leaving an equal
    // height alone lets that settle.
    if (m_wave->height() != height)
        m_wave->setFixedHeight(height);
}

bool InterviewScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The widget already has its new geometry when Resize arrives, so layoutLive() reads the new
    // heights. The event is not swallowed but goes on to the base class.
    if (event->type() == QEvent::Resize && (watched == m_live || watched == m_waveArea))
        layoutLive();
    return Page::eventFilter(watched, event);
}

} // namespace zp
