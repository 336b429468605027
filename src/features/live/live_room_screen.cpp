/*
 * Runs the page of a live session as a view of its controller's phase, and holds the drawing
 * helpers and the panel strip that its rooms use. open() builds the first view and starts the
 * session; from then on each changed() signal either replaces the view, when the phase moved, or
 * updates the live room in place. Leaving is refused while live or ending, and a refusal while
 * live asks a question whose yes ends the session. The views read the controller through a plain
 * pointer, so closeViews() must run before the controller is destroyed.
 */
#include "features/live/live_room_screen.h"

#include "core/async.h"
#include "features/live/soundwave.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/question_dialog.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace zp {

QColor mixColour(const QColor &from, const QColor &to, double t)
{
    // Each channel is interpolated and rounded to the nearest integer: from 100 to 200 at t = 0.25
    // gives 125. Nothing clamps t, so callers keep it within 0..1. Alpha is not carried over, and
    // the result is opaque.
    const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

QUrl liveRoomAddress(const AppConfig &config, LobbyRoom room, InterviewLanguage language,
                     std::optional<qint64> postId)
{
    const QString code = interview_language::code(language);
    // Every room other than the interview gets the discussion's address, so a further LobbyRoom
    // value would need its own case here.
    return room == LobbyRoom::interview ? config.interviewUriFor(code, postId)
                                        : config.discussionUriFor(code, postId);
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QString captionText(const QString &text)
{
    // Five lines of the widest caption hold well under this, even in the narrowest glyphs.
    constexpr qsizetype kCaptionChars = 2000;
    // The cut counts UTF-16 units, not lines: a text of 2001 units loses its last one, and one of
    // exactly 2000 stays whole.
    return orDash(text.size() > kCaptionChars ? text.left(kCaptionChars) : text);
}

QHBoxLayout *roomHeader(const QString &title, QWidget *parent)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        styledText(title, TextStyles::title().withSize(18).withWeight(QFont::DemiBold), parent));
    header->addStretch(1);
    return header;
}

QVariantAnimation *markFade(QObject *owner)
{
    auto *fade = new QVariantAnimation(owner);
    fade->setDuration(theme::kStateAnimationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    return fade;
}

// The new run starts at the value the last one reached. A fade turned off at 0.6 goes from 0.6 to
// 0 without a jump, and takes the full duration to do so. A fade that has never run has no current
// value, so it starts from the opposite end.
void fadeMark(QVariantAnimation *fade, bool on)
{
    fade->stop();
    fade->setStartValue(fade->currentValue().isValid() ? fade->currentValue().toDouble()
                                                       : (on ? 0.0 : 1.0));
    fade->setEndValue(on ? 1.0 : 0.0);
    fade->start();
}

namespace {

constexpr qreal kChipRadius = 22;

// A chip `on` of the way (0..1) to its highlight: a blue outline and a blue avatar.
void paintChip(MarkFrame *frame, MarkAvatar *avatar, double on)
{
    frame->setLook(mixColour(Palette::border, Palette::blue, on), 1);
    avatar->setColours(mixColour(Palette::raised, Palette::blue, on),
                       mixColour(Palette::muted, Palette::white, on));
}

} // namespace

PanelStrip::PanelStrip(const QString &prefix, QWidget *parent) : QWidget(parent), m_prefix(prefix)
{
    setObjectName(prefix + QStringLiteral("-panel"));
    auto *flow = new FlowLayout(this, 8, 8);
    flow->setAlignment(Qt::AlignHCenter);
    flow->setContentsMargins(0, 0, 0, 0);
}

// The keys are compared in order, so a mere reordering rebuilds the chips too, while a new name or
// title under an unchanged key does not.
void PanelStrip::setPanel(const QList<Persona> &panel)
{
    QStringList keys;
    for (const Persona &p : panel)
        keys << p.key;
    QStringList shown;
    for (const FadingMark &c : m_chips)
        shown << c.key;
    if (keys == shown)
        return;
    // The frame owns the chip's avatar, labels and fade, so deleting it frees them all. The
    // entries then hold dangling pointers until m_chips is cleared.
    for (const FadingMark &c : m_chips)
        delete c.frame;
    m_chips.clear();
    for (const Persona &p : panel) {
        FadingMark chip;
        chip.key = p.key;
        chip.frame = new MarkFrame(kChipRadius, this);
        chip.frame->setObjectName(m_prefix + QStringLiteral("-chip-") + p.key);
        auto *row = new QHBoxLayout(chip.frame);
        row->setContentsMargins(8, 6, 12, 6);
        row->setSpacing(8);
        chip.avatar = new MarkAvatar(p.initials(), chip.frame);
        chip.avatar->setFixedSize(28, 28);
        chip.avatar->setFont(TextStyles::smallText().withSize(12).withWeight(QFont::Medium).font());
        row->addWidget(chip.avatar);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(
            styledText(p.name, TextStyles::body().withWeight(QFont::Medium), chip.frame));
        if (!p.title.isEmpty())
            names->addWidget(
                styledText(p.title, TextStyles::smallText().withColour(Palette::muted).withSize(12),
                           chip.frame));
        row->addLayout(names);
        chip.fade = markFade(chip.frame);
        // The lambda copies the two pointers because `chip` is a local that is copied into m_chips
        // below. The frame is the connection's context and owns both the avatar and the fade, so
        // the lambda can't outlive what it paints.
        QObject::connect(chip.fade, &QVariantAnimation::valueChanged, chip.frame,
                         [frame = chip.frame, avatar = chip.avatar](const QVariant &value) {
                             paintChip(frame, avatar, value.toDouble());
                         });
        // A new fade has sent no value yet, so the resting look is painted by hand. Rebuilt chips
        // start unlit, whatever was highlighted before, until the next highlight().
        paintChip(chip.frame, chip.avatar, 0.0);
        layout()->addWidget(chip.frame);
        m_chips.push_back(chip);
    }
}

void PanelStrip::highlight(const std::optional<QString> &key)
{
    for (FadingMark &chip : m_chips) {
        // An empty `key` equals no chip's key, so passing none fades out the chip that was lit.
        const bool on = key == chip.key;
        // Without this check, repeated calls with the same key would restart the fade each time.
        if (on == chip.on)
            continue;
        chip.on = on;
        chip.frame->setProperty("highlighted", on);
        fadeMark(chip.fade, on);
    }
}

LiveRoomScreen::LiveRoomScreen(LiveRoomTexts texts, LogCategory log, std::optional<qint64> postId,
                               QWidget *parent)
    : Page(parent), m_texts(std::move(texts)), m_log(log), m_postId(postId)
{}

// The order matters: the stack and the first view exist before start() can bring events, and the
// signal is connected by then, so no phase change is missed. Until this call m_controller is null,
// and canPop() and the other methods that read it must not be used.
void LiveRoomScreen::open(LiveController *controller, const char *startingWhat)
{
    m_controller = controller;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    connect(m_controller, &LiveController::changed, this, [this] { onChanged(); });
    showPhase();
    startDetached(m_controller->start(), m_log(), startingWhat);
}

SoundwaveVisualizer *LiveRoomScreen::makeWave(int height, QWidget *parent)
{
    const LiveController *controller = m_controller;
    // The wave asks the controller for its level through a captured pointer for as long as it
    // lives. This is why closeViews() deletes the views early.
    auto *wave = new SoundwaveVisualizer([controller] { return controller->visualLevel(); },
                                         controller->waveMode(), height,
                                         *zp::Container::of(this).read(clockProvider), parent);
    wave->setObjectName(m_texts.prefix + QStringLiteral("-wave"));
    return wave;
}

// Must be called while the controller still exists. Left to the QWidget destructor, the views
// would go only after the subclass's members, the controller among them, were destroyed.
void LiveRoomScreen::closeViews()
{
    disconnect(m_controller, nullptr, this, nullptr);
    delete m_stack;
    // The null stack also makes onChanged() return early.
    m_stack = nullptr;
}

bool LiveRoomScreen::canPop() const
{
    const InterviewPhase phase = m_controller->phase();
    return phase != InterviewPhase::live && phase != InterviewPhase::ending;
}

void LiveRoomScreen::popRefused()
{
    // While marking there is nothing to ask: the marks are on their way.
    if (m_controller->phase() == InterviewPhase::live)
        askToLeave();
}

void LiveRoomScreen::onChanged()
{
    // Without a stack there is nowhere to put a view, as after closeViews().
    if (!m_stack)
        return;
    // Outside the live phase a change that keeps the phase redraws nothing, so the texts of the
    // other views are read once, when they are built.
    if (m_shownPhase != m_controller->phase())
        showPhase();
    else if (m_controller->phase() == InterviewPhase::live)
        updateRoom();
}

void LiveRoomScreen::showPhase()
{
    const InterviewPhase phase = m_controller->phase();
    // The subclass drops its widget pointers before the view they belong to is replaced. This runs
    // for every view, the first one too, so forgetRoom() must cope with having no room.
    forgetRoom();
    const QString &prefix = m_texts.prefix;
    QWidget *next = nullptr;
    switch (phase) {
    case InterviewPhase::connecting:
        next = buildCentred(prefix + QStringLiteral("-connecting"), m_texts.connectingTitle,
                            m_texts.connectingMessage, CentredMark::waiting);
        break;
    case InterviewPhase::live:
        next = buildRoom();
        break;
    case InterviewPhase::ending:
        next = buildCentred(prefix + QStringLiteral("-ending"), m_texts.endingTitle,
                            m_texts.endingMessage, CentredMark::spinner);
        break;
    case InterviewPhase::ended:
        next = buildSummary();
        break;
    case InterviewPhase::failed:
        // An absent failure text becomes an empty one, for which buildCentred() leaves out the
        // message label.
        next = buildCentred(prefix + QStringLiteral("-failed"), m_texts.failedTitle,
                            m_controller->failure().value_or(QString()), CentredMark::error);
        break;
    }
    replaceInStack(m_stack, m_view, next);
    // Recorded so that the next changed() in this phase goes to updateRoom() instead of building
    // the view again.
    m_shownPhase = phase;
    // A new room gets its first contents through the same call as its later updates.
    if (phase == InterviewPhase::live)
        updateRoom();
}

QWidget *LiveRoomScreen::buildCentred(const QString &key, const QString &title,
                                      const QString &message, CentredMark mark)
{
    const bool failed = mark == CentredMark::error;
    const QString &prefix = m_texts.prefix;
    auto *page = new QWidget;
    page->setObjectName(key);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(20, 20, 20, 20);
    auto *content = new QWidget(page);
    content->setMaximumWidth(520);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    row->addStretch(1);
    // The large stretch gives the content nearly all the width until it reaches its maximum; the
    // rest is split between the sides. A page 1000 px wide has 960 inside its margins, so the
    // content takes 520 and each side 220.
    row->addWidget(content, 100, Qt::AlignVCenter);
    row->addStretch(1);

    if (failed)
        column->addWidget(new IconGlyph(QStringLiteral("error_outline"), Palette::red, 32, content),
                          0, Qt::AlignHCenter);
    else
        column->addWidget(new BusySpinner(40, content), 0, Qt::AlignHCenter);
    auto *heading = new PlainLabel(title, content);
    heading->setTextStyle(TextStyles::title().withSize(18).withWeight(QFont::DemiBold));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setObjectName(prefix + QStringLiteral("-title"));
    column->addWidget(heading);
    if (!message.isEmpty()) {
        QLabel *text = selectableText(message, TextStyles::mutedBody(), content);
        text->setObjectName(prefix + QStringLiteral("-message"));
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // The spinner view belongs to the ending phase, which canPop() refuses to leave, so it gets no
    // buttons. The connecting view gets Back, and the failed view gets both.
    if (mark != CentredMark::spinner) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch();
        // The handlers hold a weak pointer, so a press that arrives once the page is gone does
        // nothing.
        const QPointer<LiveRoomScreen> self(this);
        auto *back = new AppButton(QStringLiteral("Back"), content);
        back->setObjectName(prefix + QStringLiteral("-back"));
        back->setVariant(AppButtonVariant::outline);
        back->setOnPressed([self] {
            if (self)
                self->leave();
        });
        buttons->addWidget(back);
        if (failed) {
            auto *checks = new AppButton(QStringLiteral("Run checks"), content);
            checks->setObjectName(prefix + QStringLiteral("-run-checks"));
            checks->setIconName(QStringLiteral("fact_check"));
            checks->setOnPressed([self] {
                if (self)
                    self->runChecks(self->m_postId);
            });
            buttons->addWidget(checks);
        }
        buttons->addStretch();
        column->addLayout(buttons);
    }
    return page;
}

void LiveRoomScreen::askToLeave()
{
    startDetached(confirmLeave(), m_log(), m_texts.askingWhat);
}

void LiveRoomScreen::leave()
{
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void LiveRoomScreen::runChecks(std::optional<qint64> postId)
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    const LobbyScreenFactory lobby = zp::Container::of(this).read(lobbyScreenProvider);
    // A missing factory and a factory that returns null are treated alike: the reason is logged
    // and the page closes.
    QWidget *next = lobby ? lobby(this, m_texts.lobby, postId) : nullptr;
    if (!next) {
        qCInfo(m_log) << "no lobby to run the checks in;" << m_texts.closingWhat;
        nav->pop();
        return;
    }
    // This page by identity, so the lobby takes its place and not the page below's.
    startDetached(nav->replace(this, next), m_log(), "opening the lobby again");
}

QCoro::Task<void> LiveRoomScreen::confirmLeave()
{
    // Only one question is open at a time; further refused pops while it waits for an answer are
    // dropped.
    if (m_asking)
        co_return;
    const QPointer<LiveRoomScreen> self(this);
    m_asking = true;
    const bool leave = co_await askQuestion(DialogHost::of(this), m_texts.leaveKey,
                                            m_texts.leaveTitle, m_texts.leaveText,
                                            QStringLiteral("Keep going"), m_texts.leaveYes, false);
    // The page may be destroyed while the question is open, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    // Cleared for either answer, so that someone who chose to keep going can be asked again later.
    m_asking = false;
    // The session went on meanwhile; end() does nothing unless it is still live.
    if (leave)
        m_controller->end();
}

} // namespace zp
