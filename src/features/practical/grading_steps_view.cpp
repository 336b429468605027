/*
 * Draws the progress of a grading as tiles, with the state icon in a narrow left column and the
 * label, detail and task rows beside it. A StepTile builds its widgets once, from the step it is
 * given, and has no setter, so a new status needs a new tile. stateIcon serves both the tile and
 * its rows, so a status looks alike in both. The line joining one tile to the next is painted by
 * the tile itself, below its icon.
 */
#include "features/practical/grading_steps_view.h"

#include "core/categories.h"
#include "core/format.h"
#include "kit/theme.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zp {

namespace {

// Width of the icon column. StepTile::paintEvent derives the connector's x and its top from it, so
// the line stays centred under the icon if this changes.
constexpr int kIconSize = 22;

class EmptyCircle final : public QWidget {
public:
    EmptyCircle(int size, QWidget *parent) : QWidget(parent) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::border, 2));
        // The 2-pixel pen is centred on the outline and reaches 1 pixel outside it, so the inset
        // keeps the stroke within the widget: at size 22 the ellipse is 18 wide and its stroke 20.
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

// One task row; its border turns blue over 150 ms when it becomes the one under check.
class CheckRow final : public QWidget {
public:
    CheckRow(const TaskCheck &check, QWidget *parent)
        : QWidget(parent), m_active(check.status == StepStatus::active)
    {
        setObjectName(QStringLiteral("check-row"));
        setProperty("status", int(check.status));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 8, 12, 8);
        layout->setSpacing(10);
        layout->addWidget(stateIcon(check.status, 18, this), 0, Qt::AlignTop);
        layout->addWidget(
            new IconGlyph(categoryOf(check.task.category).icon, Palette::muted, 18, this), 0,
            Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        const bool pending = check.status == StepStatus::pending;
        auto *title = styledText(
            check.task.title,
            TextStyles::body().withColour(pending ? Palette::muted : Palette::bright), this);
        title->setWordWrap(true);
        title->setMaxLines(2);
        texts->addWidget(title);
        // The phrase saying what is being checked belongs to the active row alone, which makes
        // that row taller than a pending or done one.
        if (m_active) {
            auto *phrase = styledText(checkingPhrase(check.task.category),
                                      TextStyles::smallText().withColour(Palette::blue), this);
            phrase->setObjectName(QStringLiteral("checking-phrase"));
            texts->addWidget(phrase);
        }
        layout->addLayout(texts, 1);
        layout->addWidget(styledText(formatScore(check.task.maxPoints) + QStringLiteral(" pts"),
                                     TextStyles::smallText().withColour(Palette::muted), this),
                          0, Qt::AlignTop);
        // The fade starts at construction, so an active row that is built anew begins again from
        // the plain border. The animation deletes itself when it ends, and as a child of the row
        // it also goes if the row is destroyed earlier.
        if (m_active) {
            auto *fade = new QVariantAnimation(this);
            fade->setDuration(theme::kStateAnimationMs);
            fade->setEasingCurve(QEasingCurve::OutCubic);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_blue = v.toDouble();
                update();
            });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // m_blue is the share of blue in the mix, from 0 at the start of the fade to 1 at its end;
        // an inactive row ignores it.
        const QColor outline =
            m_active ? painting::mix(Palette::border, Palette::blue, m_blue) : Palette::border;
        painting::roundedBox(p, QRectF(rect()), 8, std::nullopt, outline);
    }

private:
    bool m_active;
    double m_blue = 0.0;
};

} // namespace

QWidget *stateIcon(StepStatus status, int size, QWidget *parent)
{
    // Each status needs its own case below: the pointer is dereferenced after the switch, so a
    // status without one would reach that line as null.
    QWidget *icon = nullptr;
    switch (status) {
    case StepStatus::done:
        icon = new IconGlyph(QStringLiteral("check_circle"), Palette::green, size, parent);
        break;
    case StepStatus::active:
        // The spinner gets 4 pixels less than the nominal size: 18 in a tile, which asks for 22,
        // and 14 in a task row, which asks for 18.
        icon = new BusySpinner(size - 4, parent);
        break;
    case StepStatus::pending:
        icon = new EmptyCircle(size, parent);
        break;
    }
    icon->setProperty("stepStatus", int(status));
    return icon;
}

StepTile::StepTile(const GradingStep &step, bool last, QWidget *parent)
    : QWidget(parent), m_status(step.status), m_last(last)
{
    setObjectName(QStringLiteral("grading-step"));
    auto *layout = new QHBoxLayout(this);
    // The bottom margin makes the gap to the next tile inside this one, so the connector can be
    // painted across it. The last tile has no connector and needs no gap.
    layout->setContentsMargins(0, 0, 0, last ? 0 : 14);
    layout->setSpacing(12);
    auto *icon = new QWidget(this);
    icon->setFixedWidth(kIconSize);
    auto *iconLayout = new QVBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(stateIcon(step.status, kIconSize, icon), 0, Qt::AlignHCenter);
    // Keeps the icon at the top when the task rows make the tile taller, leaving the space under
    // it for the connector.
    iconLayout->addStretch();
    layout->addWidget(icon);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    TextStyle labelStyle = TextStyles::body();
    if (step.status == StepStatus::active)
        labelStyle = labelStyle.withWeight(QFont::DemiBold);
    else if (step.status == StepStatus::pending)
        labelStyle = labelStyle.withColour(Palette::muted);
    auto *label = styledText(step.label, labelStyle, this);
    label->setObjectName(QStringLiteral("step-label"));
    column->addWidget(label);
    if (step.detail) {
        auto *detail =
            styledText(*step.detail, TextStyles::smallText().withColour(Palette::muted), this);
        detail->setObjectName(QStringLiteral("step-detail"));
        column->addWidget(detail);
    }
    // A pending step keeps its task rows hidden; they appear once the step is active and stay when
    // it is done.
    if (step.status != StepStatus::pending) {
        for (const TaskCheck &check : step.checks)
            column->addWidget(new CheckRow(check, this));
    }
    layout->addLayout(column, 1);
}

void StepTile::paintEvent(QPaintEvent *)
{
    if (m_last)
        return;
    QPainter p(this);
    // With an icon size of 22, a tile 60 pixels high gets a line at x = 11 from y = 26 to y = 58.
    // It follows the height, so it grows with the task rows.
    const qreal x = kIconSize / 2.0;
    // The line takes its colour from this step, not the next: it turns green when the step above
    // it is done.
    p.setPen(QPen(m_status == StepStatus::done ? Palette::green : Palette::border, 2));
    p.drawLine(QPointF(x, kIconSize + 4), QPointF(x, height() - 2));
}

} // namespace zp
