/*
 * Builds the panel a candidate sees during an exam and keeps its clock, bar and folder line
 * current. The constructor creates all the widgets once; after that refresh() pulls the remaining
 * seconds, the limit and the folder from the ExamController and hands them to the small painting
 * widgets defined here. No timer in this code drives the clock, so refresh() has to be called
 * whenever those values change. Button handlers hold the controller through a QPointer, but
 * refresh() uses a plain reference, so the controller must be alive for each call of it.
 */
#include "features/practical/timer_panel.h"

#include "core/async.h"
#include "core/categories.h"
#include "core/format.h"
#include "features/practical/exam_controller.h"
#include "features/practical/task_actions.h"
#include "kit/navigation/open_link.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/divider.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/move_handle.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tap_button.h"
#include "kit/widgets/visible_scrollbar.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zp {

// The comparisons are strict, so a limit itself already counts as the more urgent colour: exactly
// 120 gives amber, exactly 30 gives red, and so do zero and negative values. refresh() compares
// the result with Palette::bright, so that value also stands for "no hurry" there.
QColor remainingTimeColour(int remainingSeconds)
{
    if (remainingSeconds > 120)
        return Palette::bright;
    if (remainingSeconds > 30)
        return Palette::amber;
    return Palette::red;
}

double timeUsedShare(int remainingSeconds, qint64 limitSeconds)
{
    if (limitSeconds <= 0)
        return 1.0; // 1 - r/0 is not a number
    // With 90 s left of 600 this is 1 - 0.15 = 0.85. The clamp covers a remainder above the limit,
    // which would give a negative share, and one below zero, which would exceed 1. Without the
    // casts the division would drop its fraction.
    return std::clamp(1.0 - double(remainingSeconds) / double(limitSeconds), 0.0, 1.0);
}

RecDot::RecDot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rec-dot"));
    setFixedSize(10, 10);
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(1800);
    // The pulse starts and ends at the same opacity and peaks halfway, at 900 ms, so the endless
    // loop shows no jump where one round meets the next.
    m_pulse->setStartValue(0.25);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.25);
    m_pulse->setLoopCount(-1);
    // The animation does not draw: each step stores the opacity and asks for a repaint, and
    // paintEvent() reads the stored value.
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    m_pulse->start();
}

void RecDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::red);
    p.drawEllipse(rect());
}

// The bar under the clock, filled from the left. It keeps the last share and colour it was given
// and works out the filled width while painting, so a resize needs no new set().
class TimeBar final : public QWidget {
public:
    explicit TimeBar(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("time-bar"));
        setFixedHeight(4);
    }
    void set(double share, const QColor &colour)
    {
        m_share = share;
        m_colour = colour;
        update();
    }
    [[nodiscard]] double share() const { return m_share; }
    [[nodiscard]] QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::border);
        // At a width of 300 and a share of 0.85 the fill is 255 wide. The floating-point rectangle
        // keeps fractions of a pixel that an integer one would lose.
        p.fillRect(QRectF(0, 0, width() * m_share, height()), m_colour);
    }

private:
    double m_share = 0.0;
    QColor m_colour = Palette::blue;
};

// The remaining time with every character in a cell of the widest digit, so it never jitters.
class DigitClock final : public QWidget {
public:
    explicit DigitClock(QWidget *parent) : QWidget(parent)
    {
        setFont(TextStyles::headline().withSize(28).withWeight(QFont::Bold).font());
    }
    void set(const QString &text, const QColor &colour)
    {
        m_text = text;
        m_colour = colour;
        // The size hint depends on the number of characters, so the layout must ask again when a
        // text grows from, say, five to six of them.
        updateGeometry();
        update();
    }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // At least five cells are reserved, the length of "00:00", so the header has its room
        // before the first set() and a shorter text does not shrink it.
        return {cell() * int(std::max<qsizetype>(m_text.size(), 5)), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(m_colour);
        p.setFont(font());
        const int w = cell();
        // The text is right-aligned: with cells of 18 and a width of 100, five characters take 90
        // and start at 10. If the widget is too narrow, x turns negative and the leading
        // characters are cut off, not the seconds.
        int x = width() - w * int(m_text.size());
        for (const QChar ch : m_text) {
            p.drawText(QRect(x, 0, w, height()), Qt::AlignCenter, QString(ch));
            x += w;
        }
    }

private:
    [[nodiscard]] int cell() const
    {
        const QFontMetrics metrics(font());
        int widest = 0;
        // Digits alone are measured; the colon is centred in a cell of the same width. Measuring
        // at each call keeps the cell right after a change of font.
        for (char d = '0'; d <= '9'; ++d)
            widest = std::max(widest, metrics.horizontalAdvance(QChar::fromLatin1(d)));
        return widest;
    }
    QString m_text;
    QColor m_colour = Palette::bright;
};

namespace {

// The line that opens the exam folder: its text and icon, with a tint while hovered or focused.
class FolderLine final : public TapButton {
public:
    using TapButton::TapButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Icon and path are child widgets that paint themselves, so there is nothing to draw here
        // in the idle state.
        if (!isHovered() && !hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Hover gives the tint alone; keyboard focus adds the blue outline, so the two can be told
        // apart.
        painting::roundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::kRadius,
                             Palette::hoverTint,
                             hasFocus() ? std::optional<QColor>(Palette::blue) : std::nullopt);
    }
};

// Builds the scrolling list once, from the set as it is now: each task gets its numbered text and,
// where actionsForTask() yields something, a wrapping row of buttons. refresh() does not touch it,
// so a changed set would need a new panel.
QWidget *taskList(ExamController &controller, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("exam-task-list"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VisibleScrollbar::attach(area);
    auto *list = new QWidget(area);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(14);
    const SetDetail &set = controller.set();
    // Worked out once for the whole set, because actionsForTask() needs to know for each task
    // which files belong to other tasks.
    const QHash<QString, qint64> fileTasks = firstTaskOfEachFile(set);
    // The handlers below may be called after the controller is gone; the QPointer is null by then
    // and the press does nothing.
    QPointer<ExamController> guard(&controller);
    for (const SetTask &task : set.tasks) {
        auto *text =
            styledText(QString::number(task.number) + QStringLiteral(". ") + task.instructions,
                       TextStyles::body(), list);
        text->setWordWrap(true);
        // Devanagari stacks vowel signs and other marks above and below the letters, which would
        // crowd each other at the normal line height.
        if (hasDevanagari(task.instructions))
            text->setLineHeight(1.7);
        text->setObjectName(QStringLiteral("exam-task-%1").arg(task.number));
        layout->addWidget(text);
        const TaskActions actions = actionsForTask(set, task, fileTasks);
        // A task without actions ends here, so no empty row adds its spacing to the list.
        if (actions.empty())
            continue;
        auto *buttons = new QWidget(list);
        auto *flow = new FlowLayout(buttons, 6, 6);
        for (const auto &action : actions) {
            auto *button = new AppButton(QString(), buttons);
            button->setVariant(AppButtonVariant::outline);
            // TaskAction carries no kind of its own, so the cast tells them apart. A new subclass
            // needs a branch here to get its label, icon and handler.
            if (const auto *file = dynamic_cast<const OpenFileAction *>(action.get())) {
                const QString name = file->fileName;
                button->setLabel(QStringLiteral("Open ") + name);
                button->setObjectName(QStringLiteral("open-file-%1-%2").arg(task.number).arg(name));
                // The icon follows the file's own extension, so a workbook listed under a word
                // task shows the excel icon. A file of no known category falls back to that of its
                // task.
                button->setIconName(categoryOf(categoryOfFile(name).value_or(task.category)).icon);
                button->setOnPressed([guard, name, button] {
                    if (guard)
                        tellIfNotOpened(button, guard->openStarterFile(name));
                });
            } else if (const auto *place = dynamic_cast<const OpenLocationAction *>(action.get())) {
                const PlaceKind where = place->place;
                button->setLabel(QStringLiteral("Open location"));
                button->setObjectName(QStringLiteral("open-location-%1").arg(task.number));
                button->setIconName(QStringLiteral("folder_open"));
                button->setOnPressed([guard, where, button] {
                    if (guard)
                        tellIfNotOpened(button, guard->openLocation(where));
                });
            }
            flow->addWidget(button);
        }
        layout->addWidget(buttons);
    }
    // Takes the leftover height, so that a short list stays at the top instead of spreading out.
    layout->addStretch(1);
    area->setWidget(list);
    return area;
}

} // namespace

TimerPanel::TimerPanel(ExamController &controller, std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("timer-panel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(10);

    // The panel has no title bar: its header moves the window.
    m_header = new MoveHandle(this);
    m_header->setObjectName(QStringLiteral("panel-drag"));
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(new RecDot(m_header));
    auto *recording = styledText(QStringLiteral("Recording"), TextStyles::label(), m_header);
    recording->setWordWrap(false);
    header->addWidget(recording);
    header->addStretch();
    m_time = new DigitClock(m_header);
    m_time->setObjectName(QStringLiteral("exam-time"));
    header->addWidget(m_time);
    layout->addWidget(m_header);
    m_bar = new TimeBar(this);
    layout->addWidget(m_bar);
    auto *note = styledText(QStringLiteral("Recording stops and uploads automatically at 00:00"),
                            TextStyles::smallText().withColour(Palette::muted), this);
    note->setAlignment(Qt::AlignHCenter);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(new Divider(this));
    auto *title = styledText(controller.set().title, TextStyles::label(), this);
    title->setWordWrap(true);
    layout->addWidget(title);

    // The whole path, on as many lines as it takes: its last part, the time stamp, tells folders
    // of the same day apart.
    auto *folder = new FolderLine(this);
    folder->setObjectName(QStringLiteral("open-exam-folder"));
    // The path wraps onto more lines as the panel gets narrower, so the line declares that its
    // height depends on its width.
    QSizePolicy grows(QSizePolicy::Preferred, QSizePolicy::Preferred);
    grows.setHeightForWidth(true);
    folder->setSizePolicy(grows);
    auto *folderRow = new QHBoxLayout(folder);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->setSpacing(6);
    folderRow->addWidget(new IconGlyph(QStringLiteral("folder"), Palette::blue, 16, folder), 0,
                         Qt::AlignTop);
    m_folderText = styledText(QString(), TextStyles::smallText().withColour(Palette::blue), folder);
    m_folderText->setObjectName(QStringLiteral("open-exam-folder-text"));
    folderRow->addWidget(m_folderText, 1);
    QPointer<ExamController> guard(&controller);
    // Capturing the panel itself is fine because the line is its child and goes with it; the
    // controller has a lifetime of its own and is checked.
    folder->setOnTap([this, guard] {
        if (guard)
            tellIfNotOpened(this, guard->openLocation(PlaceKind::examFolder));
    });
    m_folder = folder;
    layout->addWidget(folder);

    // The list is the one stretching row: it takes the spare height and scrolls, while the clock
    // above and the finish button below stay in view.
    layout->addWidget(taskList(controller, this), 1);
    auto *finish = new AppButton(QStringLiteral("Finish early"), this);
    finish->setObjectName(QStringLiteral("finish-early"));
    finish->setVariant(AppButtonVariant::outline);
    finish->setIconName(QStringLiteral("flag"));
    finish->setOnPressed(std::move(onFinish));
    layout->addWidget(finish);
    // Has to come after the widgets are built, since it writes to the clock, the bar and the
    // folder line. Until then the path text is empty.
    refresh();
}

void TimerPanel::refresh()
{
    const int remaining = m_controller.remainingSeconds();
    const QColor colour = remainingTimeColour(remaining);
    m_time->set(formatMmSs(remaining), colour);
    // The bar is blue while the clock has its normal colour and follows it into amber and red.
    // With 90 s left of 600 both are amber and the bar is at 0.85.
    m_bar->set(timeUsedShare(remaining, m_controller.set().timeLimitSeconds),
               colour == Palette::bright ? Palette::blue : colour);
    const std::optional<QString> &folder = m_controller.filesFolder();
    // Without a folder the whole line is hidden, so the bare "Files: " set below is not seen.
    m_folder->setVisible(folder.has_value());
    m_folderText->setText(QStringLiteral("Files: ") + folder.value_or(QString()));
}

// This and the getters below read back what the child widgets hold, so they report the state of
// the last refresh(), not the controller's present one.
QString TimerPanel::timeText() const
{
    return m_time->text();
}
QColor TimerPanel::timeColour() const
{
    return m_time->colour();
}
QColor TimerPanel::barColour() const
{
    return m_bar->colour();
}
double TimerPanel::barShare() const
{
    return m_bar->share();
}

} // namespace zp
