/*
 * Builds the page shown before a typing test and keeps it in step with its controller. The
 * constructor lays out the heading, the cards and the start bar once, from the controller's set.
 * Choosing a style or pressing Start only calls the controller; its changed signal leads back to
 * refresh, which alone decides which tile is marked, which help is visible and whether a problem
 * is shown. The Nepali widgets exist only for a Nepali set and are null otherwise. Opening the
 * language settings runs beside this as a detached coroutine that writes its outcome into a label
 * on the page.
 */
#include "features/typing/typing_intro_view.h"

#include "core/async.h"
#include "core/format.h"
#include "features/typing/typing_texts.h"
#include "kit/keyboard_scroll.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/back_pill.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "services/paper_printer_provider.h"
#include "services/print_paper.h"
#include "services/system_opener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace zp {

namespace {

// The default for OpenSettings, used when the constructor is given none. The task is a local of
// the coroutine, so it stays alive while it is awaited.
[[nodiscard]] QCoro::Task<void> openSystemSettings()
{
    QCoro::Task<void> opening = openLanguageSettings();
    co_await std::move(opening);
}

// The settings open beside the program; when they do not, the intro says why under the button.
[[nodiscard]] QCoro::Task<void> openTelling(TypingIntroView::OpenSettings open,
                                            QPointer<PlainLabel> problem)
{
    // Empty means that the settings opened. Both parameters are taken by value and live in the
    // coroutine's frame, so the function to call does not depend on the intro still being there.
    std::optional<QString> failure;
    try {
        QCoro::Task<void> opening = open();
        co_await std::move(opening);
    } catch (const OpenError &e) {
        // An OpenError carries a text that is shown as it is. Other exceptions have their detail
        // logged, and the candidate sees a fixed sentence.
        failure = e.message();
    } catch (const std::exception &e) {
        qCWarning(lcTyping) << "language settings not opened:" << e.what();
        failure = QStringLiteral("The language settings could not be opened.");
    }
    // The label belongs to the intro, which may have been closed during the wait.
    if (!problem)
        co_return;
    // A success runs through here too: it empties and hides the label, which clears the failure of
    // an earlier try.
    problem->setText(failure.value_or(QString()));
    problem->setVisible(failure.has_value());
}

// A card and the column to add its rows to. Neither pointer owns anything. The column lies on the
// card's child widget, so the rows' widgets take card->child() as their parent and not the card.
struct CardParts {
    AppCard *card;
    QVBoxLayout *column;
};

// Makes an empty card with its heading as the first row; `key` becomes the card's object name. The
// body is set as the card's child, which is how callers get it back through child().
CardParts headedCard(const QString &heading, const QString &key, QWidget *parent)
{
    auto *card = new AppCard(parent);
    card->setObjectName(key);
    auto *body = new QWidget(card);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(styledText(heading, TextStyles::title(), body));
    card->setChild(body);
    return {card, column};
}

QWidget *steps(const QString &minutes, QWidget *parent)
{
    auto [card, column] =
        headedCard(QStringLiteral("How it works"), QStringLiteral("typing-steps"), parent);
    // Each row is an icon name, a title and a text, in the order in which the loop below unpacks
    // them. Titles have no full stop, because the loop's template adds it.
    const std::array<std::array<QString, 3>, 4> rows = {{
        {QStringLiteral("vertical_split"), QStringLiteral("The screen is shared"),
         QStringLiteral(
             "This app moves to the right with the timer and text; Word opens on the left.")},
        {QStringLiteral("keyboard"), QStringLiteral("Type the text in Word"),
         QStringLiteral(
             "Word for word. Your file saves itself to ExamFiles\\Typing on your Desktop.")},
        {QStringLiteral("timer"),
         QStringLiteral("You have ") + minutes + QStringLiteral(" minutes"),
         QStringLiteral("Typing stops at 00:00 and is handed in. Finish ends it earlier.")},
        {QStringLiteral("fact_check"), QStringLiteral("You see the marking"),
         QStringLiteral("Marks, correct words a minute, and every mistake word by word.")},
    }};
    QWidget *body = card->child();
    for (const auto &[icon, title, text] : rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new IconGlyph(icon, Palette::blue, 20, body), 0, Qt::AlignTop);
        // Semi-bold title, muted rest, in one wrapping text.
        auto *line = new QLabel(body);
        line->setObjectName(QStringLiteral("step-text"));
        line->setTextFormat(Qt::RichText);
        line->setWordWrap(true);
        // The label reads HTML, so the title and the text are escaped first. All four values go
        // into one arg call, which fills the places in a single pass; a "%1" inside a text would
        // therefore stay as written. "The screen is shared" comes out as a semi-bold "The screen
        // is shared." followed by the muted text.
        line->setText(QStringLiteral("<span style=\"font-weight:600; color:%1\">%2.</span> "
                                     "<span style=\"color:%3\">%4</span>")
                          .arg(Palette::bright.name(), title.toHtmlEscaped(), Palette::muted.name(),
                               text.toHtmlEscaped()));
        row->addWidget(line, 1);
        column->addLayout(row);
    }
    return card;
}

// The speed bands and the marks each gives.
QWidget *marksTable(const TypingSetDetail &set, const QString &minutes, QWidget *content)
{
    auto [card, table] = headedCard(QStringLiteral("How the marks are given"),
                                    QStringLiteral("typing-table"), content);
    QWidget *body = card->child();
    // This line only states the formula; nothing is worked out here. For 210 words typed, 10 of
    // them wrong, in 10 minutes, the candidate would reckon (210 − 10) ÷ 10 = 20.
    table->addWidget(styledText(
        QStringLiteral("Correct words per minute = (total words typed − wrong words) ÷ ") + minutes,
        TextStyles::mutedBody(), body, QStringLiteral("typing-formula")));
    // The bands appear in the set's own order and are named by index from "band-0". A set without
    // bands leaves only the formula.
    for (qsizetype i = 0; i < set.bands.size(); ++i) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("band-") + QString::number(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->addWidget(
            styledText(bandRangeText(set.bands[i]) + QStringLiteral(" correct words a minute"),
                       TextStyles::body(), row, QStringLiteral("band-range")),
            1);
        line->addWidget(styledText(twoDecimals(set.bands[i].marks) + QStringLiteral(" marks"),
                                   TextStyles::body().withWeight(QFont::Medium), row,
                                   QStringLiteral("band-marks")));
        table->addWidget(row);
    }
    return card;
}

} // namespace

// A tile of one Nepali typing style; selected, its border and icon are blue and a check ends
// its title row.
class StyleTile final : public TapButton {
public:
    // The check is not hidden here. The intro's first refresh calls setSelected on both tiles, and
    // that hides it on the one not chosen.
    StyleTile(const QString &icon, const QString &title, const QString &text, QWidget *parent)
        : TapButton(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(6);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        m_icon = new IconGlyph(icon, Palette::muted, 20, this);
        head->addWidget(m_icon);
        head->addWidget(styledText(title, TextStyles::label(), this), 1);
        m_check = new IconGlyph(QStringLiteral("check_circle"), Palette::blue, 18, this);
        m_check->setObjectName(QStringLiteral("style-check"));
        head->addWidget(m_check);
        column->addLayout(head);
        column->addWidget(
            styledText(text, TextStyles::smallText().withColour(Palette::muted), this));
    }

    // Changes only the look of the tile; the choice itself is kept by the controller.
    void setSelected(bool selected)
    {
        m_selected = selected;
        m_icon->setColour(selected ? Palette::blue : Palette::muted);
        m_check->setVisible(selected);
        // The border is drawn by paintEvent from m_selected, so the tile has to be repainted as
        // well as its icons changed.
        update();
    }
    [[nodiscard]] bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel is taken off each side so that a one-pixel border falls inside the tile: at
        // a width of 100 the box runs from 0.5 to 99.5. Without the pointer over it the tile gets
        // no fill.
        painting::roundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kRadius,
                             isHovered() ? std::optional(Palette::hoverTint) : std::nullopt,
                             m_selected ? Palette::blue : Palette::border);
    }

private:
    IconGlyph *m_icon;
    IconGlyph *m_check;
    bool m_selected = false;
};

// The controller is kept by reference and must outlive this view. `onBack` may be empty, in which
// case the back pill does nothing; an empty `openSettings` is replaced by the system's own.
TypingIntroView::TypingIntroView(TypingController &controller, std::function<void()> onBack,
                                 OpenSettings openSettings, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_onBack(std::move(onBack)),
      m_openSettings(openSettings ? std::move(openSettings) : OpenSettings(&openSystemSettings))
{
    setObjectName(QStringLiteral("typing-intro"));
    const TypingSetDetail &set = controller.set();
    const bool nepali = set.language == TypingLanguage::nepali;
    const QString minutes = typingMinutes(set.timeLimitSeconds);

    const auto [outer, content, column] = addScrollingColumn(this, 880, 16);
    addHeader(column, content);
    column->addWidget(steps(minutes, content));
    column->addWidget(rulesCard(nepali, content));
    if (nepali)
        column->addWidget(nepaliCard(content));
    column->addWidget(marksTable(set, minutes, content));
    column->addStretch(1);
    // The bar goes into the outer layout and not into the column of cards, so Start stays in view
    // however far the cards are scrolled.
    outer->addWidget(startBar());

    // refresh comes last because it uses the start bar's widgets without testing them for null.
    // With this view as the receiver, Qt ends the connection when the view is destroyed.
    connect(&controller, &TypingController::changed, this, &TypingIntroView::refresh);
    refresh();
}

void TypingIntroView::addHeader(QVBoxLayout *column, QWidget *content)
{
    const TypingSetDetail &set = m_controller.set();
    const QString languageLabel = typing_language::label(set.language);
    auto *back = new BackPill(QStringLiteral("Back"), [this] {
        if (m_onBack)
            m_onBack();
    });
    back->setObjectName(QStringLiteral("intro-back"));
    back->setToolTip(QStringLiteral("Back"));
    column->addWidget(back, 0, Qt::AlignLeft);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *title = styledText(set.title, TextStyles::headline().withWeight(QFont::Bold), content,
                             QStringLiteral("typing-title"));
    titleRow->addWidget(title, 1);
    titleRow->addWidget(new TagBadge(set.postName, Palette::blue, {}, true, content));
    // The print button keeps its callback for later, so the callback gets its own copy of the set
    // and does not lean on the controller.
    const TypingSetDetail setCopy = set;
    // The first argument joins the language and the title: "English" and "Set 1" give
    // "English_typing_Set 1". The paper is passed as a function, so its HTML is not made while the
    // page is being built.
    auto *print = makePrintButton(
        languageLabel + QStringLiteral("_typing_") + set.title,
        [setCopy] { return typingPaperHtml(setCopy); }, QStringLiteral("Print paper"), content);
    print->setObjectName(QStringLiteral("print-paper"));
    titleRow->addWidget(print);
    column->addLayout(titleRow);

    column->addWidget(styledText(
        languageLabel + QStringLiteral(" · ") + QString::number(set.wordCount) +
            QStringLiteral(" words · ") + typingMinutes(set.timeLimitSeconds) +
            QStringLiteral(" minutes · ") + formatScore(set.maxMarks) + QStringLiteral(" marks"),
        TextStyles::mutedBody(), content, QStringLiteral("typing-facts")));
    // Without a description no label is added, which avoids an empty row and its spacing.
    if (!set.description.isEmpty())
        column->addWidget(styledText(set.description, TextStyles::body(), content,
                                     QStringLiteral("typing-description")));
}

// The rules; for Nepali the one of the chosen typing style too.
QWidget *TypingIntroView::rulesCard(bool nepali, QWidget *content)
{
    auto [card, rules] =
        headedCard(QStringLiteral("The rules"), QStringLiteral("typing-rules"), content);
    QStringList texts = {
        QStringLiteral("Copy and paste do not work: the clipboard is emptied during the test."),
        QStringLiteral("A word is right only if it matches exactly, with its punctuation and "
                       "capital letters."),
        QStringLiteral("Word's spelling and auto-correct are switched off for the test and put "
                       "back afterwards."),
    };
    for (const QString &text : texts)
        rules->addWidget(styledText(QStringLiteral("•  ") + text, TextStyles::body(), card->child(),
                                    QStringLiteral("typing-rule")));
    if (nepali) {
        // Left empty because the wording depends on the typing style: refresh fills it in, and
        // must put the bullet in front itself to match the rules above. For other languages the
        // pointer stays null.
        m_languageRule =
            styledText(QString(), TextStyles::body(), card->child(), QStringLiteral("typing-rule"));
        rules->addWidget(m_languageRule);
    }
    return card;
}

// The two typing styles to choose from, with what each needs of the computer.
QWidget *TypingIntroView::nepaliCard(QWidget *content)
{
    auto [card, nepaliColumn] = headedCard(QStringLiteral("How will you type Nepali?"),
                                           QStringLiteral("nepali-typing"), content);
    QWidget *body = card->child();
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    m_unicodeTile = new StyleTile(QStringLiteral("keyboard"), QStringLiteral("Unicode"),
                                  QStringLiteral("The Windows Nepali keyboard."), body);
    m_unicodeTile->setObjectName(QStringLiteral("style-unicode"));
    // A tap marks nothing by itself. It tells the controller, and the tiles change when refresh
    // next reads the style back.
    m_unicodeTile->setOnTap([this] { m_controller.chooseStyle(NepaliStyle::unicode); });
    m_preetiTile =
        new StyleTile(QStringLiteral("font_download"), QStringLiteral("Preeti"),
                      QStringLiteral("The English keyboard with the Preeti font."), body);
    m_preetiTile->setObjectName(QStringLiteral("style-preeti"));
    m_preetiTile->setOnTap([this] { m_controller.chooseStyle(NepaliStyle::preeti); });
    tiles->addWidget(m_unicodeTile, 1);
    tiles->addWidget(m_preetiTile, 1);
    nepaliColumn->addLayout(tiles);
    // The help texts for both styles are built and stay in the layout; refresh shows the one that
    // fits the style. Changing the style therefore never rebuilds the card.
    m_preetiHelp =
        styledText(QStringLiteral("Type in Preeti as you always do. This app converts it "
                                  "to Unicode and marks that. The Preeti font must be "
                                  "installed on this computer."),
                   TextStyles::mutedBody(), body, QStringLiteral("preeti-help"));
    nepaliColumn->addWidget(m_preetiHelp);
    m_unicodeHelp =
        styledText(QStringLiteral("Windows needs the Nepali keyboard (Settings → Time & "
                                  "language → Language & region → Add a language → "
                                  "Nepali). Switch to it with Windows key + Space once "
                                  "Word is open."),
                   TextStyles::mutedBody(), body, QStringLiteral("unicode-help"));
    nepaliColumn->addWidget(m_unicodeHelp);
    auto *settings = new AppButton(QStringLiteral("Language settings"), body);
    settings->setObjectName(QStringLiteral("open-language-settings"));
    settings->setVariant(AppButtonVariant::outline);
    settings->setIconName(QStringLiteral("settings"));
    // The label for the problem is created further down, which works because the member is read at
    // the press and not when this callback is made. openTelling receives a copy of the function
    // and a weak pointer to the label.
    settings->setOnPressed([this] {
        startDetached(openTelling(m_openSettings, m_settingsProblem), lcTyping(),
                      "opening the language settings");
    });
    m_settingsButton = settings;
    nepaliColumn->addWidget(settings, 0, Qt::AlignLeft);
    m_settingsProblem = styledText(QString(), TextStyles::body().withColour(Palette::red), body,
                                   QStringLiteral("language-settings-problem"));
    // Hidden until an attempt to open the settings fails.
    m_settingsProblem->hide();
    nepaliColumn->addWidget(m_settingsProblem);
    return card;
}

// The bar under the page: why the last start failed, or when the timer starts, and Start.
QWidget *TypingIntroView::startBar()
{
    auto *bar = new FramedBox({Palette::panel, Palette::border, 0, Qt::TopEdge}, this);
    bar->setObjectName(QStringLiteral("typing-start-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 12, 24, 12);
    auto *barContent = new QWidget(bar);
    // The limit works together with the stretches of 1, 100 and 1 below. In a row 510 wide the
    // content gets about 500 and each side 5; in one 1032 wide it stops at 832 and each side takes
    // 100, so it stays centred.
    barContent->setMaximumWidth(832);
    auto *barLayout = new QHBoxLayout(barContent);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(14);
    barRow->addStretch(1);
    barRow->addWidget(barContent, 100);
    barRow->addStretch(1);

    m_problem = new QWidget(barContent);
    auto *problemRow = new QHBoxLayout(m_problem);
    problemRow->setContentsMargins(0, 0, 0, 0);
    problemRow->setSpacing(8);
    problemRow->addWidget(
        new IconGlyph(QStringLiteral("error_outline"), Palette::red, 18, m_problem), 0,
        Qt::AlignTop);
    m_problemText = styledText(QString(), TextStyles::body().withColour(Palette::red), m_problem,
                               QStringLiteral("typing-problem"));
    problemRow->addWidget(m_problemText, 1);
    // The problem and the timer line have the same stretch, and refresh shows exactly one of them.
    // Whichever is visible fills the row and holds the Start button at the right.
    barLayout->addWidget(m_problem, 1, Qt::AlignVCenter);
    m_timerLine =
        styledText(QStringLiteral("The timer starts as soon as Word has opened."),
                   TextStyles::mutedBody(), barContent, QStringLiteral("typing-timer-line"));
    barLayout->addWidget(m_timerLine, 1, Qt::AlignVCenter);
    auto *start = new AppButton(QStringLiteral("Start test"), barContent);
    start->setObjectName(QStringLiteral("typing-start"));
    start->setLarge(true);
    start->setIconName(QStringLiteral("play_arrow"));
    // The press cannot wait for the start to finish, so it runs detached. A problem that the
    // controller records comes back to the page through refresh.
    start->setOnPressed(
        [this] { startDetached(m_controller.start(), lcTyping(), "starting the typing test"); });
    barLayout->addWidget(start);
    return bar;
}

// Derives everything from the controller's present state and keeps none of its own, so it can be
// called at any time once the constructor has built the widgets, and as often as needed.
void TypingIntroView::refresh()
{
    // A style other than Preeti is treated as Unicode throughout.
    const bool preeti = m_controller.style() == NepaliStyle::preeti;
    if (m_languageRule)
        m_languageRule->setText(
            QStringLiteral("•  ") +
            (preeti ? QStringLiteral("Type in Preeti on the English keyboard: it is converted to "
                                     "Unicode and marked like Unicode typing.")
                    : QStringLiteral("Type in Unicode Devanagari with the Nepali keyboard of "
                                     "Windows (see below).")));
    // One test covers all the Nepali widgets used in this block, because nepaliCard creates them
    // together.
    if (m_unicodeTile) {
        m_unicodeTile->setSelected(!preeti);
        m_preetiTile->setSelected(preeti);
        m_preetiHelp->setVisible(preeti);
        m_unicodeHelp->setVisible(!preeti);
        m_settingsButton->setVisible(!preeti);
        // The message goes away along with the settings button it belongs to. Switching back to
        // Unicode shows the button again but not the old message.
        if (preeti)
            m_settingsProblem->hide();
    }
    // Without a problem the text is emptied and the timer line takes its place, so the message of
    // an earlier failed start does not linger.
    const auto &problem = m_controller.openProblem();
    m_problem->setVisible(problem.has_value());
    m_problemText->setText(problem.value_or(QString()));
    m_timerLine->setVisible(!problem.has_value());
}

} // namespace zp
