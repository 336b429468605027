/*
 * Shows a task set before the exam starts: its facts, tasks, starter files and rules, and a bar
 * with the Start button. The constructor builds the fixed parts once and keeps pointers to the
 * places that change; refresh then fills those from the controller's current state. Pressing Start
 * runs a coroutine that asks for consent to the recording and then hands over to the controller.
 * The view may be destroyed while that coroutine waits, so the coroutine checks that it still
 * exists before touching it again.
 */
#include "features/practical/set_details_view.h"

#include "core/async.h"
#include "core/categories.h"
#include "core/format.h"
#include "features/practical/exam_controller.h"
#include "features/practical/score_ring.h"
#include "kit/keyboard_scroll.h"
#include "kit/navigation/open_link.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/back_pill.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/divider.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "kit/widgets/tap_button.h"
#include "services/paper_printer_provider.h"
#include "services/print_paper.h"
#include "services/system_opener.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <array>

namespace zp {

namespace {

// Adds an "s" for every count but 1, so 0 gives "0 tasks" and 1 gives "1 task". It suits only
// words whose plural is formed that way.
QString plural(qsizetype n, const QString &word)
{
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}

// A small bordered pill with an icon and a text.
class FactChip final : public QWidget {
public:
    FactChip(const QString &icon, const QString &text, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("fact-chip"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 4, 12, 4);
        layout->setSpacing(6);
        layout->addWidget(new IconGlyph(icon, Palette::muted, 16, this));
        auto *label = styledText(text, TextStyles::smallText(), this);
        // The pill is meant for a single line; wrapped text would make it taller, and the corner
        // radius grows with the height.
        label->setWordWrap(false);
        label->setObjectName(QStringLiteral("fact-text"));
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // No fill is passed, so only the outline is drawn and the card behind shows through.
        painting::roundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                             std::nullopt, Palette::border);
    }
};

QWidget *factChip(const QString &icon, const QString &text, QWidget *parent)
{
    return new FactChip(icon, text, parent);
}

// One foldable group of tasks; open at first.
class CategorySection final : public FramedBox {
public:
    CategorySection(const QString &category, const QList<SetTask> &tasks, QWidget *parent)
        : FramedBox({std::nullopt, Palette::border, 10}, parent)
    {
        // The category key is part of the name, so each section of a set can be found by itself.
        setObjectName(QStringLiteral("category-") + category);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // A click focuses it, as it did a push button.
        auto *header = new TapArea(this, Qt::StrongFocus);
        header->setObjectName(QStringLiteral("section-header"));
        // The header is a child of this section and dies with it, so capturing this is sound.
        header->setOnTap([this] { toggle(); });
        auto *headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(14, 10, 14, 10);
        headerLayout->setSpacing(10);
        headerLayout->addWidget(
            new IconGlyph(categoryOf(category).icon, Palette::blue, 20, header));
        headerLayout->addWidget(styledText(categoryLabel(category), TextStyles::label(), header));
        // The header shows the total of the group's tasks: points of 2 and 2.5 add up to 4.5.
        double points = 0.0;
        for (const SetTask &task : tasks)
            points += task.maxPoints;
        auto *summary =
            styledText(plural(tasks.size(), QStringLiteral("task")) + QStringLiteral(" · ") +
                           formatScore(points) + QStringLiteral(" pts"),
                       TextStyles::smallText().withColour(Palette::muted), header);
        summary->setObjectName(QStringLiteral("section-summary"));
        headerLayout->addWidget(summary);
        headerLayout->addStretch();
        m_chevron = new IconGlyph(QStringLiteral("expand_more"), Palette::muted, 20, header);
        headerLayout->addWidget(m_chevron);
        // Read after the last header widget is added, because the layout's hint depends on its
        // contents. It keeps the header from being squeezed below them.
        header->setMinimumHeight(headerLayout->sizeHint().height());
        layout->addWidget(header);

        m_body = new QWidget(this);
        m_body->setObjectName(QStringLiteral("section-body"));
        auto *bodyLayout = new QVBoxLayout(m_body);
        bodyLayout->setContentsMargins(14, 4, 14, 10);
        bodyLayout->setSpacing(8);
        bodyLayout->addWidget(new Divider(m_body));
        for (const SetTask &task : tasks) {
            auto *row = new QWidget(m_body);
            row->setObjectName(QStringLiteral("task-row"));
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 4, 0, 4);
            rowLayout->setSpacing(10);
            auto *number = styledText(QString::number(task.number),
                                      TextStyles::body().withColour(Palette::muted), row);
            // One width for all numbers makes the instructions start at the same place in every
            // row, whether the number has one digit or two.
            number->setFixedWidth(28);
            rowLayout->addWidget(number, 0, Qt::AlignTop);
            rowLayout->addWidget(selectableText(task.instructions, TextStyles::body(), row), 1);
            auto *pts = styledText(formatScore(task.maxPoints) + QStringLiteral(" pts"),
                                   TextStyles::smallText().withColour(Palette::muted), row);
            pts->setObjectName(QStringLiteral("task-points"));
            rowLayout->addWidget(pts, 0, Qt::AlignTop);
            bodyLayout->addWidget(row);
        }
        layout->addWidget(m_body);

        // One animation serves both directions; toggle sets its ends before each run.
        m_fold = new QVariantAnimation(this);
        m_fold->setDuration(theme::kStateAnimationMs);
        m_fold->setEasingCurve(QEasingCurve::OutCubic);
        // t is the open share of the body, from 0 to 1. Capping the maximum height makes the
        // layout shrink or grow the body with it: with a hint of 200, t = 0.25 allows 50 pixels.
        // The hint is read at each step, so it follows the current contents.
        connect(m_fold, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            const double t = v.toDouble();
            m_body->setMaximumHeight(int(t * m_body->sizeHint().height()));
            m_chevron->setProperty("turn", t);
        });
        // The body is hidden only when the fold has ended; hiding it earlier would cut the closing
        // animation short. Once open, the height cap is lifted, otherwise text that wraps onto
        // more lines in a narrower window would be cut off.
        connect(m_fold, &QVariantAnimation::finished, this, [this] {
            m_body->setVisible(m_open);
            m_body->setMaximumHeight(m_open ? QWIDGETSIZE_MAX : 0);
        });
    }

    void toggle()
    {
        // Flipped before the animation starts, so that everything below and the finished handler
        // read the state being moved to.
        m_open = !m_open;
        m_chevron->setName(m_open ? QStringLiteral("expand_more")
                                  : QStringLiteral("chevron_right"));
        // A folded body is hidden, so it has to be shown again before its height can be seen
        // growing. When folding it is already visible and this changes nothing.
        m_body->setVisible(true);
        // start() does nothing on an animation that is still running, so a second click during a
        // fold has to stop it first. Stopping midway does not emit finished, so the interrupted
        // run cannot hide the body.
        m_fold->stop();
        m_fold->setStartValue(m_open ? 0.0 : 1.0);
        m_fold->setEndValue(m_open ? 1.0 : 0.0);
        m_fold->start();
    }

private:
    QWidget *m_body;
    IconGlyph *m_chevron;
    QVariantAnimation *m_fold;
    // The state the section is in or is moving to; it differs from what is on screen while the
    // fold runs.
    bool m_open = true;
};

// One rule with its icon. The two texts are joined with nothing between them, so rest has to bring
// its own leading space.
QWidget *ruleTile(const QString &icon, const QString &lead, const QString &rest, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new IconGlyph(icon, Palette::muted, 18, row), 0, Qt::AlignTop);
    // Lead and rest in one paragraph: escaped, so the texts stay plain.
    auto *label = new QLabel(row);
    label->setObjectName(QStringLiteral("rule"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // All four values go into a single arg() call, which replaces them in one pass. With chained
    // calls, a placeholder-like "%1" inside a rule's text could be replaced by a later value.
    label->setText(QStringLiteral("<span style=\"color:%1;font-weight:500\">%2</span>"
                                  "<span style=\"color:%3\">%4</span>")
                       .arg(Palette::bright.name(), lead.toHtmlEscaped(), Palette::muted.name(),
                            rest.toHtmlEscaped()));
    // The label's text() returns the markup, so the readable sentence is kept beside it as a
    // property.
    label->setProperty("plainText", QString(lead + rest));
    label->setFont(TextStyles::body().font());
    layout->addWidget(label, 1);
    return row;
}

// The set's size, points, time and starter files in chips.
QWidget *factChips(const SetDetail &set, QWidget *content)
{
    auto *facts = new QWidget(content);
    facts->setObjectName(QStringLiteral("facts"));
    auto *factFlow = new FlowLayout(facts, 8, 8);
    factFlow->addWidget(factChip(QStringLiteral("checklist"),
                                 plural(set.tasks.size(), QStringLiteral("task")), facts));
    factFlow->addWidget(factChip(QStringLiteral("star_outline"),
                                 QString::number(set.maxScore) + QStringLiteral(" points"), facts));
    factFlow->addWidget(factChip(QStringLiteral("timer"),
                                 formatMmSs(set.timeLimitSeconds) + QStringLiteral(" time limit"),
                                 facts));
    // A set without starter files gets no chip instead of one that says 0; the files card explains
    // that case.
    if (!set.assets.isEmpty())
        factFlow->addWidget(factChip(QStringLiteral("attach_file"),
                                     plural(set.assets.size(), QStringLiteral("starter file")),
                                     facts));
    return facts;
}

// The tasks by category, each category folding on its own.
QWidget *tasksCard(const SetDetail &set, QWidget *content)
{
    auto *card = new AppCard(content);
    card->setProminent(true);
    auto *tasksBody = new QWidget(card);
    auto *tasksLayout = new QVBoxLayout(tasksBody);
    tasksLayout->setContentsMargins(0, 0, 0, 0);
    tasksLayout->setSpacing(10);
    // Made without a parent: addLayout below places it in the card's layout. Its labels already
    // have tasksBody as their parent.
    auto *tasksHead = new QHBoxLayout;
    tasksHead->addWidget(styledText(QStringLiteral("Tasks"), TextStyles::title(), tasksBody));
    tasksHead->addStretch();
    // Always "tasks", one task included.
    auto *tasksSummary =
        styledText(QString::number(set.tasks.size()) + QStringLiteral(" tasks · ") +
                       QString::number(set.maxScore) + QStringLiteral(" points"),
                   TextStyles::smallText().withColour(Palette::muted), tasksBody);
    tasksSummary->setObjectName(QStringLiteral("tasks-summary"));
    tasksHead->addWidget(tasksSummary);
    tasksLayout->addLayout(tasksHead);
    // The groups come in display order with their tasks sorted, so the sections are added as they
    // come.
    for (const auto &[category, tasks] : groupTasks(set.tasks))
        tasksLayout->addWidget(new CategorySection(category, tasks, tasksBody));
    card->setChild(tasksBody);
    return card;
}

} // namespace

// Groups the tasks by category in a fixed order: first the known categories that lead, in their
// listed order, then the others in the order they first appear. Within a group the tasks run by
// number. If a and b lead, tasks x3, b2, a4, b1 give a: 4, then b: 1, 2, then x: 3. An empty list
// gives no groups.
QList<std::pair<QString, QList<SetTask>>> groupTasks(const QList<SetTask> &tasks)
{
    QStringList order;
    for (const TaskCategory &known : knownCategories()) {
        // A known category that does not lead is left out here, and so is placed later like an
        // unknown one.
        if (known.leadsGroups)
            order << known.key;
    }
    // Each category once, in the order the tasks bring them; this order decides where the
    // non-leading ones go.
    QStringList present;
    for (const SetTask &task : tasks) {
        if (!present.contains(task.category))
            present << task.category;
    }
    QStringList categories;
    for (const QString &c : order) {
        // Leading categories without a task are skipped, so no section is ever empty.
        if (present.contains(c))
            categories << c;
    }
    // Picks up whatever the leading list did not cover, so no task is lost because its category is
    // unknown.
    for (const QString &c : present) {
        if (!order.contains(c))
            categories << c;
    }
    QList<std::pair<QString, QList<SetTask>>> groups;
    for (const QString &c : categories) {
        QList<SetTask> group;
        for (const SetTask &task : tasks) {
            if (task.category == c)
                group << task;
        }
        // The sort is stable, so tasks that share a number keep the order they had in the set.
        std::stable_sort(group.begin(), group.end(),
                         [](const SetTask &a, const SetTask &b) { return a.number < b.number; });
        groups.append({c, group});
    }
    return groups;
}

QString categoryLabel(const QString &category)
{
    return categoryOf(category).label;
}

// The reason shown beside a Start button that cannot be used yet. The first match wins: a recorder
// problem is named before the files, since finished downloads alone would not help. An empty text
// means there is nothing to explain, and fillStartBar then hides the label.
QString startWaitingText(const ExamController &controller)
{
    if (controller.canStart())
        return {};
    if (controller.recorderProblem())
        return QStringLiteral("Fix the problem above to start.");
    // The file phases matter only for a set that has starter files; one without them never waits
    // for a download.
    const bool assets = !controller.set().assets.isEmpty();
    const FilesPhase files = controller.filesPhase();
    // Idle reads as downloading here, as it does in fillFiles, so the bar and the files card say
    // the same.
    if (assets && (files == FilesPhase::idle || files == FilesPhase::downloading))
        return QStringLiteral("Downloading the starter files…");
    if (assets && files == FilesPhase::failed)
        return QStringLiteral("The starter files are needed before you can start.");
    return {};
}

// The red notice used for both a failed download and a recorder problem. Its text can be selected,
// so that the user can copy the message.
ProblemBox::ProblemBox(const QString &text, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("problem-box"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *label = selectableText(text, TextStyles::body(), nullptr);
    label->setObjectName(QStringLiteral("problem-text"));
    layout->addWidget(new NoticeBanner(QStringLiteral("error"), QColor(0xEF, 0x44, 0x44), label,
                                       std::nullopt, this));
}

// The controller is held by reference and must outlive the direct uses in this view; handlers that
// may run later guard it with a QPointer. Every card and the bar have to exist before refresh,
// which writes into the layouts and widgets they store.
SetDetailsView::SetDetailsView(ExamController &controller, std::function<void()> onBack,
                               QWidget *parent)
    : QWidget(parent), m_controller(controller), m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("set-details"));
    const SetDetail &set = controller.set();
    const auto [outer, content, column] = addScrollingColumn(this, 900, 16);
    addHeader(column, content);
    column->addWidget(tasksCard(set, content));
    column->addWidget(filesCard(content));
    column->addWidget(rulesBox(set, content));
    column->addStretch(1);
    // The bar goes into the outer layout and not into the column with the cards, so it stays apart
    // from what scrolls.
    outer->addWidget(startBar());

    refresh();
}

// Builds the parts that depend on the set alone: Back, the title row, the description and the fact
// chips. refresh does not touch them.
void SetDetailsView::addHeader(QVBoxLayout *column, QWidget *content)
{
    const SetDetail &set = m_controller.set();
    auto *back = new BackPill(QStringLiteral("Back"), [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_onBack)
            m_onBack();
    });
    back->setObjectName(QStringLiteral("details-back"));
    back->setToolTip(QStringLiteral("Back"));
    column->addWidget(back, 0, Qt::AlignLeft);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *title = styledText(set.title, TextStyles::headline().withWeight(QFont::Bold), content);
    title->setObjectName(QStringLiteral("set-title"));
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(new TagBadge(set.postName, Palette::blue, {}, true, content));
    // The paper is built only when the button asks for it, so the closure owns a copy of the set
    // and does not rely on this view or the controller at that moment.
    const SetDetail setCopy = set;
    auto *print = makePrintButton(
        set.postName + u'_' + set.title, [setCopy] { return practicalPaperHtml(setCopy); },
        QStringLiteral("Print paper"), content);
    print->setObjectName(QStringLiteral("print-paper"));
    titleRow->addWidget(print);
    column->addLayout(titleRow);
    if (!set.description.isEmpty()) {
        auto *description = selectableText(set.description, TextStyles::mutedBody(), content);
        description->setObjectName(QStringLiteral("set-description"));
        column->addWidget(description);
    }
    column->addWidget(factChips(set, content));
}

// The starter files' card, filled by fillFiles.
QWidget *SetDetailsView::filesCard(QWidget *content)
{
    auto *card = new AppCard(content);
    card->setProminent(true);
    // The body and its layout are kept as members because fillFiles empties and refills them at
    // each refresh. The card around them stays the same.
    m_filesBody = new QWidget(card);
    m_filesLayout = new QVBoxLayout(m_filesBody);
    m_filesLayout->setContentsMargins(0, 0, 0, 0);
    m_filesLayout->setSpacing(10);
    card->setChild(m_filesBody);
    return card;
}

// What to know before starting; a recorder's problem shows at its end.
QWidget *SetDetailsView::rulesBox(const SetDetail &set, QWidget *content)
{
    auto *rules = new FramedBox({std::nullopt, Palette::border, 10}, content);
    rules->setObjectName(QStringLiteral("before-you-start"));
    // Kept as a member so that fillProblem can add its box after the rules later on.
    m_rulesLayout = new QVBoxLayout(rules);
    m_rulesLayout->setContentsMargins(16, 14, 16, 14);
    m_rulesLayout->setSpacing(10);
    m_rulesLayout->addWidget(
        styledText(QStringLiteral("Before you start"), TextStyles::title(), rules));
    const QString limit = formatMmSs(set.timeLimitSeconds);
    // Each row holds the icon, the lead in bright text and the rest in muted text. The rest starts
    // with a space because ruleTile joins the two directly.
    const std::array<std::array<QString, 3>, 6> ruleTexts = {{
        {QStringLiteral("timer"),
         QStringLiteral("You have ") + limit + QStringLiteral(" for all tasks."),
         QStringLiteral(" The clock starts when you press Start.")},
        {QStringLiteral("videocam"), QStringLiteral("Your whole screen is recorded"),
         QStringLiteral(" and graded by our system against the marking rubric.")},
        {QStringLiteral("picture_in_picture"),
         QStringLiteral("This window shrinks to a timer panel"),
         QStringLiteral(" that stays on top. Do the tasks in any order.")},
        {QStringLiteral("save"), QStringLiteral("Save your work as you go."),
         QStringLiteral(" Graders check the final state of your files.")},
        {QStringLiteral("zoom_in"),
         QStringLiteral("Keep Word, Excel and PowerPoint at 100% zoom or larger."),
         QStringLiteral(
             " Our system reads your screen recording, and small text cannot be checked.")},
        {QStringLiteral("stop_circle"), QStringLiteral("When the timer hits 00:00"),
         QStringLiteral(" the recording stops and uploads automatically.")},
    }};
    for (const auto &[icon, lead, rest] : ruleTexts)
        m_rulesLayout->addWidget(ruleTile(icon, lead, rest, rules));
    return rules;
}

// The bar under the page: why Start waits, and Start.
QWidget *SetDetailsView::startBar()
{
    // Both the text and the button start out unset: fillStartBar decides whether the label shows
    // and whether a press does anything.
    auto *bar = new FramedBox({Palette::panel, Palette::border, 0, Qt::TopEdge}, this);
    bar->setObjectName(QStringLiteral("start-bar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(24, 12, 24, 12);
    barLayout->setSpacing(14);
    barLayout->addStretch();
    m_waiting = styledText(QString(), TextStyles::smallText().withColour(Palette::muted), bar);
    m_waiting->setObjectName(QStringLiteral("start-waiting"));
    barLayout->addWidget(m_waiting);
    m_startButton = new AppButton(QStringLiteral("Start exam"), bar);
    m_startButton->setObjectName(QStringLiteral("start-exam"));
    m_startButton->setLarge(true);
    m_startButton->setIconName(QStringLiteral("play_arrow"));
    barLayout->addWidget(m_startButton);
    return bar;
}

// Redraws everything that depends on the controller's state. It can be called any number of times,
// since each part replaces what it showed before. The constructor connects to no signal of the
// controller, so the code that follows its changes has to call this.
void SetDetailsView::refresh()
{
    fillFiles();
    fillProblem();
    fillStartBar();
}

void SetDetailsView::fillFiles()
{
    // The card is rebuilt from nothing each time, so no widget of an earlier phase can stay
    // behind.
    zp::clearLayout(m_filesLayout);
    QWidget *parent = m_filesBody;
    m_filesLayout->addWidget(
        styledText(QStringLiteral("Starter files"), TextStyles::title(), parent));
    const SetDetail &set = m_controller.set();
    // A single row stands for the current phase, and its object name says which one it is.
    auto *state = new QWidget(parent);
    auto *row = new QHBoxLayout(state);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Checked before the phase, because without starter files the phase has nothing to tell.
    if (set.assets.isEmpty()) {
        state->setObjectName(QStringLiteral("files-none"));
        row->addWidget(
            styledText(QStringLiteral("This set has no starter files: create your own documents."),
                       TextStyles::mutedBody(), state));
        m_filesLayout->addWidget(state);
        return;
    }
    switch (m_controller.filesPhase()) {
    // Idle is shown as downloading, so the card does not change its look when the download begins.
    case FilesPhase::idle:
    case FilesPhase::downloading: {
        state->setObjectName(QStringLiteral("files-downloading"));
        // At 0 the ring would be an empty circle that looks stuck, so a spinner runs until there
        // is some progress to show.
        if (m_controller.filesProgress() > 0) {
            auto *ring = new ScoreRing(18, state);
            ring->setObjectName(QStringLiteral("files-ring"));
            ring->setValue(m_controller.filesProgress());
            row->addWidget(ring);
        } else {
            row->addWidget(new BusySpinner(18, state));
        }
        row->addWidget(
            styledText(QStringLiteral("Downloading starter files…"), TextStyles::body(), state));
        row->addStretch();
        m_filesLayout->addWidget(state);
        return;
    }
    case FilesPhase::failed: {
        state->setObjectName(QStringLiteral("files-failed"));
        // A widget can have only one layout, and Qt refuses a second. The horizontal row is still
        // empty here, so it is removed to make room for the column.
        delete row;
        auto *column = new QVBoxLayout(state);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(new ProblemBox(m_controller.filesError().value_or(QStringLiteral(
                                             "Could not download the starter files.")),
                                         state));
        auto *retry = new AppButton(QStringLiteral("Try again"), state);
        retry->setObjectName(QStringLiteral("files-retry"));
        retry->setVariant(AppButtonVariant::outline);
        retry->setIconName(QStringLiteral("refresh"));
        // The press comes later, when the controller may be gone. The QPointer then turns null and
        // the press does nothing.
        QPointer<ExamController> controller(&m_controller);
        retry->setOnPressed([controller] {
            if (controller)
                zp::startDetached(controller->prepareFiles(), lcPractical(),
                                  "downloading the starter files");
        });
        column->addWidget(retry, 0, Qt::AlignLeft);
        m_filesLayout->addWidget(state);
        return;
    }
    // Ready leaves the switch, and the code below it builds that state.
    case FilesPhase::ready:
        break;
    }
    state->setObjectName(QStringLiteral("files-ready"));
    row->addWidget(new IconGlyph(QStringLiteral("check_circle"), Palette::green, 20, state));
    auto *savedTo = styledText(QStringLiteral("Saved to "), TextStyles::body(), state);
    savedTo->setWordWrap(false);
    row->addWidget(savedTo);
    const std::optional<QString> folder = m_controller.filesFolder();
    auto *path = selectableText(folder.value_or(QString()), TextStyles::body(), state);
    path->setObjectName(QStringLiteral("files-folder"));
    // The stretch lets the path take the spare width, which keeps the button at the right end.
    row->addWidget(path, 1);
    // Without a folder there is nothing to open, so the path stays empty and the button is left
    // out.
    if (folder) {
        auto *open = new AppButton(QStringLiteral("Open folder"), state);
        open->setObjectName(QStringLiteral("files-open-folder"));
        open->setVariant(AppButtonVariant::ghost);
        open->setIconName(QStringLiteral("folder_open"));
        QPointer<ExamController> controller(&m_controller);
        // openLocation's result goes to tellIfNotOpened together with the button. The raw pointer
        // is sound here, as the handler belongs to that same button.
        open->setOnPressed([controller, open] {
            if (controller)
                tellIfNotOpened(open, controller->openLocation(PlaceKind::examFolder));
        });
        row->addWidget(open);
    }
    m_filesLayout->addWidget(state);
    auto *chips = new QWidget(parent);
    auto *flow = new FlowLayout(chips, 8, 8);
    // One chip for each starter file, in the set's order, so the user can compare them with the
    // folder.
    for (const SetAsset &asset : set.assets)
        flow->addWidget(factChip(QStringLiteral("insert_drive_file"), asset.filename, chips));
    m_filesLayout->addWidget(chips);
}

void SetDetailsView::fillProblem()
{
    // The old box is taken out first, so repeated refreshes do not pile up boxes, and a solved
    // problem leaves the page.
    removeFromLayout(m_rulesLayout, m_problem);
    if (const auto &problem = m_controller.recorderProblem()) {
        // The parent is the rules box itself, reached through its layout, so the problem appears
        // inside the frame and after the last rule.
        m_problem = new ProblemBox(*problem, m_rulesLayout->parentWidget());
        m_rulesLayout->addWidget(m_problem);
    }
}

// Brings the text and the button in line with the controller and with m_startRunning. start calls
// it both when it begins and when it ends.
void SetDetailsView::fillStartBar()
{
    const QString waiting = startWaitingText(m_controller);
    m_waiting->setText(waiting);
    // Hiding the empty label also removes the spacing it would take beside the button.
    m_waiting->setVisible(!waiting.isEmpty());
    m_startButton->setBusy(m_startRunning);
    // The handler is set only when a press may start the exam. While a start is running it is
    // taken away, so a second press cannot begin another one.
    if (m_controller.canStart() && !m_startRunning)
        m_startButton->setOnPressed(
            [this] { zp::startDetached(start(), lcPractical(), "starting the exam"); });
    else
        m_startButton->setOnPressed({});
}

// Asks for consent and then starts the exam. Each co_await gives control back to the event loop,
// during which the page may close, so this view and the controller are watched through QPointers
// and checked after each wait.
QCoro::Task<void> SetDetailsView::start()
{
    const QPointer<SetDetailsView> self(this);
    QPointer<ExamController> controller(&m_controller);
    // Set before the first wait, so that the button is already busy while the question is open.
    m_startRunning = true;
    fillStartBar();
    // Starts as no, and only an answer from the prompt can change it. If the container supplies no
    // prompt, the exam does not start.
    bool yes = false;
    try {
        if (const RecordingConsentPrompt ask = Container::of(this).read(recordingConsentProvider))
            yes = co_await ask(this);
    } catch (...) {
        yes = false; // a consent that could not be asked counts as no
    }
    // Must come before any use of a member: if the view is gone, this would point to freed memory.
    // Without the controller there is nothing left to start.
    if (!self || !controller)
        co_return;
    if (yes) {
        try {
            co_await controller->start(); // the page swaps this view out as the phase moves on
        } catch (...) {
            // The controller reports its own failures as state.
        }
        // A successful start usually replaces this view, so its flag and its button may no longer
        // exist. The check also covers the path through the catch.
        if (!self)
            co_return;
    }
    // Reached when the user said no, or when the start returned with this view still in place. The
    // button gets its handler back if the controller can still start.
    m_startRunning = false;
    fillStartBar();
}

} // namespace zp
