/*
 * Lays out the top of a page: a title, an optional line about the post and a pill for the nearest
 * exam. PageHeader builds its widgets once in the constructor, as a column, and after that
 * resizeEvent() only switches the same layout between column and row. The title block must stay
 * the layout's first item and the pill its second, because the switch finds them by position.
 * ExamPill fixes its text and colour when made and paints itself, with size hints that add up the
 * same paddings and gaps the painting uses.
 */
#include "ui/page_header.h"

#include "core/format.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "ui/upcoming_exams.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

namespace zp {

namespace {
// Shared by the size hints and paintEvent(): changed in one place only, the text would be cut off
// or leave a gap.
constexpr QMargins kPillPadding{12, 6, 14, 6};
constexpr int kPillIcon = 16;
constexpr int kPillGap = 8;
} // namespace

ExamPill::ExamPill(const UpcomingExam &exam, QWidget *parent)
    : QWidget(parent), m_text(exam.says(examPillLabel(exam.kind))),
      m_colour(examNearnessColour(exam.running, exam.daysUntil))
{
    setObjectName(QStringLiteral("exam-pill"));
    setToolTip(plainToolTip(examToolTipText(exam)));
    setAccessibleName(m_text);
    // Maximum lets a tight row shrink the pill below its hint, down to minimumSizeHint(), but
    // never stretch it wider.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

bool ExamPill::isAccented() const
{
    return m_colour != Palette::muted;
}

QSize ExamPill::sizeHint() const
{
    // Rounded up, because a width cut to whole pixels could elide text that nearly fits. An
    // advance of 80.3 counts as 81, which makes the pill 12 + 16 + 8 + 81 + 14 = 131 px wide.
    const qreal text = QFontMetricsF(TextStyles::label().font()).horizontalAdvance(m_text);
    return {kPillPadding.left() + kPillIcon + kPillGap + int(std::ceil(text)) +
                kPillPadding.right(),
            kPillPadding.top() + TextStyles::label().lineHeightPx() + kPillPadding.bottom()};
}

QSize ExamPill::minimumSizeHint() const
{
    // Leaves 40 px for the text, 90 px in all; paintEvent() elides what does not fit.
    return {kPillPadding.left() + kPillIcon + kPillGap + 40 + kPillPadding.right(),
            sizeHint().height()};
}

void ExamPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool accented = isAccented();
    // Half the height makes both ends full half circles.
    const qreal radius = height() / 2.0;
    painting::roundedBox(p, rect(), radius,
                         accented ? std::optional<QColor>(withAlpha(m_colour, 0.12)) : std::nullopt,
                         accented ? withAlpha(m_colour, 0.7) : Palette::border);
    // The icon is centred on this rectangle by its own size, as the line height need not equal
    // kPillIcon; the text starts 24 px further right, past the icon and its gap.
    const QRectF inner = QRectF(rect()).marginsRemoved(kPillPadding);
    icons::paint(p,
                 QRectF(inner.left(), inner.center().y() - kPillIcon / 2.0, kPillIcon, kPillIcon),
                 u"calendar_today", accented ? m_colour : Palette::muted, kPillIcon);
    painting::elidedText(p, inner.adjusted(kPillIcon + kPillGap, 0, 0, 0), m_text,
                         TextStyles::label(), accented ? m_colour : Palette::bright);
}

// Only the first entry of `upcoming` gets a pill, so the caller must put the exam to show at the
// front; an empty list means no pill. Without a post the title stands alone, with no empty line
// under it.
PageHeader::PageHeader(const QString &title, std::optional<PostPackage> post,
                       QList<UpcomingExam> upcoming, QWidget *parent)
    : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);

    auto *block = new QWidget(this);
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *heading = styledText(title, TextStyles::pageTitle(), block);
    heading->setObjectName(QStringLiteral("page-title"));
    col->addWidget(heading);
    if (post) {
        auto *line = new QWidget(block);
        // A flow layout, so that a badge that does not fit beside the post text wraps below it: 10
        // px between neighbours, 6 px between runs.
        auto *flow = new FlowLayout(line, 10, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setRunAlignment(Qt::AlignVCenter);
        QString postText = post->name;
        // The level follows the name after a dot, as in "Clerk · Level 4"; without one the name
        // stands alone.
        if (post->level)
            postText += QStringLiteral(" · ") + *post->level;
        auto *postLabel = new PlainLabel(postText, line);
        // Judged on the post's name alone, where any Nepali comes from.
        const TextStyle style = scriptStyle(TextStyles::mutedBody().withSize(16), post->name);
        postLabel->setFont(style.font());
        postLabel->setColor(style.colour);
        postLabel->setLineHeight(style.effectiveLineHeight());
        postLabel->setObjectName(QStringLiteral("page-post"));
        flow->addWidget(postLabel);
        if (const auto commission = post->commissionLabel()) {
            auto *badge = new TagBadge(*commission, Palette::blue, {}, true, line);
            badge->setObjectName(QStringLiteral("page-commission"));
            flow->addWidget(badge);
        }
        col->addWidget(line);
    }
    m_layout->addWidget(block);
    if (!upcoming.isEmpty())
        m_layout->addWidget(new ExamPill(upcoming.first(), this), 0, Qt::AlignTop | Qt::AlignLeft);
}

void PageHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideFrom;
    // Most resize steps stay on one side of the limit and end here, without invalidating the
    // layout. The direction is compared as well as the flag, so the two cannot drift apart. A
    // width of 640 is already wide, 639 is not.
    if (wide == m_wide &&
        m_layout->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_wide = wide;
    m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The title block fills the row; in a column a stretch would make the header grow taller.
    m_layout->setStretch(0, wide ? 1 : 0);
    // The second item exists only when the constructor was given an exam. The pill sits at the
    // right edge of a row and at the left under the title in a column.
    if (m_layout->count() > 1)
        m_layout->setAlignment(m_layout->itemAt(1)->widget(), wide
                                                                  ? (Qt::AlignTop | Qt::AlignRight)
                                                                  : (Qt::AlignTop | Qt::AlignLeft));
}

} // namespace zp
