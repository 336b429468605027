#include "features/live/lobby_screen.h"

#include "core/async.h"
#include "core/build_settings.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_link.h"
#include "core/navigation/snack_host.h"
#include "core/service_kind.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/back_pill.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/hover_card.h"
#include "core/widgets/icon_circle.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/scrolling_column.h"
#include "core/widgets/selectable_text.h"
#include "core/widgets/styled_text.h"
#include "data/api_client.h"
#include "data/providers.h"
#include "data/screen_providers.h"
#include "services/mic_recorder.h"
#include "state/container.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcLobbyScreen, "zp.live.lobby.screen")

using namespace Qt::StringLiterals;

constexpr int kColumnWidth = 860;
constexpr int kBarRowWidth = 812;

ServiceKind serviceOf(RoomKind kind)
{
    return kind == RoomKind::interview ? ServiceKind::Interview : ServiceKind::Discussion;
}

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
    if (!dashboard.hasValue() || dashboard.hasError())
        return std::nullopt;
    if (postId) {
        for (const PostPackage &post : dashboard.value().myPosts()) {
            if (post.id == *postId)
                return post;
        }
    }
    if (const PostPackage *active = dashboard.value().activePost())
        return *active;
    return std::nullopt;
}

QColor statusColour(const LobbyRow &row)
{
    switch (row.status) {
    case RowStatus::checking:
        return Palette::blue;
    case RowStatus::ok:
        return Palette::green;
    case RowStatus::warn:
        return Palette::amber;
    case RowStatus::fail:
        return row.blocking ? Palette::red : Palette::amber;
    case RowStatus::idle:
        break;
    }
    return Palette::muted;
}

QString statusIcon(const LobbyRow &row)
{
    switch (row.status) {
    case RowStatus::checking:
        return {};
    case RowStatus::ok:
        return u"check_circle"_s;
    case RowStatus::warn:
        return u"warning"_s;
    case RowStatus::fail:
        return row.blocking ? u"cancel"_s : u"warning"_s;
    case RowStatus::idle:
        break;
    }
    return u"radio_button_unchecked"_s;
}

} // namespace

// A 6-px rounded bar on a line-coloured track.
class LevelMeter final : public QWidget {
public:
    explicit LevelMeter(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"mic-level"_s);
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(double level, const QColor &colour)
    {
        level = std::clamp(level, 0.0, 1.0);
        if (level == m_level && colour == m_colour)
            return;
        m_level = level;
        m_colour = colour;
        update();
    }
    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::border);
        p.drawRoundedRect(rect(), 3, 3);
        if (m_level > 0.0) {
            p.setBrush(m_colour);
            p.drawRoundedRect(QRectF(0, 0, width() * m_level, height()), 3, 3);
        }
    }

private:
    double m_level = 0.0;
    QColor m_colour = Palette::blue;
};

// The verdict: a box in the colour at 8 % with a border at 70 %, its icon and title.
class StatusBanner final : public QWidget {
public:
    explicit StatusBanner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"lobby-banner"_s);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        m_icon = new IconGlyph(u"hourglass_empty"_s, Palette::blue, 22, this);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = styledText({}, TextStyles::label(), this, u"lobby-banner-title"_s);
        m_line = styledText({}, TextStyles::mutedBody(), this, u"lobby-banner-line"_s);
        m_line->setWordWrap(true);
        texts->addWidget(m_title);
        texts->addWidget(m_line);
        row->addLayout(texts, 1);
    }
    void set(LobbyOverall overall)
    {
        struct Look {
            const char16_t *icon;
            QColor colour;
            QString title;
            QString line;
        };
        const Look look = [&]() -> Look {
            switch (overall) {
            case LobbyOverall::checking:
                return {u"hourglass_empty", Palette::blue, u"Checking your setup…"_s, {}};
            case LobbyOverall::ready:
                return {u"verified", Palette::green, u"You are ready"_s, {}};
            case LobbyOverall::warnings:
                return {u"info", Palette::amber, u"You can start, but check the notes below"_s, {}};
            case LobbyOverall::blocked:
                break;
            }
            return {u"error", Palette::red, u"Something needs fixing first"_s,
                    u"Fix the items marked in red. Each one says what to do."_s};
        }();
        m_colour = look.colour;
        m_icon->setName(QString::fromUtf16(look.icon));
        m_icon->setColour(look.colour);
        m_title->setText(look.title);
        m_title->setColor(look.colour == Palette::red ? Palette::redSoft : look.colour);
        m_line->setText(look.line);
        m_line->setVisible(!look.line.isEmpty());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(m_colour, 0.7), 1));
        p.setBrush(withAlpha(m_colour, 0.08));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kLargeButtonRadius,
                          theme::kLargeButtonRadius);
    }

private:
    QColor m_colour = Palette::blue;
    IconGlyph *m_icon;
    PlainLabel *m_title;
    PlainLabel *m_line;
};

// The dark box that holds a row's fix.
class FixBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::raised);
        p.drawRoundedRect(rect(), theme::kRadius, theme::kRadius);
    }
};

// One check row: its mark, label and detail, and its fix while it is not ok. The microphone's
// and the speakers' tiles carry their own controls under the texts.
class CheckTile final : public AppCard {
public:
    CheckTile(const LobbyRow &row, QWidget *parent) : AppCard(parent), m_id(row.id)
    {
        setObjectName(u"check-"_s + row.id);
        setProminent(true);
        auto *body = new QWidget;
        m_column = new QVBoxLayout(body);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(10);
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        auto *mark = new QWidget(body);
        mark->setFixedSize(22, 22);
        auto *markLayout = new QHBoxLayout(mark);
        markLayout->setContentsMargins(0, 0, 0, 0);
        m_spinner = new BusySpinner(18, mark);
        m_spinner->setObjectName(u"check-"_s + row.id + u"-spinner"_s);
        m_icon = new IconGlyph(u"radio_button_unchecked"_s, Palette::muted, 22, mark);
        m_icon->setObjectName(u"check-"_s + row.id + u"-mark"_s);
        markLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
        markLayout->addWidget(m_icon, 0, Qt::AlignCenter);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_label = styledText({}, TextStyles::body().withWeight(QFont::Medium), body,
                             u"check-"_s + row.id + u"-label"_s);
        m_detail =
            styledText({}, TextStyles::mutedBody(), body, u"check-"_s + row.id + u"-detail"_s);
        m_detail->setWordWrap(true);
        texts->addWidget(m_label);
        texts->addWidget(m_detail);
        line->addLayout(texts, 1);
        m_column->addLayout(line);

        m_fixBox = new FixBox(body);
        m_fixBox->setObjectName(u"check-"_s + row.id + u"-fix-box"_s);
        auto *fixRow = new QHBoxLayout(m_fixBox);
        fixRow->setContentsMargins(12, 10, 12, 10);
        fixRow->setSpacing(8);
        fixRow->addWidget(new IconGlyph(u"build"_s, Palette::muted, 16, m_fixBox), 0, Qt::AlignTop);
        m_fix = styledText({}, TextStyles::smallText(), m_fixBox, u"check-"_s + row.id + u"-fix"_s);
        m_fix->setWordWrap(true);
        fixRow->addWidget(m_fix, 1);
        m_extras = m_column->count();
        m_column->addWidget(m_fixBox);
        setChild(body);
        set(row);
    }

    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] QWidget *body() const { return child(); }
    // A control under the texts and above the fix.
    void addControl(QWidget *control) { m_column->insertWidget(m_extras++, control); }

    void set(const LobbyRow &row)
    {
        const bool checking = row.status == RowStatus::checking;
        m_spinner->setVisible(checking);
        m_icon->setVisible(!checking);
        if (!checking) {
            m_icon->setName(statusIcon(row));
            m_icon->setColour(statusColour(row));
        }
        m_label->setText(row.label);
        m_detail->setText(row.detail);
        const bool showFix = row.fix && row.status != RowStatus::ok;
        m_fix->setText(showFix ? *row.fix : QString());
        m_fixBox->setVisible(showFix);
    }

private:
    QString m_id;
    QVBoxLayout *m_column;
    int m_extras = 0;
    BusySpinner *m_spinner;
    IconGlyph *m_icon;
    PlainLabel *m_label;
    PlainLabel *m_detail;
    QWidget *m_fixBox;
    PlainLabel *m_fix;
};

// Who to write to when the checks do not pass, and the report to send them.
class SupportCard final : public AppCard {
public:
    SupportCard(std::function<void()> copy, QWidget *parent) : AppCard(parent)
    {
        setObjectName(u"support-card"_s);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(
            styledText(u"Still stuck? Technical support"_s, TextStyles::title(), body));
        m_email = contact(column, body, u"mail"_s, u"support-email"_s, true);
        m_phone = contact(column, body, u"phone"_s, u"support-phone"_s, false);
        m_url = contact(column, body, u"link"_s, u"support-url"_s, true);
        m_hours = contact(column, body, u"schedule"_s, u"support-hours"_s, false);
        column->addWidget(styledText(u"Send support the diagnostic report: it shows what failed."_s,
                                     TextStyles::mutedBody(), body));
        auto *copyButton = new AppButton(u"Copy report"_s, body);
        copyButton->setObjectName(u"lobby-copy-report"_s);
        copyButton->setVariant(AppButtonVariant::outline);
        copyButton->setIconName(u"content_copy"_s);
        copyButton->setOnPressed(std::move(copy));
        column->addWidget(copyButton, 0, Qt::AlignLeft);
        setChild(body);
    }

    void set(const SupportInfo &support, const UrlOpener &open)
    {
        QUrl mail;
        mail.setScheme(u"mailto"_s);
        mail.setPath(support.email);
        setLine(m_email, support.email, [this, open, mail] { openLink(this, open, mail); });
        setLine(m_phone,
                support.phone.isEmpty() ? QString::fromUtf8(build::kSupportPhone) : support.phone,
                {});
        // Only a web page is opened from what the backend sends, never a file or a program.
        const QUrl web(support.url, QUrl::StrictMode);
        const bool isWeb = web.isValid() && !web.host().isEmpty() &&
                           (web.scheme() == u"https"_s || web.scheme() == u"http"_s);
        setLine(m_url, support.url,
                isWeb ? std::function<void()>([this, open, web] { openLink(this, open, web); })
                      : std::function<void()>());
        setLine(m_hours, support.hours, {});
    }

private:
    struct Line {
        QWidget *row;
        QLabel *text;
        AppButton *open;
    };

    static Line contact(QVBoxLayout *column, QWidget *body, const QString &icon, const QString &key,
                        bool opens)
    {
        auto *row = new QWidget(body);
        row->setObjectName(key + u"-line"_s);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new IconGlyph(icon, Palette::muted, 16, row));
        QLabel *text = selectableText({}, TextStyles::body(), row);
        text->setObjectName(key);
        layout->addWidget(text, 1);
        AppButton *open = nullptr;
        if (opens) {
            open = new AppButton(u"Open"_s, row);
            open->setObjectName(key + u"-open"_s);
            open->setVariant(AppButtonVariant::ghost);
            layout->addWidget(open);
        }
        column->addWidget(row);
        return {row, text, open};
    }

    static void setLine(const Line &line, const QString &value, std::function<void()> open)
    {
        line.text->setText(value);
        line.row->setVisible(!value.isEmpty());
        if (line.open)
            line.open->setOnPressed(std::move(open));
    }

    Line m_email;
    Line m_phone;
    Line m_url;
    Line m_hours;
};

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
    Container &container = *m_container;
    std::optional<PostPackage> post = postFor(container, postId);
    LobbyDevices devices = container.read(lobbyDevicesProvider)();
    m_controller = new LobbyController({.client = *container.read(apiClientProvider),
                                        .micChecker = std::move(devices.mic),
                                        .speakerTester = std::move(devices.speaker),
                                        .clock = *container.read(clockProvider)},
                                       kind, post, this);
    build(post);
    connect(m_controller, &LobbyController::changed, this, &InterviewLobbyScreen::refresh);
    refresh();
    startDetached(m_controller->run(), lcLobbyScreen(), "running the lobby's checks");
}

InterviewLobbyScreen::~InterviewLobbyScreen()
{
    m_controller->dispose();
}

void InterviewLobbyScreen::build(std::optional<PostPackage> post)
{
    const ServiceKind service = serviceOf(m_kind);
    const QColor colour = serviceColor(service);
    const bool interview = m_kind == RoomKind::interview;
    const ScrollingColumn page = addScrollingColumn(this, kColumnWidth, 16, Qt::AlignTop);
    QWidget *content = page.content;
    QVBoxLayout *column = page.column;

    auto *back = new BackPill(
        u"Back"_s,
        [this] {
            if (Navigator *nav = Navigator::of(this))
                nav->pop();
        },
        content);
    back->setObjectName(u"lobby-back"_s);
    back->setToolTip(u"Back"_s);
    column->addWidget(back, 0, Qt::AlignLeft);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *circle = new IconCircle(serviceInfo(service).icon, colour, 44, content);
    circle->setObjectName(u"lobby-kind"_s);
    circle->setFillOpacity(0.20);
    header->addWidget(circle);
    header->addWidget(
        styledText(interview ? u"Before the interview"_s : u"Before the group discussion"_s,
                   TextStyles::headline(), content, u"lobby-title"_s),
        1);
    column->addLayout(header);

    // The setup: which post, which language.
    auto *setup = new HoverCard(content);
    setup->setObjectName(u"lobby-setup"_s);
    setup->setAccent(colour);
    setup->setPadding(QMargins(20, 18, 20, 18));
    auto *setupBody = new QWidget;
    auto *setupColumn = new QVBoxLayout(setupBody);
    setupColumn->setContentsMargins(0, 0, 0, 0);
    setupColumn->setSpacing(12);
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
        m_languages[int(language)] = segment;
        segments->addWidget(segment);
    }
    languageRow->addWidget(choice);
    languageRow->addStretch(1);
    setupColumn->addLayout(languageRow);
    m_help = styledText({}, TextStyles::mutedBody(), setupBody, u"lobby-language-help"_s);
    m_help->setWordWrap(true);
    setupColumn->addWidget(m_help);
    m_note = styledText({}, TextStyles::smallText().withColour(Palette::amber), setupBody,
                        u"lobby-language-note"_s);
    m_note->setWordWrap(true);
    setupColumn->addWidget(m_note);
    setup->setChild(setupBody);
    column->addWidget(setup);

    m_banner = new StatusBanner(content);
    column->addWidget(m_banner);

    for (const LobbyRow &row : m_controller->rows()) {
        auto *tile = new CheckTile(row, content);
        if (row.id == u"mic"_s) {
            m_meter = new LevelMeter(tile->body());
            tile->addControl(m_meter);
        }
        if (row.id == u"speaker"_s) {
            auto *controls = new QWidget(tile->body());
            controls->setObjectName(u"speaker-controls"_s);
            auto *buttons = new QHBoxLayout(controls);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(8);
            auto *play = m_play = new AppButton({}, controls);
            play->setObjectName(u"speaker-play"_s);
            play->setVariant(AppButtonVariant::outline);
            play->setIconName(u"volume_up"_s);
            play->setOnPressed([this] {
                startDetached(m_controller->playTone(), lcLobbyScreen(), "playing the test sound");
            });
            auto *yes = m_yes = new AppButton(u"Yes, I heard it"_s, controls);
            yes->setObjectName(u"speaker-yes"_s);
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
            m_toneError = styledText({}, TextStyles::smallText().withColour(Palette::amber),
                                     tile->body(), u"speaker-error"_s);
            m_toneError->setWordWrap(true);
            tile->addControl(m_toneError);
        }
        m_tiles.append(tile);
        column->addWidget(tile);
    }

    const QPointer<InterviewLobbyScreen> self(this);
    m_support = new SupportCard(
        [self] {
            if (self)
                startDetached(self->copyReport(), lcLobbyScreen(), "copying the lobby report");
        },
        content);
    column->addWidget(m_support);
    column->addStretch(1);

    // The bar under the page, outside the scrolling part.
    auto *bar = new QWidget(this);
    bar->setObjectName(u"lobby-bar"_s);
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
    page.outer->addWidget(bar);
}

void InterviewLobbyScreen::refresh()
{
    const LobbyController &lobby = *m_controller;
    const InterviewLanguage language = lobby.language();
    for (const InterviewLanguage each : {InterviewLanguage::nepali, InterviewLanguage::english}) {
        AppButton *segment = m_languages[int(each)];
        const bool chosen = each == language;
        segment->setVariant(AppButtonVariant::segment);
        segment->setSelected(chosen);
        segment->setOnPressed([this, each] { m_controller->chooseLanguage(each); });
    }
    m_help->setText(helpText(m_kind, language));
    const std::optional<PostPackage> &post = lobby.post();
    const bool differs = post && post->interviewLanguage != language;
    m_note->setText(differs ? post->name + u" is usually interviewed in "_s +
                                  interview_language::label(post->interviewLanguage) + u"."_s
                            : QString());
    m_note->setVisible(differs);

    const LobbyOverall overall = lobby.overall();
    m_banner->set(overall);
    const QList<LobbyRow> rows = lobby.rows();
    for (int i = 0; i < rows.size() && i < m_tiles.size(); ++i)
        m_tiles.at(i)->set(rows.at(i));
    const MicReading &mic = lobby.mic();
    m_meter->setVisible(mic.state == MicState::silent || mic.state == MicState::hearing);
    m_meter->set(mic.level, mic.state == MicState::hearing ? Palette::green : Palette::blue);
    const bool tested = lobby.speaker() != SpeakerState::untested;
    m_play->setLabel(tested ? u"Play again"_s : u"Play test sound"_s);
    m_yes->setVisible(tested);
    m_no->setVisible(tested);
    m_toneError->setText(lobby.toneError().value_or(QString()));
    m_toneError->setVisible(lobby.toneError().has_value());

    m_support->set(lobby.report() ? lobby.report()->support : SupportInfo{},
                   m_container->read(urlOpenerProvider));
    m_support->setVisible(overall == LobbyOverall::warnings || overall == LobbyOverall::blocked);

    if (lobby.serverRunning())
        m_rerun->setOnPressed({});
    else
        m_rerun->setOnPressed([this] {
            startDetached(m_controller->run(), lcLobbyScreen(), "running the lobby's checks again");
        });
    m_start->setLabel(overall == LobbyOverall::warnings ? u"Start anyway"_s
                      : m_kind == RoomKind::interview   ? u"Start interview"_s
                                                        : u"Start discussion"_s);
    if (lobby.canStart())
        m_start->setOnPressed(
            [this] { startDetached(start(), lcLobbyScreen(), "starting the live session"); });
    else
        m_start->setOnPressed({});
}

QCoro::Task<void> InterviewLobbyScreen::start()
{
    const QPointer<InterviewLobbyScreen> self(this);
    bool agreed = false;
    if (const RecordingConsentPrompt ask = m_container->read(recordingConsentProvider))
        agreed = co_await ask(this);
    if (!self || !agreed)
        co_return;
    const LiveScreenFactory make = m_container->read(liveScreenProvider);
    Navigator *nav = Navigator::of(this);
    if (!make || !nav) {
        qCInfo(lcLobbyScreen) << "no live screen to start";
        co_return;
    }
    QWidget *live = make(this, m_kind, m_controller->postId(), m_controller->language());
    if (!live)
        co_return;
    startDetached(nav->replace(this, live), lcLobbyScreen(), "opening the live session");
}

QCoro::Task<void> InterviewLobbyScreen::copyReport()
{
    QGuiApplication::clipboard()->setText(m_controller->reportText());
    if (SnackHost *snacks = SnackHost::of(this))
        snacks->show(u"Report copied. Paste it into your message."_s, {}, {},
                     std::chrono::milliseconds(4000));
    co_return;
}

QWidget *makeLobbyScreen(QWidget *context, LobbyRoom room, std::optional<qint64> postId)
{
    return new InterviewLobbyScreen(
        context, room == LobbyRoom::interview ? RoomKind::interview : RoomKind::discussion, postId);
}

} // namespace zp
