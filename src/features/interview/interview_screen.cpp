#include "features/interview/interview_screen.h"

#include "core/async.h"
#include "core/format.h"
#include "core/navigation/dialog_host.h"
#include "core/navigation/navigator.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/notice_banner.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/question_dialog.h"
#include "core/widgets/scrolling_column.h"
#include "core/widgets/selectable_text.h"
#include "core/widgets/styled_text.h"
#include "data/providers.h"
#include "features/dashboard/dashboard_screens.h"
#include "features/interview/interview_summary_view.h"
#include "features/live/live_screen_providers.h"
#include "features/live/soundwave.h"
#include "features/practical/grading_steps_view.h"
#include "state/container.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcInterview, "zp.interview")

const QString kLeaveTitle = QStringLiteral("End the interview?");

PlainLabel *centredText(const QString &text, const TextStyle &style, QWidget *parent,
                        const QString &key)
{
    auto *label = styledText(text, style, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setObjectName(key);
    return label;
}

QWidget *pill(const QString &icon, PlainLabel **text, const QString &key, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(key + QStringLiteral("-pill"));
    frame->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 14px; }")
                             .arg(frame->objectName(), Palette::border.name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    row->addWidget(new IconGlyph(icon, Palette::muted, 16, frame));
    *text = styledText(QString(), TextStyles::label(), frame);
    (*text)->setObjectName(key);
    (*text)->setWordWrap(false);
    row->addWidget(*text);
    return frame;
}

QFrame *captionBox(const QString &caption, const QColor &colour, PlainLabel **text,
                   const QString &key, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(key + QStringLiteral("-box"));
    box->setMinimumHeight(80);
    box->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: %3px; }")
                           .arg(box->objectName(), Palette::border.name())
                           .arg(theme::kRadius));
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
    column->addStretch(1);
    return box;
}

QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// A chip `on` of the way (0..1) to its highlight: a blue outline and a blue avatar.
void paintChip(QFrame *frame, QLabel *avatar, double on)
{
    frame->setStyleSheet(
        QStringLiteral("#%1 { border: 1px solid %2; border-radius: 22px; }")
            .arg(frame->objectName(), mix(Palette::border, Palette::blue, on).name()));
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px;")
                              .arg(mix(Palette::raised, Palette::blue, on).name(),
                                   mix(Palette::muted, Palette::white, on).name()));
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

InterviewScreen::InterviewScreen(QWidget *context, std::optional<qint64> postId,
                                 InterviewLanguage language, QWidget *parent)
    : Page(parent), m_postId(postId)
{
    setObjectName(QStringLiteral("interview-screen"));
    zp::Container &container = zp::Container::of(context);
    const std::optional<QString> token = container.read(tokenProvider);
    const QUrl address = container.read(appConfigProvider)
                             .interviewUriFor(interview_language::code(language), postId);
    InterviewSource *client = container.read(interviewSourceProvider)(address, token);
    m_controller = std::make_unique<InterviewController>(client, *container.read(clockProvider));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    connect(m_controller.get(), &LiveController::changed, this, [this] { onChanged(); });
    showPhase();
    startDetached(m_controller->start(), lcInterview(), "starting the interview");
}

InterviewScreen::~InterviewScreen()
{
    disconnect(m_controller.get(), nullptr, this, nullptr);
    // The views read the controller: they go before it.
    delete m_stack;
    m_stack = nullptr;
    m_controller->dispose();
}

bool InterviewScreen::canPop() const
{
    const InterviewPhase phase = m_controller->phase();
    return phase != InterviewPhase::live && phase != InterviewPhase::ending;
}

void InterviewScreen::popRefused()
{
    // While marking there is nothing to ask: the marks are on their way.
    if (m_controller->phase() == InterviewPhase::live)
        startDetached(confirmLeave(), lcInterview(), "asking to end the interview");
}

int InterviewScreen::waveHeightFor(int availableHeight, int waveAreaHeight)
{
    if (availableHeight < kFillFrom)
        return kCompactWave;
    return std::clamp(waveAreaHeight - 44, 60, 300);
}

QString InterviewScreen::clockText(qint64 elapsedSeconds, double targetMinutes)
{
    const QString elapsed = formatMmSs(elapsedSeconds);
    if (targetMinutes <= 0)
        return elapsed;
    return QStringLiteral("%1 / ~%2 min").arg(elapsed).arg(std::lround(targetMinutes));
}

QString InterviewScreen::answerText(int answers, int maxTurns, double targetMinutes)
{
    if (targetMinutes > 0)
        return QStringLiteral("Answer %1").arg(answers);
    return QStringLiteral("Answer %1 / %2").arg(answers).arg(maxTurns);
}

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

void InterviewScreen::onChanged()
{
    if (!m_stack)
        return;
    if (m_shownPhase != m_controller->phase())
        showPhase();
    else if (m_controller->phase() == InterviewPhase::live)
        updateLive();
}

void InterviewScreen::showPhase()
{
    const InterviewPhase phase = m_controller->phase();
    m_live = m_room = m_waveArea = m_strip = nullptr;
    m_wave = nullptr;
    m_clock = m_answers = m_state = m_panelCaption = m_youCaption = m_noticeText = nullptr;
    m_notice = nullptr;
    m_stateFade = nullptr;
    m_chips.clear();
    QWidget *next = nullptr;
    switch (phase) {
    case InterviewPhase::connecting:
        next = buildCentred(
            QStringLiteral("interview-connecting"), QStringLiteral("Connecting to the panel…"),
            QStringLiteral("Opening microphone and speakers"), CentredMark::spinner);
        break;
    case InterviewPhase::live:
        next = buildLive();
        break;
    case InterviewPhase::ending:
        next = buildCentred(QStringLiteral("interview-ending"),
                            QStringLiteral("Scoring your interview…"),
                            QStringLiteral("The panel is marking every answer. After a long "
                                           "interview this can take a minute or two."),
                            CentredMark::spinner);
        break;
    case InterviewPhase::ended:
        next = buildEnded();
        break;
    case InterviewPhase::failed:
        next = buildCentred(QStringLiteral("interview-failed"),
                            QStringLiteral("The interview could not continue"),
                            m_controller->failure().value_or(QString()), CentredMark::error);
        break;
    }
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    if (m_view) {
        m_stack->removeWidget(m_view);
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = next;
    m_shownPhase = phase;
    if (phase == InterviewPhase::live)
        updateLive();
}

QWidget *InterviewScreen::buildCentred(const QString &key, const QString &title,
                                       const QString &message, CentredMark mark,
                                       QVBoxLayout **columnOut)
{
    const bool failed = mark == CentredMark::error;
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
    row->addWidget(content, 100, Qt::AlignVCenter);
    row->addStretch(1);

    if (failed)
        column->addWidget(new IconGlyph(QStringLiteral("error_outline"), Palette::red, 32, content),
                          0, Qt::AlignHCenter);
    else if (mark == CentredMark::spinner)
        column->addWidget(new BusySpinner(40, content), 0, Qt::AlignHCenter);
    column->addWidget(centredText(title,
                                  TextStyles::title().withSize(18).withWeight(QFont::DemiBold),
                                  content, QStringLiteral("interview-title")));
    if (!message.isEmpty()) {
        QLabel *text = selectableText(message, TextStyles::mutedBody(), content);
        text->setObjectName(QStringLiteral("interview-message"));
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    if (failed) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch();
        const QPointer<InterviewScreen> self(this);
        auto *back = new AppButton(QStringLiteral("Back"), content);
        back->setObjectName(QStringLiteral("interview-back"));
        back->setVariant(AppButtonVariant::outline);
        back->setOnPressed([self] {
            if (self)
                self->leave();
        });
        buttons->addWidget(back);
        auto *checks = new AppButton(QStringLiteral("Run checks"), content);
        checks->setObjectName(QStringLiteral("interview-run-checks"));
        checks->setIconName(QStringLiteral("fact_check"));
        checks->setOnPressed([self] {
            if (self)
                self->runChecks(self->m_postId);
        });
        buttons->addWidget(checks);
        buttons->addStretch();
        column->addLayout(buttons);
    }
    if (columnOut)
        *columnOut = column;
    return page;
}

QWidget *InterviewScreen::buildLive()
{
    m_live = new QWidget;
    m_live->setObjectName(QStringLiteral("interview-live"));
    const ScrollingColumn page = addScrollingColumn(m_live, 1000, 16);
    m_room = page.content;
    QVBoxLayout *column = page.column;

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(styledText(QStringLiteral("Interview chamber"),
                                 TextStyles::title().withSize(18).withWeight(QFont::DemiBold),
                                 m_room));
    header->addStretch(1);
    header->addWidget(
        pill(QStringLiteral("timer"), &m_clock, QStringLiteral("interview-clock"), m_room));
    header->addWidget(pill(QStringLiteral("question_answer"), &m_answers,
                           QStringLiteral("interview-answers"), m_room));
    column->addLayout(header);

    m_strip = new QWidget(m_room);
    m_strip->setObjectName(QStringLiteral("interview-panel"));
    auto *flow = new FlowLayout(m_strip, 8, 8);
    flow->setAlignment(Qt::AlignHCenter);
    flow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_strip);

    m_waveArea = new QWidget(m_room);
    m_waveArea->setObjectName(QStringLiteral("interview-wave-area"));
    auto *waveColumn = new QVBoxLayout(m_waveArea);
    waveColumn->setContentsMargins(0, 0, 0, 0);
    waveColumn->setSpacing(8);
    waveColumn->addStretch(1);
    const InterviewController *controller = m_controller.get();
    m_wave = new SoundwaveVisualizer([controller] { return controller->visualLevel(); },
                                     controller->waveMode(), kCompactWave,
                                     *zp::Container::of(this).read(clockProvider), m_waveArea);
    m_wave->setObjectName(QStringLiteral("interview-wave"));
    waveColumn->addWidget(m_wave);
    m_state = styledText(QString(), TextStyles::title().withSize(18).withWeight(QFont::DemiBold),
                         m_waveArea);
    m_state->setObjectName(QStringLiteral("interview-state"));
    m_state->setAlignment(Qt::AlignHCenter);
    m_stateFade = new QVariantAnimation(m_state);
    m_stateFade->setDuration(theme::kStateAnimationMs);
    m_stateFade->setStartValue(0.0);
    m_stateFade->setEndValue(1.0);
    m_stateFade->setEasingCurve(QEasingCurve::OutCubic);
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
    const QPointer<InterviewScreen> self(this);
    end->setOnPressed([self] {
        if (self)
            startDetached(self->confirmLeave(), lcInterview(), "asking to end the interview");
    });
    column->addWidget(end, 0, Qt::AlignHCenter);
    // Takes the room's free height only while compact; see layoutLive().
    column->addStretch(0);

    m_live->installEventFilter(this);
    m_waveArea->installEventFilter(this);
    // As built: the fill layout; the first layoutLive() turns it compact where needed.
    m_compact = false;
    rebuildChips();
    layoutLive();
    return m_live;
}

QWidget *InterviewScreen::buildEnded()
{
    const QPointer<InterviewScreen> self(this);
    auto *view = new InterviewSummaryView(m_controller->ended().value_or(SessionEnded{}),
                                          m_controller->answers());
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

void InterviewScreen::rebuildChips()
{
    if (!m_strip)
        return;
    QStringList keys;
    for (const Persona &p : m_controller->panel())
        keys << p.key;
    QStringList shown;
    for (const Chip &c : m_chips)
        shown << c.key;
    if (keys == shown)
        return;
    for (const Chip &c : m_chips)
        delete c.frame;
    m_chips.clear();
    for (const Persona &p : m_controller->panel()) {
        Chip chip;
        chip.key = p.key;
        chip.frame = new QFrame(m_strip);
        chip.frame->setObjectName(QStringLiteral("interview-chip-") + p.key);
        auto *row = new QHBoxLayout(chip.frame);
        row->setContentsMargins(8, 6, 12, 6);
        row->setSpacing(8);
        chip.avatar = new QLabel(p.initials(), chip.frame);
        chip.avatar->setTextFormat(Qt::PlainText);
        chip.avatar->setFixedSize(28, 28);
        chip.avatar->setAlignment(Qt::AlignCenter);
        QFont initials = TextStyles::smallText().withSize(12).withWeight(QFont::Medium).font();
        chip.avatar->setFont(initials);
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
        chip.fade = new QVariantAnimation(chip.frame);
        chip.fade->setDuration(theme::kStateAnimationMs);
        chip.fade->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(chip.fade, &QVariantAnimation::valueChanged, chip.frame,
                         [frame = chip.frame, avatar = chip.avatar](const QVariant &value) {
                             paintChip(frame, avatar, value.toDouble());
                         });
        paintChip(chip.frame, chip.avatar, 0.0);
        m_strip->layout()->addWidget(chip.frame);
        m_chips.push_back(chip);
    }
}

void InterviewScreen::updateLive()
{
    if (!m_live)
        return;
    const InterviewController &c = *m_controller;
    m_clock->setText(clockText(qint64(c.elapsed().count() / 1000), c.targetMinutes()));
    m_answers->setText(answerText(c.answers(), c.maxTurns(), c.targetMinutes()));

    rebuildChips();
    const std::optional<QString> highlighted =
        c.persona() ? std::optional<QString>(c.persona()->key) : std::nullopt;
    for (Chip &chip : m_chips) {
        const bool on = highlighted == chip.key;
        if (on == chip.on)
            continue;
        chip.on = on;
        chip.frame->setProperty("highlighted", on);
        chip.fade->stop();
        chip.fade->setStartValue(chip.fade->currentValue().isValid()
                                     ? chip.fade->currentValue().toDouble()
                                     : (on ? 0.0 : 1.0));
        chip.fade->setEndValue(on ? 1.0 : 0.0);
        chip.fade->start();
    }

    const bool listening = c.roomState() == QLatin1String("listening");
    const QString state = stateText(c.roomState(), c.persona());
    if (state != m_state->text()) {
        // The new text fades in over 150 ms, in green on the candidate's turn.
        m_stateColour = listening ? Palette::green : Palette::bright;
        m_state->setText(state);
        applyTextStyle(*m_state, TextStyles::title()
                                     .withSize(18)
                                     .withWeight(QFont::DemiBold)
                                     .withColour(withAlpha(m_stateColour, 0.0)));
        m_stateFade->stop();
        m_stateFade->start();
    }

    m_panelCaption->setText(orDash(c.panelText()));
    applyTextStyle(*m_panelCaption, TextStyles::body());
    QString you = c.partial();
    if (you.isEmpty()) {
        for (auto it = c.transcript().crbegin(); it != c.transcript().crend(); ++it) {
            if (it->fromCandidate) {
                you = it->text;
                break;
            }
        }
    }
    m_youCaption->setText(orDash(you));
    applyTextStyle(*m_youCaption, TextStyles::body());

    m_notice->setVisible(c.notice().has_value());
    m_noticeText->setText(c.notice().value_or(QString()));
    m_wave->setMode(c.waveMode());
}

void InterviewScreen::layoutLive()
{
    if (!m_live || !m_waveArea)
        return;
    auto *column = static_cast<QVBoxLayout *>(m_room->layout());
    const bool compact = m_live->height() < kFillFrom;
    if (compact != m_compact) {
        m_compact = compact;
        const int area = column->indexOf(m_waveArea);
        column->setStretch(area, compact ? 0 : 1);
        column->setStretch(column->count() - 1, compact ? 1 : 0);
    }
    const int height = waveHeightFor(m_live->height(), m_waveArea->height());
    if (m_wave->height() != height)
        m_wave->setFixedHeight(height);
}

bool InterviewScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_live || watched == m_waveArea))
        layoutLive();
    return Page::eventFilter(watched, event);
}

void InterviewScreen::leave()
{
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void InterviewScreen::runChecks(std::optional<qint64> postId)
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    const LobbyScreenFactory lobby = zp::Container::of(this).read(lobbyScreenProvider);
    QWidget *next = lobby ? lobby(this, LobbyRoom::interview, postId) : nullptr;
    if (!next) {
        qCInfo(lcInterview) << "no lobby to run the checks in; closing the interview";
        nav->pop();
        return;
    }
    // This page by identity, so the lobby takes its place and not the page below's.
    startDetached(nav->replace(this, next), lcInterview(), "opening the lobby again");
}

QCoro::Task<void> InterviewScreen::confirmLeave()
{
    if (m_asking)
        co_return;
    DialogHost *host = DialogHost::of(this);
    if (!host)
        co_return;
    const QPointer<InterviewScreen> self(this);
    m_asking = true;
    const QVariant answer = co_await host->showDialog(
        makeQuestionDialog(QStringLiteral("interview-leave"), kLeaveTitle,
                           QStringLiteral("The panel will stop and your answers so far will be "
                                          "scored."),
                           QStringLiteral("Keep going"), QStringLiteral("End & score"), false));
    if (!self)
        co_return;
    m_asking = false;
    // The interview went on meanwhile; end() does nothing unless it is still live.
    if (answer.isValid() && answer.toBool())
        m_controller->end();
}

} // namespace zp
