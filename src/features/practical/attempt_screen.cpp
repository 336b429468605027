/*
 * Shows one attempt through its stages: a loading spinner or load error, live grading progress, a
 * failure card, or the result. rebuild reads the tracker's entry, picks a Kind and swaps the body,
 * or during grading just updates the one in place. The first show event starts the load; its
 * success arrives through the tracker's entry, and its failure is kept here. A one-second timer
 * keeps the progress moving between new entries. Retrying the grading hands the server's answer to
 * the tracker, whose changed entry leads back to rebuild.
 */
#include "features/practical/attempt_screen.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/text_bounds.h"
#include "data/api_client.h"
#include "data/api_failure.h"
#include "data/attempt_tracker.h"
#include "data/providers.h"
#include "data/viewed_attempt.h"
#include "features/practical/grading_steps_view.h"
#include "features/practical/result_view.h"
#include "features/practical/score_ring.h"
#include "features/practical/screen_frame.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "state/container.h"
#include "ui/grading_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace zp {

using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(lcAttemptScreen, "zp.practical.attempt")

namespace {

// A null entry, like a status not listed here, falls through to the muted Loading pill, so rebuild
// can pass the entry on unchecked.
std::pair<QString, QColor> pillFor(const TrackedAttempt *entry)
{
    if (entry) {
        const QString &status = entry->attempt.status;
        if (status == QLatin1String("processing"))
            return {QStringLiteral("Grading"), Palette::blue};
        if (status == QLatin1String("completed"))
            return {QStringLiteral("Graded"), Palette::green};
        if (status == QLatin1String("failed"))
            return {QStringLiteral("Grading failed"), Palette::red};
    }
    return {QStringLiteral("Loading"), Palette::muted};
}

// A signature of the steps: the card is rebuilt only when it changes, so the spinners keep on.
QString stepsSignature(const GradingView &view)
{
    QString out;
    for (const GradingStep &step : view.steps) {
        // A step with status 1 and detail "ab" adds "1ab|", and a check of task "t3" with status 2
        // adds "t32,". The percentage and the running time are left out, so a tick that changes
        // just those leaves the tiles alone.
        out += QString::number(int(step.status)) + step.detail.value_or(QString()) + u'|';
        for (const TaskCheck &check : step.checks)
            out += check.task.id + QString::number(int(check.status)) + u',';
    }
    return out;
}

} // namespace

// The percentage ring with the headline and the running time; the ring eases to new values.
class ProgressHero final : public AppCard {
public:
    explicit ProgressHero(QWidget *parent) : AppCard(parent)
    {
        auto *body = new QWidget(this);
        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        m_ring = new ScoreRing(96, body);
        m_ring->setObjectName(QStringLiteral("grading-ring"));
        row->addWidget(m_ring);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(styledText(QStringLiteral("Grading your recording"),
                                    TextStyles::body().withColour(Palette::muted), body));
        m_headline = styledText(QString(), TextStyles::title(), body);
        m_headline->setObjectName(QStringLiteral("grading-headline"));
        texts->addWidget(m_headline);
        m_running = styledText(QString(), TextStyles::smallText().withColour(Palette::muted), body);
        m_running->setObjectName(QStringLiteral("grading-running"));
        texts->addWidget(m_running);
        row->addLayout(texts, 1);
        setChild(body);
        // Both the animation and the first call of set() draw through showPercent, which keeps
        // m_shown in step with the ring.
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(theme::kStateAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { showPercent(value.toDouble()); });
    }

    // The texts change at once and the ring alone is eased. m_target is the percentage last asked
    // for and m_shown the one last drawn; they differ while the animation runs.
    void set(const GradingView &view, qint64 elapsed)
    {
        m_headline->setText(view.headline);
        m_running->setText(QStringLiteral("Running for ") + formatMmSs(elapsed) +
                           QStringLiteral(" · usually a few minutes"));
        // An unchanged target matches neither branch, so the call made every second does not
        // restart a running animation.
        if (!m_target) {
            showPercent(view.percent); // the first value shows at once
        } else if (*m_target != view.percent) {
            // A new target in mid-flight starts from what is drawn: with m_shown at 37 on the way
            // to 40, a target of 45 runs from 37 to 45 without a jump.
            m_animation->stop();
            m_animation->setStartValue(m_shown);
            m_animation->setEndValue(view.percent);
            m_animation->start();
        }
        m_target = view.percent;
    }

private:
    void showPercent(double percent)
    {
        m_shown = percent;
        // The ring takes a share and the text a whole number: 42.0 becomes 0.42 and "42%".
        m_ring->setValue(percent / 100.0);
        m_ring->setTexts(QString::number(roundWhole(percent)) + u'%');
    }

    ScoreRing *m_ring;
    PlainLabel *m_headline;
    PlainLabel *m_running;
    QVariantAnimation *m_animation;
    // Empty until the first set(), which is how that call knows to skip the animation.
    std::optional<double> m_target;
    // The percentage drawn last, and the starting point of the next animation.
    double m_shown = 0.0;
};

AttemptScreen::AttemptScreen(const QWidget *context, qint64 attemptId, QString title,
                             std::optional<qint64> timeLimitSeconds, QWidget *parent)
    : Page(parent), m_attemptId(attemptId), m_title(std::move(title)),
      m_timeLimitSeconds(timeLimitSeconds), m_container(Container::of(context))
{
    setObjectName(QStringLiteral("attempt-screen"));
    // Set before the first frame, so the grading snack skips this attempt.
    currentlyViewedAttempt().set(attemptId);

    const ScreenFrame frame = makeScreenFrame(this);
    m_column = frame.column;
    auto *header = new QWidget(frame.content);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *back = new IconButton(QStringLiteral("arrow_back"), header);
    back->setObjectName(QStringLiteral("attempt-back"));
    back->setToolTip(QStringLiteral("Back to dashboard"));
    connect(back, &QAbstractButton::clicked, this, [this] { goBack(); });
    headerLayout->addWidget(back);
    m_headerTitle = styledText(m_title, TextStyles::pageTitle(), header);
    m_headerTitle->setObjectName(QStringLiteral("attempt-title"));
    headerLayout->addWidget(m_headerTitle, 1);
    m_pill = new TagBadge(QStringLiteral("Loading"), Palette::muted, {}, false, header);
    m_pill->setObjectName(QStringLiteral("status-pill"));
    headerLayout->addWidget(m_pill);
    m_column->addWidget(header);
    // The stretch keeps the body at the top; setBody inserts at index 1, between the header and
    // this stretch.
    m_column->addStretch(1);

    // Only this attempt's entry: polls of other attempts leave the screen alone.
    m_container.listen(trackedAttempt(m_attemptId), this,
                       [this](const auto &, const auto &) { rebuild(); });
    // The timer comes from the clock in the container and not from a plain QTimer, so it follows
    // whichever clock is provided there.
    m_repaintTimer = m_container.read(clockProvider)->createTimer();
    connect(m_repaintTimer.get(), &Timer::timeout, this, [this] { repaint(); });
    m_repaintTimer->start(1s);
    // Must come after the header, the pill and the column exist, since it writes to all three. An
    // entry the tracker already holds is shown right away, with no loading body before it.
    rebuild(true);
}

// Defined in this file, where Timer is a complete type, as destroying the unique_ptr member
// requires.
AttemptScreen::~AttemptScreen()
{
    m_repaintTimer.reset();
    // Only our own id is cleared; an earlier screen's id is never brought back.
    currentlyViewedAttempt().clearIf(m_attemptId);
}

void AttemptScreen::showEvent(QShowEvent *event)
{
    Page::showEvent(event);
    // A widget can be shown more than once; without this flag each show would add another watch on
    // the load.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // Put off to the next turn of the event loop, so the show event is over before a load can
    // change the body. If the screen is destroyed first, the call is dropped.
    QTimer::singleShot(0, this, [this] { watchLoad(); });
}

// Shared by the header's arrow, the Dashboard button and the failure card's Back button. Outside a
// navigator it does nothing.
void AttemptScreen::goBack()
{
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

// This is the key of the load provider. watchLoad and retryLoad must use the same one, or a retry
// would invalidate a load that this screen does not watch; both fields are set in the constructor
// and then left alone.
AttemptToTrack AttemptScreen::loadRequest() const
{
    return {m_attemptId, m_title};
}

void AttemptScreen::watchLoad()
{
    m_container.watch(trackedAttemptLoadProvider(loadRequest()), this,
                      [this](const AsyncValue<PracticalAttempt> &load) { showLoad(load); });
}

void AttemptScreen::showLoad(const AsyncValue<PracticalAttempt> &load)
{
    if (load.isLoading())
        return; // a retry keeps the last error on screen until its answer
    // A loaded attempt is shown through the tracker's entry; only a failure is ours to show.
    m_loadError =
        load.hasError() ? std::optional<QString>(failureMessage(load.error())) : std::nullopt;
    // The loading body is the one that shows this error. With another body on screen, a failed
    // load is remembered but nothing is redrawn.
    if (m_kind == Kind::loading)
        rebuild(true);
}

// Needs no new watch: the one from watchLoad stays in place and receives the answer of the
// repeated load.
void AttemptScreen::retryLoad()
{
    m_container.invalidate(trackedAttemptLoadProvider(loadRequest()));
}

// Asks the server to grade the attempt again. On success nothing is drawn here, as the tracker's
// entry moves the screen on through the listener. On failure the card stays, its button is freed
// and a snack gives the reason.
QCoro::Task<void> AttemptScreen::retryGrading()
{
    // The flag belongs to the screen and not to the button, so it still blocks a second request
    // after the card has been rebuilt.
    if (m_retrying)
        co_return;
    // The screen can be closed during the wait, so no member may be touched after it until self
    // has been checked.
    QPointer<AttemptScreen> self(this);
    m_retrying = true;
    if (m_retryButton)
        m_retryButton->setBusy(true);
    // This copy of the shared pointer keeps the client alive until the answer, even if the
    // container lets go of it.
    const std::shared_ptr<ApiClient> api = m_container.read(apiClientProvider);
    std::optional<PracticalAttempt> regraded;
    std::optional<QString> snack;
    try {
        regraded = co_await api->reEvaluate(m_attemptId);
    } catch (...) {
        // The text is just kept for now: the screen may be gone, and the button has to be freed
        // first in either case.
        snack = failureMessage(std::current_exception());
    }
    if (!self)
        co_return; // the answer of a closed screen is not tracked
    if (regraded)
        m_container.read(attemptTrackerProvider.notifier()).track(*regraded, m_title);
    m_retrying = false;
    // Tested again because a rebuild during the wait, or one set off by track(), may have removed
    // the button. If the failure card was rebuilt instead, this is the new button, which
    // buildFailed made busy.
    if (m_retryButton)
        m_retryButton->setBusy(false);
    if (snack) {
        if (SnackHost *host = SnackHost::of(this))
            host->show(*snack);
    }
}

// Between polls the entry stays the same, but the percentage and running time also depend on the
// time passed since it was seen, so the same entry is drawn again.
void AttemptScreen::repaint()
{
    if (m_kind == Kind::processing && m_shown)
        updateProcessing(*m_shown);
}

// Maps the tracker's entry to a body. Other kinds are built anew on each call, while a processing
// body is updated in place unless force is set.
void AttemptScreen::rebuild(bool force)
{
    const std::shared_ptr<const TrackedAttempt> entry =
        m_container.read(trackedAttempt(m_attemptId));
    const auto [pill, colour] = pillFor(entry.get());
    m_pill->setLabel(pill);
    m_pill->setColour(colour);
    // A load that failed is loading no more: the error below says what happened.
    m_pill->setVisible(entry || !m_loadError);
    m_headerTitle->setText(
        entry && entry->attempt.isCompleted() ? m_title + QStringLiteral(" · Result") : m_title);

    Kind kind = Kind::loading;
    if (entry) {
        // The order matters: an entry that is neither processing nor failed is taken for a result.
        if (isProcessing(entry->attempt))
            kind = Kind::processing;
        else if (entry->attempt.isFailed())
            kind = Kind::failed;
        else
            kind = Kind::result;
    }
    // Stored before the body is built, because setBody reads m_shown to fill a processing body.
    m_shown = entry;
    // Updating in place lets the ring's animation and the step spinners run on across polls.
    if (kind == Kind::processing && m_kind == Kind::processing && !force) {
        updateProcessing(*entry);
        return;
    }
    // Must come before the build calls below. They set m_hero, m_steps and m_retryButton, and
    // clearing afterwards would wipe the new pointers.
    clearBody();
    switch (kind) {
    case Kind::loading:
        setBody(buildLoading(), kind);
        break;
    case Kind::processing:
        setBody(buildProcessing(), kind);
        break;
    case Kind::failed:
        setBody(buildFailed(entry->attempt), kind);
        break;
    case Kind::result:
        setBody(new PracticalResultView(entry->attempt, m_title, m_timeLimitSeconds,
                                        m_column->parentWidget()),
                kind);
        break;
    // No branch above picks this kind; it stands for the moment between clearBody and setBody.
    case Kind::none:
        break;
    }
}

void AttemptScreen::clearBody()
{
    // Deleted later: the body may hold the button whose press led here.
    removeFromLayout(m_column, m_body);
    // These point into the body just removed. updateProcessing and retryGrading test for null
    // before using them, so they must not outlast that body.
    m_retryButton = nullptr;
    m_hero = nullptr;
    m_steps = nullptr;
    m_kind = Kind::none;
}

void AttemptScreen::setBody(QWidget *body, Kind kind)
{
    m_body = body;
    m_kind = kind;
    m_column->insertWidget(1, body);
    // A processing body is built with an empty hero and no steps. Filling it here spares the
    // candidate a blank card until the next tick.
    if (kind == Kind::processing && m_shown)
        updateProcessing(*m_shown);
}

QWidget *AttemptScreen::buildLoading()
{
    auto *box = new QWidget(m_column->parentWidget());
    box->setObjectName(QStringLiteral("attempt-loading"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 48, 0, 48);
    layout->setSpacing(12);
    // Spinner and error share the kind loading, which is why showLoad rebuilds although the kind
    // stays the same.
    if (!m_loadError) {
        layout->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
        return box;
    }
    layout->addWidget(new IconGlyph(QStringLiteral("cloud_off"), Palette::amber, 40, box), 0,
                      Qt::AlignHCenter);
    QLabel *error = selectableText(*m_loadError, TextStyles::body(), box);
    error->setObjectName(QStringLiteral("attempt-load-error"));
    error->setAlignment(Qt::AlignHCenter);
    // The column's whole width, its height following the wrapped lines: an aligned label would
    // keep its narrow size hint and clip the text.
    layout->addWidget(error);
    auto *retry = new AppButton(QStringLiteral("Retry"), box);
    retry->setObjectName(QStringLiteral("attempt-load-retry"));
    retry->setIconName(QStringLiteral("refresh"));
    retry->setOnPressed([this] { retryLoad(); });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    return box;
}

// Lays out the frame and leaves m_hero and m_steps without content; setBody has updateProcessing
// fill them once the body is in the column.
QWidget *AttemptScreen::buildProcessing()
{
    auto *box = new QWidget(m_column->parentWidget());
    box->setObjectName(QStringLiteral("attempt-processing"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_hero = new ProgressHero(box);
    layout->addWidget(m_hero);

    auto *note = new AppCard(box);
    auto *noteBody = new QWidget(note);
    auto *noteRow = new QHBoxLayout(noteBody);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(12);
    noteRow->addWidget(new IconGlyph(QStringLiteral("notifications"), Palette::blue, 22, noteBody));
    auto *noteText =
        styledText(QStringLiteral("No need to wait: we will notify you when your result is ready."),
                   TextStyles::body(), noteBody);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    auto *dashboard = new AppButton(QStringLiteral("Dashboard"), noteBody);
    dashboard->setObjectName(QStringLiteral("attempt-dashboard"));
    dashboard->setVariant(AppButtonVariant::outline);
    dashboard->setOnPressed([this] { goBack(); });
    noteRow->addWidget(dashboard);
    note->setChild(noteBody);
    layout->addWidget(note);

    auto *stepsCard = new AppCard(box);
    // Starts with an empty layout, which updateProcessing clears and refills whenever the steps
    // change.
    m_steps = new QWidget(stepsCard);
    auto *stepsLayout = new QVBoxLayout(m_steps);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    stepsLayout->setSpacing(12);
    stepsCard->setChild(m_steps);
    layout->addWidget(stepsCard);
    return box;
}

// Runs on a new entry, on a fresh body and on each tick of the timer, so it has to be cheap when
// little has changed: the hero is set each time, the steps just when their signature differs.
void AttemptScreen::updateProcessing(const TrackedAttempt &entry)
{
    if (!m_hero)
        return;
    const TrackerClock now = m_container.read(attemptTrackerClockProvider);
    // The milliseconds since the tracker saw this entry. The clock may have been set back, so d
    // can be negative; the grading view gets 0 in that case.
    const qint64 d = entry.seenAt.msecsTo(now());
    const GradingView view =
        buildGradingView(entry.attempt, std::chrono::milliseconds(std::max<qint64>(d, 0)));
    // The running time follows the clock even backwards; formatMmSs stops at 00:00.
    const qint64 elapsed =
        (entry.attempt.progress ? entry.attempt.progress->elapsedSeconds : 0) + d / 1000;
    // With 95 seconds reported in the progress and d at 2500 ms, elapsed is 95 + 2 = 97, shown as
    // 01:37. Without a progress record the count runs from the time the entry was seen.
    m_hero->set(view, elapsed);

    const QString signature = stepsSignature(view);
    // The signature is kept on m_steps itself, so it goes away with the body. A fresh body reads
    // as an empty string, which never equals the signature of one or more steps.
    if (m_steps->property("signature").toString() == signature)
        return;
    m_steps->setProperty("signature", signature);
    QLayout *layout = m_steps->layout();
    zp::clearLayout(layout);
    // The heading sits in the same layout as the tiles, so clearing removes it too and it has to
    // be added again.
    layout->addWidget(
        styledText(QStringLiteral("What is happening"), TextStyles::title(), m_steps));
    // The flag marks the last tile: of 4 steps, i = 3 gives 3 + 1 == 4.
    for (size_t i = 0; i < view.steps.size(); ++i)
        layout->addWidget(new StepTile(view.steps[i], i + 1 == view.steps.size(), m_steps));
}

QWidget *AttemptScreen::buildFailed(const PracticalAttempt &attempt)
{
    auto *card = new AppCard(m_column->parentWidget());
    card->setObjectName(QStringLiteral("attempt-failed"));
    auto *body = new QWidget(card);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(10);
    layout->addWidget(new IconGlyph(QStringLiteral("error_outline"), Palette::red, 40, body), 0,
                      Qt::AlignHCenter);
    auto *heading =
        styledText(QStringLiteral("Your recording is saved, but grading did not finish"),
                   TextStyles::title(), body);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto *line = styledText(QStringLiteral("Trying again does not use another practical test."),
                            TextStyles::mutedBody(), body);
    line->setAlignment(Qt::AlignHCenter);
    layout->addWidget(line);
    // The error message is optional; a missing or empty one adds no line, and the fixed texts
    // above stand alone.
    if (attempt.errorMessage && !attempt.errorMessage->isEmpty()) {
        QLabel *message = selectableText(*attempt.errorMessage,
                                         TextStyles::smallText().withColour(Palette::muted), body);
        message->setObjectName(QStringLiteral("attempt-error-message"));
        message->setAlignment(Qt::AlignHCenter);
        layout->addWidget(message);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // This stretch and the one after the buttons keep the pair centred.
    buttons->addStretch();
    auto *back = new AppButton(QStringLiteral("Back"), body);
    back->setObjectName(QStringLiteral("attempt-failed-back"));
    back->setVariant(AppButtonVariant::outline);
    back->setOnPressed([this] { goBack(); });
    buttons->addWidget(back);
    m_retryButton = new AppButton(QStringLiteral("Retry grading"), body);
    m_retryButton->setObjectName(QStringLiteral("attempt-retry-grading"));
    m_retryButton->setIconName(QStringLiteral("refresh"));
    // The card can be rebuilt while a retry is under way, and the new button must then start out
    // busy.
    m_retryButton->setBusy(m_retrying);
    m_retryButton->setOnPressed(
        [this] { zp::startDetached(retryGrading(), lcAttemptScreen(), "Retrying the grading"); });
    buttons->addWidget(m_retryButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    card->setChild(body);
    return card;
}

} // namespace zp
