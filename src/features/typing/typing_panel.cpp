/*
 * Builds the docked panel that a candidate sees while typing and keeps it in step with a
 * TypingController. The constructor stacks the parts from top to bottom, connects refresh to the
 * controller's changed signal and calls it once by hand, so that the panel starts with real
 * values. refresh pushes the time, the figures, the notices and the word states into the widgets;
 * when the current word has moved it queues followCurrent, which slides the passage's scroll bar.
 * The widgets must all exist before the first refresh, because it uses their pointers unchecked.
 */
#include "features/typing/typing_panel.h"

#include "core/format.h"
#include "features/typing/fit_text.h"
#include "features/typing/typing_clock.h"
#include "features/typing/typing_progress_bar.h"
#include "features/typing/typing_texts.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/move_handle.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/visible_scrollbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zp {

// The tests must run from the larger limit down: 90 also passes the second one and would turn
// amber if that came first. Zero and negative values fall through to red.
QColor typingTimerColour(qint64 remainingSeconds)
{
    if (remainingSeconds > 60)
        return Palette::bright;
    if (remainingSeconds > 30)
        return Palette::amber;
    return Palette::red;
}

// Scaling by ten moves the first decimal into the whole part: 27.46 becomes 274.6, rounds to 275
// and comes back as 27.5.
QString typingSpeedText(double cwpm)
{
    return formatScore(std::round(cwpm * 10.0) / 10.0);
}

namespace {

// A bordered box, drawn rather than styled so that children keep their own looks.
const PanelLook kBorderBox{Palette::panel, Palette::border, theme::kRadius, 0.5};

} // namespace

// The controller is kept by reference, so it must outlive the panel. An empty onFinish is allowed:
// the Finish button then does nothing.
TypingPanel::TypingPanel(TypingController &controller, std::function<void()> onFinish,
                         QWidget *parent)
    : QWidget(parent), m_controller(controller), m_onFinish(std::move(onFinish))
{
    setObjectName(QStringLiteral("typing-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    m_bar = new TypingProgressBar(this);
    column->addWidget(m_bar);
    column->addWidget(buildStats());
    auto *tip = styledText(
        QStringLiteral("Some red words are drawn apart by the Preeti keys you used. A conjunct "
                       "with ra is typed with the | key (प्र is k|), and रु / रू have keys of their "
                       "own."),
        TextStyles::smallText().withColour(Palette::muted));
    // Both banners stay in the column for good and refresh only shows or hides them; a hidden
    // widget takes no room in a box layout, so the passage gets the space back.
    m_drawnApart =
        new NoticeBanner(QStringLiteral("info_outline"), Palette::red, tip, std::nullopt, this);
    m_drawnApart->setObjectName(QStringLiteral("drawn-apart-tip"));
    column->addWidget(m_drawnApart);

    m_noticeText = styledText(QString(), TextStyles::body());
    m_noticeText->setObjectName(QStringLiteral("typing-notice-text"));
    m_notice = new NoticeBanner(QStringLiteral("info_outline"), Palette::amber, m_noticeText,
                                std::nullopt, this);
    m_notice->setObjectName(QStringLiteral("typing-notice"));
    column->addWidget(m_notice);

    // The only row with a stretch factor, so spare height goes to the passage while the other rows
    // keep theirs.
    column->addWidget(buildPassage(), 1);
    // Has to follow buildPassage, which sets m_scroll. The animation writes the scroll bar's
    // "value" property.
    m_follow = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_follow->setDuration(kFollowMs);
    m_follow->setEasingCurve(QEasingCurve::OutCubic);

    column->addLayout(buildFooter());

    // With the panel as receiver, Qt drops the connection when the panel is destroyed, so a
    // controller that lives longer does not call into it.
    connect(&controller, &TypingController::changed, this, &TypingPanel::refresh);
    refresh();
}

// The language, the time left, and the handle that moves the docked window.
QWidget *TypingPanel::buildHeader()
{
    const TypingSetDetail &set = m_controller.set();
    // The docked panel has no title bar: its header moves the window.
    auto *header = new MoveHandle(this);
    header->setObjectName(QStringLiteral("typing-drag-handle"));
    header->setCursor(Qt::SizeAllCursor);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(
        new IconGlyph(QStringLiteral("keyboard_alt_outlined"), Palette::blue, 20, header));
    auto *title = styledText(typing_language::label(set.language) + QStringLiteral(" typing"),
                             TextStyles::label(), header);
    title->setObjectName(QStringLiteral("typing-panel-title"));
    title->setWordWrap(false);
    // The stretch gives the title the free width and so keeps the clock at the right edge.
    headerRow->addWidget(title, 1);
    m_timer = new TypingClock(header);
    m_timer->setObjectName(QStringLiteral("typing-timer"));
    headerRow->addWidget(m_timer);
    return header;
}

// The live figures in five cells.
QWidget *TypingPanel::buildStats()
{
    auto *stats = new RoundedPanel(kBorderBox, this);
    stats->setObjectName(QStringLiteral("typing-stats"));
    auto *statsRow = new QHBoxLayout(stats);
    statsRow->setContentsMargins(6, 8, 6, 8);
    statsRow->setSpacing(4);
    // Builds one value over its caption and returns the value label, which the caller stores for
    // refresh to fill; the caption never changes.
    const auto cell = [&](const QString &name, const QString &key, int weight) {
        auto *box = new QWidget(stats);
        auto *cellColumn = new QVBoxLayout(box);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(0);
        auto *value =
            new FitText(TextStyles::label().withWeight(QFont::DemiBold).withSize(16), box);
        value->setObjectName(key);
        auto *caption =
            new FitText(TextStyles::smallText().withSize(11).withColour(Palette::muted), box);
        caption->setText(name);
        cellColumn->addWidget(value);
        cellColumn->addWidget(caption);
        // Ignoring the width hint lets the weights alone divide the row, so cells do not shift as
        // figures grow. With weights 2, 2, 2, 2 and 3, a free width of 330 gives four cells of 60
        // and one of 90 for the longer "marks / maximum" text.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        statsRow->addWidget(box, weight);
        return value;
    };
    m_typed = cell(QStringLiteral("typed"), QStringLiteral("stat-typed"), 2);
    m_correct = cell(QStringLiteral("correct"), QStringLiteral("stat-correct"), 2);
    m_correct->setColour(Palette::green);
    m_wrong = cell(QStringLiteral("wrong"), QStringLiteral("stat-wrong"), 2);
    m_cwpm = cell(QStringLiteral("words/min"), QStringLiteral("stat-cwpm"), 2);
    m_marks = cell(QStringLiteral("marks"), QStringLiteral("stat-marks"), 3);
    return stats;
}

// The passage in its own scrolling box, scrolled to follow the current word.
QWidget *TypingPanel::buildPassage()
{
    const TypingSetDetail &set = m_controller.set();
    auto *passageBox = new RoundedPanel(kBorderBox, this);
    auto *passageColumn = new QVBoxLayout(passageBox);
    passageColumn->setContentsMargins(1, 1, 1, 1);
    m_scroll = new QScrollArea(passageBox);
    m_scroll->setObjectName(QStringLiteral("typing-text"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget takes the viewport's width, and the passage wraps to it; its height comes
    // from the minimum height that TypingPassageView::layoutFor sets.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went could change the viewport's width and make the words wrap anew.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(m_scroll);
    inner->setAutoFillBackground(false);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(12, 10, 12, 10);
    m_passage = new TypingPassageView(set.paragraphs, set.language, inner);
    innerColumn->addWidget(m_passage);
    // Takes up the height left under a short passage, which would otherwise be spread over the
    // column.
    innerColumn->addStretch(1);
    m_scroll->setWidget(inner);
    VisibleScrollbar::attach(m_scroll);
    passageColumn->addWidget(m_scroll);
    return passageBox;
}

// Returns a bare layout, which the constructor's addLayout adopts. A layout owns no widgets, so
// the hint and the button are given the panel as their parent here.
QBoxLayout *TypingPanel::buildFooter()
{
    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    auto *hint = styledText(QStringLiteral("Type the text above in Word. Copy and paste are off."),
                            TextStyles::smallText().withColour(Palette::muted), this);
    footer->addWidget(hint, 1);
    auto *finish = new AppButton(QStringLiteral("Finish"), this);
    finish->setObjectName(QStringLiteral("typing-finish"));
    finish->setVariant(AppButtonVariant::outline);
    // Calling an empty std::function throws, hence the test at the press.
    finish->setOnPressed([this] {
        if (m_onFinish)
            m_onFinish();
    });
    footer->addWidget(finish);
    return footer;
}

void TypingPanel::refresh()
{
    const TypingSetDetail &set = m_controller.set();
    const qint64 remaining = m_controller.remainingSeconds();
    const QColor timerColour = typingTimerColour(remaining);
    m_timer->setText(formatMmSs(remaining));
    m_timer->setColor(timerColour);
    // A set without a time limit shows an empty bar instead of dividing by zero. With a limit of
    // 600 s and 150 s left, the share used is 0.75.
    const double used =
        set.timeLimitSeconds > 0 ? 1.0 - double(remaining) / double(set.timeLimitSeconds) : 0.0;
    // The bar is blue for as long as the clock is in its plain text colour, then turns amber and
    // red together with it.
    m_bar->setValue(used, timerColour == Palette::bright ? Palette::blue : timerColour);

    const TypingReading &reading = m_controller.reading();
    m_typed->setText(QString::number(reading.typedWords));
    m_correct->setText(QString::number(reading.correctWords));
    m_wrong->setText(QString::number(reading.wrongWords));
    m_wrong->setColour(reading.wrongWords > 0 ? Palette::red : Palette::bright);
    const double cwpm = m_controller.liveCwpm();
    m_cwpm->setText(typingSpeedText(cwpm));
    // Takes the unrounded speed, not the one shown beside it: 27.46 reads "27.5" but is still
    // looked up as 27.46.
    const double marks = marksFor(set.bands, cwpm);
    m_marks->setText(formatMarks(marks) + QStringLiteral(" / ") + formatMarks(set.maxMarks));
    m_marks->setColour(shareColour(marks / set.maxMarks * 100.0));

    m_drawnApart->setVisible(reading.drawnApartWords() > 0);
    const auto &notice = m_controller.notice();
    m_notice->setVisible(notice.has_value());
    m_noticeText->setText(notice.value_or(QString()));

    // Runs on every refresh, since it also repaints the words whose state changed. Comparing with
    // m_followed keeps a refresh on the same word from restarting the slide. A -1 is remembered
    // too, so a word that becomes current again after a gap is followed again.
    const int current = m_passage->setStates(reading.states);
    if (current != m_followed) {
        m_followed = current;
        if (current >= 0) {
            // After the frame, so that the layout has placed the word at the present width.
            QTimer::singleShot(0, this, &TypingPanel::followCurrent);
        }
    }
}

// Runs from the event loop some time after refresh, so it asks for the current index afresh
// instead of trusting the one that queued it; by then there may be none.
void TypingPanel::followCurrent()
{
    const int index = m_passage->currentIndex();
    if (index < 0)
        return;
    // Returns at once when the words are already placed for this width; otherwise their rectangles
    // would be stale or empty.
    m_passage->layoutFor(m_passage->width());
    const QRectF word = m_passage->wordRect(index);
    // Word rectangles are in the passage's coordinates, while the bar counts from the top of the
    // inner widget, whose 10 px margin lies above the passage.
    const QPoint inScroll = m_passage->mapTo(m_scroll->widget(), word.topLeft().toPoint());
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int viewport = m_scroll->viewport()->height();
    // Puts the word about a third of the way down, leaving the text to come in view. For a word at
    // 410, 24 high, in a viewport of 300: 410 - 0.35 * 276 = 313.4, so 313. Near the start the
    // result is negative and near the end too large, so it is held to the bar's range.
    const int target =
        std::clamp(int(std::lround(inScroll.y() - kFollowAt * (viewport - word.height()))),
                   bar->minimum(), bar->maximum());
    ++m_follows;
    // A slide still under way is cut short and the new one starts from where the bar stands, so
    // fast typing moves the text on without a jump.
    m_follow->stop();
    m_follow->setStartValue(bar->value());
    m_follow->setEndValue(target);
    m_follow->start();
}

} // namespace zp
