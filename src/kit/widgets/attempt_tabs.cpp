/*
 * Shows two tabs with counts above a single body that belongs to the chosen view, and a summary of
 * the totals at the end of the tab row when the widget is wide enough. The two counts and the view
 * are the whole state: setCounts() and showView() store them, and rebuild() then brings tabs,
 * summary and body into line. The body is either a card with a hint, when the chosen view has no
 * tests, or whatever the builder returns. Only the summary's visibility is decided apart from
 * this, on each resize.
 */
#include "kit/widgets/attempt_tabs.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zp {

// One tab: its name and count, underlined in blue while shown.
class AttemptTab final : public QAbstractButton {
public:
    AttemptTab(const QString &name, QWidget *parent) : QAbstractButton(parent), m_name(name)
    {
        setCheckable(true);
        // Qt does not keep the pair exclusive; rebuild() sets both checked states from the view.
        setAutoExclusive(false);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setText(name);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setCount(int count)
    {
        m_count = count;
        setAccessibleName(QStringLiteral("%1 %2").arg(m_name).arg(count));
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(TextStyles::label().font());
        // Padding, name, gap, count, padding: a name of 80 and a count of 7.5 give 80 + 8 + 7.5 +
        // 24 = 119.5, so 120. The fixed size policy makes this the real width, which is why
        // setCount() calls updateGeometry() when the digits may change.
        const qreal w = fm.horizontalAdvance(m_name) + kGap +
                        fm.horizontalAdvance(QString::number(m_count)) + 2 * kPadding;
        return {int(std::ceil(w)), 44};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool shown = isChecked();
        const QFontMetricsF fm(TextStyles::label().font());
        const qreal nameW = fm.horizontalAdvance(m_name);
        // Leaves out the bottom 2 px, which belong to the underline, so the text is centred above
        // it whether the tab is shown or not.
        const QRectF row(kPadding, 0, width() - 2 * kPadding, height() - 2);
        // The extra pixel keeps rounding from cutting a name that fits exactly.
        painting::elidedText(p, QRectF(row.left(), 0, nameW + 1, row.height()), m_name,
                             TextStyles::label(), shown ? Palette::bright : Palette::muted);
        // The count starts where sizeHint() placed it, one gap after the name. Its rectangle is
        // wider than the space left, so the number is not shortened.
        painting::elidedText(p, QRectF(row.left() + nameW + kGap, 0, row.width(), row.height()),
                             QString::number(m_count), TextStyles::label(),
                             shown ? Palette::blue : Palette::muted);
        if (shown)
            p.fillRect(QRectF(0, height() - 2, width(), 2), Palette::blue);
        if (hasFocus())
            painting::roundedBox(p, rect(), theme::kRadius, Palette::focusOverlay, std::nullopt);
    }

private:
    static constexpr int kPadding = 12;
    static constexpr int kGap = 8;
    QString m_name;
    int m_count = 0;
};

// "<n> tests available | <m> completed", scaled down to fit when the row is too narrow.
class AttemptSummary final : public QWidget {
public:
    explicit AttemptSummary(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("attempt-summary"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setCounts(int total, int attempted)
    {
        // Uses the public static helper, so the painted text and that helper cannot drift apart.
        m_total = AttemptTabs::summaryTotalText(total);
        m_done = QStringLiteral("%1 completed").arg(attempted);
        // The comma stands in for the dividing line, which is only painted.
        setAccessibleName(m_total + QStringLiteral(", ") + m_done);
        update();
    }
    // Width of the box at full scale: 89 px of padding, icons, gaps and divider plus the two
    // texts. The steps of x in paintEvent() must add up to the same sum, so change both together.
    [[nodiscard]] qreal naturalWidth() const
    {
        const QFontMetricsF fm(TextStyles::smallText().font());
        return kPad + 16 + 6 + fm.horizontalAdvance(m_total) + 2 * kSep + 1 + 16 + 6 +
               fm.horizontalAdvance(m_done) + kPad;
    }
    // Asks for no width, so the summary never pushes the tabs aside; it gets what the row has left
    // and scales its drawing to that.
    QSize sizeHint() const override { return {0, 32}; }
    [[nodiscard]] QString totalText() const { return m_total; }
    [[nodiscard]] QString doneText() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal natural = naturalWidth();
        // Shrinks but never enlarges. A natural width of 300 in 240 px gives 0.8, so the box is
        // 25.6 high and starts 3.2 down in a height of 32; in 400 px the scale stays 1 and the box
        // starts at 100, against the right edge.
        const qreal scale = std::min<qreal>(1.0, width() / natural);
        // Moved before scaling, so that the offset counts in widget pixels and not in scaled ones.
        p.translate(width() - natural * scale, (height() - 32 * scale) / 2);
        p.scale(scale, scale);
        const QFontMetricsF fm(TextStyles::smallText().font());
        painting::roundedBox(p, QRectF(0, 0, natural, 32), theme::kRadius, std::nullopt,
                             Palette::border);
        qreal x = kPad;
        icons::paint(p, QRectF(x, 8, 16, 16), u"checklist", Palette::muted, 16);
        // Icon width 16 plus a gap of 6, as in naturalWidth().
        x += 22;
        painting::elidedText(p, QRectF(x, 0, fm.horizontalAdvance(m_total) + 1, 32), m_total,
                             TextStyles::smallText(), Palette::bright);
        x += fm.horizontalAdvance(m_total) + kSep;
        p.fillRect(QRectF(x, 8, 1, 16), Palette::border);
        x += 1 + kSep;
        icons::paint(p, QRectF(x, 8, 16, 16), u"check_circle", Palette::green, 16);
        x += 22;
        painting::elidedText(p, QRectF(x, 0, fm.horizontalAdvance(m_done) + 1, 32), m_done,
                             TextStyles::smallText(), Palette::bright);
    }

private:
    static constexpr qreal kPad = 12;
    static constexpr qreal kSep = 10;
    QString m_total;
    QString m_done;
};

// Opens on the attempted view only when nothing is left to attempt but something was attempted: 0
// and 5 open there, while 3 and 5, or 0 and 0, open on the not attempted view.
AttemptTabs::AttemptTabs(int notAttemptedCount, int attemptedCount, Builder builder,
                         QWidget *parent)
    : QWidget(parent), m_notAttempted(notAttemptedCount), m_attempted(attemptedCount),
      m_builder(std::move(builder)),
      m_view(notAttemptedCount <= 0 && attemptedCount != 0 ? AttemptView::attempted
                                                           : AttemptView::notAttempted),
      m_column(new QVBoxLayout(this)), m_bar(new QHBoxLayout),
      m_notAttemptedTab(new AttemptTab(QStringLiteral("Not attempted"), this)),
      m_attemptedTab(new AttemptTab(QStringLiteral("Attempted"), this)),
      m_summary(new AttemptSummary(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_bar->setContentsMargins(0, 0, 0, 0);
    m_bar->setSpacing(4);
    m_notAttemptedTab->setObjectName(QStringLiteral("attempt-tab-not-attempted"));
    m_attemptedTab->setObjectName(QStringLiteral("attempt-tab-attempted"));
    m_bar->addWidget(m_notAttemptedTab);
    m_bar->addWidget(m_attemptedTab);
    m_bar->addSpacing(12);
    // The stretch of 1 hands all spare width of the row to the summary; while it is hidden the
    // layout leaves it out.
    m_bar->addWidget(m_summary, 1);
    m_column->addLayout(m_bar);
    connect(m_notAttemptedTab, &QAbstractButton::clicked, this,
            [this] { showView(AttemptView::notAttempted); });
    connect(m_attemptedTab, &QAbstractButton::clicked, this,
            [this] { showView(AttemptView::attempted); });
    // Hidden until a resize event shows that there is room for it.
    m_summary->setVisible(false);
    // Comes after the tab row was added, because rebuild() appends the body at the end of the
    // column.
    rebuild();
}

QString AttemptTabs::summaryTotalText(int total)
{
    // Only exactly 1 drops the plural: "1 test available", but "0 tests available".
    return QStringLiteral("%1 test%2 available")
        .arg(total)
        .arg(total == 1 ? QString() : QStringLiteral("s"));
}

void AttemptTabs::setCounts(int notAttemptedCount, int attemptedCount)
{
    // The view stays as it is, even when its count falls to 0; the hint card then takes the place
    // of the list.
    m_notAttempted = notAttemptedCount;
    m_attempted = attemptedCount;
    rebuild();
}

void AttemptTabs::showView(AttemptView view)
{
    // Rebuilds even when the view is the same. A click on the shown tab has just unchecked it, as
    // Qt toggles checkable buttons, and rebuild() checks it again.
    m_view = view;
    rebuild();
}

bool AttemptTabs::isSummaryShown() const
{
    // isHidden() rather than isVisible(), so the answer holds while the window itself is not shown
    // yet.
    return !m_summary->isHidden();
}

void AttemptTabs::rebuild()
{
    m_notAttemptedTab->setCount(m_notAttempted);
    m_attemptedTab->setCount(m_attempted);
    m_notAttemptedTab->setChecked(m_view == AttemptView::notAttempted);
    m_attemptedTab->setChecked(m_view == AttemptView::attempted);
    // The total is the sum of both tabs: 3 not attempted and 2 attempted read "5 tests available"
    // and "2 completed".
    m_summary->setCounts(m_notAttempted + m_attempted, m_attempted);

    if (m_body) {
        // The old body may hold the widget whose event asked for this rebuild.
        m_column->removeWidget(m_body);
        // Deletion waits for the event loop, so the old body is hidden now or it would stay on
        // screen beside the new one until then.
        m_body->hide();
        m_body->deleteLater();
        // Cleared here because the branches below may leave no new body, and the next rebuild must
        // not touch the deleted one.
        m_body = nullptr;
    }
    const int count = m_view == AttemptView::notAttempted ? m_notAttempted : m_attempted;
    if (count == 0) {
        const QString text =
            m_view == AttemptView::notAttempted
                ? QStringLiteral("You have attempted every test here. Open the Attempted tab to "
                                 "retake one or to see your results.")
                : QStringLiteral("You have not attempted any test here yet. Start one from the "
                                 "Not attempted tab.");
        auto *card = new AppCard(styledText(text, TextStyles::mutedBody()), this);
        card->setObjectName(QStringLiteral("attempt-tab-empty"));
        m_body = card;
    } else if (m_builder) {
        // Called afresh on each rebuild, so state held only in the old body's widgets, such as a
        // scroll position, is not carried over.
        m_body = m_builder(*this, m_view);
    }
    // Null when there is no builder or it returned nothing; the space under the tabs then stays
    // empty.
    if (m_body)
        m_column->addWidget(m_body);
}

void AttemptTabs::updateSummary()
{
    // Tests the width of the whole widget, not of the summary, so showing or hiding the summary
    // does not sway the next decision.
    m_summary->setVisible(width() >= kSummaryMinWidth);
}

void AttemptTabs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateSummary();
}

} // namespace zp
