/*
 * Turns exam, next-step and mastery data into the widgets of two cards. The next-step card gets
 * its data once: its constructor makes the widgets and arrange() places them in a grid, which
 * setRoomy() has done again when the shape changes. The readiness card is built with placeholders
 * and filled by setData(), which can be called repeatedly and hands new figures to the same ring,
 * badge and pills. Percentages run from 0 to 100 throughout, except in the ring, which takes a
 * share from 0 to 1.
 */
#include "features/dashboard/dashboard_cards.h"

#include "core/format.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/bare_box.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/framed_box.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/tag_badge.h"
#include "ui/upcoming_exams.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zp {

CountdownLook countdownLook(const UpcomingExam &exam)
{
    // Tested first, so that an exam under way shows "Now" whatever its day count says.
    if (exam.running)
        return {QStringLiteral("Now"), QStringLiteral("Running"), Palette::green};
    const qint64 days = exam.daysUntil;
    // The width of 2 is a minimum: 5 gives "05", 12 gives "12" and 120 stays "120". Seven days is
    // still amber and eight is the first white.
    if (days > 0)
        return {QStringLiteral("%1").arg(days, 2, 10, QLatin1Char('0')),
                days == 1 ? QStringLiteral("Day") : QStringLiteral("Days"),
                days > 7 ? Palette::white : Palette::amber};
    // Also taken for a negative count when the exam is not marked as running. The empty small text
    // makes Countdown leave out its second line.
    return {QStringLiteral("Today"), QString(), Palette::amber};
}

// The look is worked out once, here, and there is no setter: another exam needs a new Countdown.
Countdown::Countdown(const UpcomingExam &exam, QWidget *parent)
    : QWidget(parent), m_look(countdownLook(exam))
{
    setObjectName(QStringLiteral("next-countdown-row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // The bordered box that holds the countdown's figures.
    auto *box = new RoundedPanel({Palette::ink, Palette::border, theme::kRadius}, this);
    box->setObjectName(QStringLiteral("next-countdown"));
    // A minimum, not a fixed width, so that a wider text such as "Today" can still stretch the
    // box.
    box->setMinimumWidth(kMinBoxWidth);
    auto *figures = new QVBoxLayout(box);
    figures->setContentsMargins(10, 8, 10, 8);
    figures->setSpacing(0);
    TextStyle big = TextStyles::headline().withColour(m_look.colour);
    big.lineHeight = 1.1;
    auto *bigText = styledText(m_look.big, big, box);
    bigText->setObjectName(QStringLiteral("next-countdown-big"));
    bigText->setWordWrap(false);
    bigText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    figures->addWidget(bigText);
    if (!m_look.small.isEmpty()) {
        auto *small = styledText(m_look.small, TextStyles::smallText(), box);
        small->setObjectName(QStringLiteral("next-countdown-small"));
        small->setWordWrap(false);
        small->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        figures->addWidget(small);
    }
    row->addWidget(box, 0, Qt::AlignVCenter);

    auto *texts = bareBox(QBoxLayout::TopToBottom, 2, this);
    auto *kind = styledText(examRowLabel(exam.kind), TextStyles::label(), texts);
    kind->setObjectName(QStringLiteral("next-countdown-kind"));
    kind->setMaxLines(2);
    texts->layout()->addWidget(kind);
    auto *day = styledText(formatDay(exam.date), TextStyles::smallText(), texts);
    day->setObjectName(QStringLiteral("next-countdown-day"));
    day->setWordWrap(false);
    texts->layout()->addWidget(day);
    // The stretch of 1 gives the texts the width left over by the box, which has a stretch of 0.
    row->addWidget(texts, 1, Qt::AlignVCenter);
    setToolTip(plainToolTip(examToolTipText(exam)));
}

// Without an upcoming exam there is no headline, and m_side and m_ticker stay null; arrange() has
// to allow for both.
NextActionCard::NextActionCard(NextAction action, QList<UpcomingExam> upcoming,
                               std::function<void()> onRun, QWidget *parent)
    : AppCard(parent), m_action(std::move(action)), m_upcoming(std::move(upcoming))
{
    setObjectName(QStringLiteral("next-action"));
    setBorderColor(withAlpha(Palette::blue, 0.6));
    auto *content = new QWidget;
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    m_grid->setVerticalSpacing(12);

    m_text = bareBox(QBoxLayout::TopToBottom, 0, content);
    // The cast is unchecked and relies on bareBox() having made a QBoxLayout; plain QLayout has no
    // addSpacing() and no addWidget() with an alignment.
    auto *text = static_cast<QBoxLayout *>(m_text->layout());
    auto *badge =
        new TagBadge(m_action.title, Palette::blue, QStringLiteral("flag"), false, m_text);
    badge->setObjectName(QStringLiteral("next-badge"));
    text->addWidget(badge, 0, Qt::AlignLeft);
    // constFirst() must not be called on an empty list, so the absence of an exam becomes an empty
    // optional that the steps below test.
    const std::optional<UpcomingExam> first =
        m_upcoming.isEmpty() ? std::nullopt : std::optional(m_upcoming.constFirst());
    if (first) {
        text->addSpacing(8);
        auto *headline =
            styledText(first->says(examPillLabel(first->kind)), TextStyles::headline(), m_text);
        headline->setObjectName(QStringLiteral("next-headline"));
        text->addWidget(headline);
    }
    text->addSpacing(4);
    auto *message = styledText(m_action.message, TextStyles::mutedBody(), m_text);
    message->setObjectName(QStringLiteral("next-action-message"));
    text->addWidget(message);

    m_button = new AppButton(m_action.buttonLabel, content);
    m_button->setObjectName(QStringLiteral("next-action-run"));
    m_button->setIconName(QStringLiteral("arrow_forward"));
    m_button->setIconAtEnd(true);
    m_button->setOnPressed(std::move(onRun));

    if (first) {
        m_side = bareBox(QBoxLayout::TopToBottom, 10, content);
        m_side->setObjectName(QStringLiteral("next-side"));
        m_side->layout()->addWidget(new Countdown(*first, m_side));
        // The first exam already has the countdown, so the ticker takes the rest: of three exams
        // it gets the last two, and with a single exam it is not made.
        if (m_upcoming.size() > 1) {
            m_ticker = new UpcomingTicker(m_upcoming.mid(1), Qt::AlignLeft, m_side);
            m_ticker->setObjectName(QStringLiteral("next-ticker"));
            m_side->layout()->addWidget(m_ticker);
        }
    }
    setChild(content);
    // Has to come after the text, button and side exist. m_roomy is still false, so the card
    // starts as one column.
    arrange();
}

void NextActionCard::setRoomy(bool roomy)
{
    // The constructor has already arranged the card, so setRoomy(false) on a new card does
    // nothing.
    if (roomy == m_roomy && m_arranged)
        return;
    m_roomy = roomy;
    arrange();
}

// Moves the same widgets between the two shapes instead of making them again. Whatever one branch
// sets on the grid or on m_side, the other has to set back.
void NextActionCard::arrange()
{
    m_arranged = true;
    // removeWidget() only takes a widget out of the layout; it stays alive under its parent and
    // can be added again. m_side is null when there is no exam.
    for (QWidget *w : {m_text, static_cast<QWidget *>(m_button), m_side})
        if (w)
            m_grid->removeWidget(w);
    // Stretch factors belong to the grid, not to its widgets, so they outlast the removal above.
    for (int c = 0; c < 2; ++c)
        m_grid->setColumnStretch(c, 0);
    if (m_ticker)
        m_ticker->layout()->setAlignment(m_roomy ? Qt::AlignRight : Qt::AlignLeft);
    if (m_roomy) {
        m_grid->addWidget(m_text, 0, 0);
        m_grid->addWidget(m_button, 1, 0, Qt::AlignLeft | Qt::AlignTop);
        m_grid->setColumnStretch(0, 1);
        if (m_side) {
            m_side->setMaximumWidth(kSideMaxWidth);
            // Column 1, spanning rows 0 and 1, so that the countdown stands beside both the text
            // and the button.
            m_grid->addWidget(m_side, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);
        }
        // Row 2 is empty in this shape and takes the spare height, which keeps the button close
        // under the text.
        m_grid->setRowStretch(2, 1);
    } else {
        m_grid->addWidget(m_text, 0, 0);
        if (m_side) {
            // Lifts the limit of kSideMaxWidth that the roomy shape may have left behind.
            m_side->setMaximumWidth(QWIDGETSIZE_MAX);
            m_grid->addWidget(m_side, 1, 0);
        }
        m_grid->addWidget(m_button, 2, 0);
        m_grid->setColumnStretch(0, 1);
        // Row 2 now holds the button, so the stretch from the roomy shape must go.
        m_grid->setRowStretch(2, 0);
    }
}

ReadinessRing::ReadinessRing(QWidget *parent)
    : QWidget(parent), m_colour(Palette::muted), m_percent(new PlainLabel(this))
{
    setObjectName(QStringLiteral("readiness-ring"));
    setFixedSize(kSize, kSize);
    m_percent->setObjectName(QStringLiteral("readiness-percent"));
    m_percent->setTextStyle(TextStyles::label());
    m_percent->setWordWrap(false);
    m_percent->setAlignment(Qt::AlignCenter);
    // There is no layout here: the ring's size is fixed above, so setting the label's geometry
    // once is enough.
    m_percent->setGeometry(rect());
    // Shows 0 without setting m_hasValue, so the first setValue() still counts as the first and is
    // not animated.
    display(0);
}

ReadinessRing::~ReadinessRing() = default;

// The first value is drawn directly; each later change runs the animation, whose steps go through
// display(). m_value is the target and m_shown is what is on screen, so the two differ while the
// ring moves.
void ReadinessRing::setValue(double value)
{
    // clamp() would let NaN through, so it is caught first. 1.3 becomes 1, while NaN and both
    // infinities become 0.
    value = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    // The same target again must not restart a movement that is still on its way to it.
    if (m_hasValue && value == m_value)
        return;
    // Starts from what is on screen, not from the old target. If the ring is at 0.6 on its way
    // from 0.4 to 0.8 and 0.5 arrives, it turns back from 0.6 without a jump.
    const double from = m_shown;
    m_value = value;
    if (!m_hasValue) {
        m_hasValue = true;
        display(value);
        return;
    }
    // Made at the first change and then reused, so valueChanged is connected only once.
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { display(v.toDouble()); });
    }
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(value);
    m_animation->start();
}

void ReadinessRing::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    QWidget::update();
}

// The one place that sets m_shown, so the arc and the percentage cannot drift apart. A share of
// 0.42 is labelled as 42 percent.
void ReadinessRing::display(double value)
{
    m_shown = value;
    m_percent->setText(percentLabel(value * 100.0));
    QWidget::update();
}

void ReadinessRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the circle is drawn half a stroke inside: 3 units on each
    // side leave a 58-unit circle whose outer edge meets the 64-unit widget.
    const qreal inset = kStroke / 2.0;
    const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen track(Palette::border, kStroke);
    p.setPen(track);
    p.drawEllipse(arc);
    // At zero only the track is drawn, with no round cap at twelve o'clock.
    if (m_shown <= 0)
        return;
    // A share of 0.25 gives 0.25 * 360 * 16 = 1440 sixteenths, a quarter turn, negated to run
    // clockwise.
    QPen pen(m_colour, kStroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // From twelve o'clock, clockwise; Qt counts sixteenths of a degree, counter-clockwise.
    p.drawArc(arc, 90 * 16, -int(std::lround(m_shown * 360.0 * 16.0)));
}

AreaPill::AreaPill(const QString &key, const QString &label, const QString &icon, QWidget *parent)
    : QWidget(parent), m_value(nullptr)
{
    // ReadinessCard::setData() finds the pill by this name, so the key must equal the one
    // areaFigures() uses.
    setObjectName(QStringLiteral("area-") + key);
    auto *column = new QVBoxLayout(this);
    // Narrow sides, so that "Discussion" fits a third of the 340-wide card.
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new IconGlyph(icon, Palette::muted, 13, this), 0, Qt::AlignVCenter);
    auto *name = styledText(label, TextStyles::smallText(), this);
    name->setWordWrap(false);
    head->addWidget(name, 1, Qt::AlignVCenter);
    column->addLayout(head);
    m_value = styledText(QStringLiteral("—"), TextStyles::label(), this);
    m_value->setObjectName(QStringLiteral("area-value-") + key);
    m_value->setWordWrap(false);
    column->addWidget(m_value);
    // Ignoring the width hint lets the row's equal stretch factors set the widths, instead of the
    // length of each label.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Before any attempt the percentage is not shown, even if it is above zero.
void AreaPill::setValue(double percent, bool started)
{
    m_value->setText(started ? percentLabel(percent) : QStringLiteral("—"));
    m_value->setColor(readinessBand(started, percent).colour);
}

QString AreaPill::valueText() const
{
    return m_value->text();
}

QColor AreaPill::valueColour() const
{
    return m_value->color();
}

void AreaPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, rect(), theme::kRadius, Palette::ink, Palette::border);
}

// Sorts the skills into areas and returns them in a fixed order: computer, discussion, interview,
// typing. An area without a source is left out, not returned as zero.
QList<AreaFigure> areaFigures(const QList<MasteryItem> &items, const QList<TypingProgress> &typing)
{
    QList<AreaFigure> figures;
    QList<MasteryItem> computer;
    std::optional<MasteryItem> discussion;
    std::optional<MasteryItem> interview;
    for (const MasteryItem &item : items) {
        // Only the first interview and the first discussion item count; later ones are dropped.
        // Every other category, known or not, goes to the computer area.
        if (item.category == u"interview") {
            if (!interview)
                interview = item;
        } else if (item.category == u"discussion") {
            if (!discussion)
                discussion = item;
        } else {
            computer.append(item);
        }
    }
    // One attempt at any computer skill marks the whole area as started.
    if (!computer.isEmpty())
        figures.append({QStringLiteral("computer"), overallReadiness(computer),
                        std::any_of(computer.cbegin(), computer.cend(),
                                    [](const MasteryItem &m) { return m.attempts > 0; })});
    if (discussion)
        figures.append(
            {QStringLiteral("discussion"), discussion->percent, discussion->attempts > 0});
    if (interview)
        figures.append({QStringLiteral("interview"), interview->percent, interview->attempts > 0});
    // The mean of each entry's best marks as a percentage. One entry at full marks and one without
    // a result give (100 + 0) / 2 = 50.
    if (!typing.isEmpty()) {
        double sum = 0;
        bool started = false;
        for (const TypingProgress &t : typing) {
            // Avoids dividing by zero. Such an entry adds nothing to the sum but still counts in
            // the number divided by.
            if (t.maxMarks != 0)
                sum += t.bestMarks.value_or(0) / t.maxMarks * 100.0;
            started = started || t.attempts > 0;
        }
        figures.append({QStringLiteral("typing"), sum / double(typing.size()), started});
    }
    return figures;
}

ReadinessCard::ReadinessCard(QWidget *parent)
    : AppCard(parent), m_ring(nullptr), m_status(nullptr), m_weakest(nullptr), m_pillRow(nullptr)
{
    setObjectName(QStringLiteral("readiness"));
    setToolTip(plainToolTip(QStringLiteral("The average of your skills: Word, Excel, PowerPoint, "
                                           "Windows, group discussion and interview")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    m_ring = new ReadinessRing(content);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto *texts = bareBox(QBoxLayout::TopToBottom, 4, content);
    auto *overall = styledText(QStringLiteral("Overall readiness"), TextStyles::smallText(), texts);
    overall->setWordWrap(false);
    texts->layout()->addWidget(overall);
    m_status = new TagBadge(QString(), Palette::muted, {}, false, texts);
    m_status->setObjectName(QStringLiteral("readiness-status"));
    texts->layout()->addWidget(m_status);
    texts->layout()->setAlignment(m_status, Qt::AlignLeft);
    m_weakest = styledText(QString(), TextStyles::smallText(), texts);
    m_weakest->setObjectName(QStringLiteral("readiness-weakest"));
    m_weakest->setWordWrap(false);
    texts->layout()->addWidget(m_weakest);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    column->addLayout(row);

    m_pillRow = bareBox(QBoxLayout::LeftToRight, 8, content);
    m_pillRow->setObjectName(QStringLiteral("readiness-areas"));
    // The keys must match those in areaFigures(); a pill whose key is not found there stays
    // hidden.
    const struct {
        const char *key;
        const char *label;
        const char *icon;
    } areas[] = {{"computer", "Computer", "computer"},
                 {"discussion", "Discussion", "groups"},
                 {"interview", "Interview", "record_voice_over"},
                 {"typing", "Typing", "keyboard"}};
    for (const auto &a : areas) {
        auto *pill = new AreaPill(QString::fromLatin1(a.key), QString::fromLatin1(a.label),
                                  QString::fromLatin1(a.icon), m_pillRow);
        m_pillRow->layout()->addWidget(pill);
        static_cast<QBoxLayout *>(m_pillRow->layout())->setStretchFactor(pill, 1);
        m_pills.append(pill);
    }
    column->addWidget(m_pillRow);
    // Takes up spare height, so the content stays at the top when the card is made taller.
    column->addStretch(1);
    setChild(content);
}

void ReadinessCard::setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing)
{
    // Worked out from the skills alone: typing has its own pill but does not enter the overall
    // figure or the band.
    const double overall = overallReadiness(items);
    const bool started = std::any_of(items.cbegin(), items.cend(),
                                     [](const MasteryItem &m) { return m.attempts > 0; });
    const ReadinessBand band = readinessBand(started, overall);
    // The ring wants a share, so 62 percent is passed as 0.62.
    m_ring->setValue(overall / 100.0);
    m_ring->setColour(band.colour);
    m_status->setLabel(band.label);
    m_status->setColour(band.colour);
    const std::optional<MasteryItem> weakest = weakestSkill(items);
    if (started && weakest)
        m_weakest->setText(QStringLiteral("Weakest: ") + weakest->label);
    // When hidden, the label keeps its former text, which is replaced before it is shown again.
    m_weakest->setVisible(started && weakest);

    const QList<AreaFigure> figures = areaFigures(items, typing);
    // A pill without a figure is hidden and not reset; its old value is overwritten when its area
    // returns.
    for (AreaPill *pill : m_pills) {
        const auto it = std::find_if(figures.cbegin(), figures.cend(), [pill](const AreaFigure &f) {
            return pill->objectName() == QStringLiteral("area-") + f.key;
        });
        if (it != figures.cend())
            pill->setValue(it->percent, it->started);
        pill->setVisible(it != figures.cend());
    }
    // Decided from the number of figures, not from isVisible() on the pills, which is false as
    // long as a parent is hidden.
    m_pillRow->setVisible(figures.size() >= 2);
}

} // namespace zp
