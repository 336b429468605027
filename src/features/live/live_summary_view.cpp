/*
 * Builds the frame of a session's closing view: a scrolling column whose first row holds the title
 * and a Done button, with room below for what a subclass adds. Done runs the action set through
 * setOnDone(), or pops the navigator when there is none.
 */
#include "features/live/live_summary_view.h"

#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

LiveSummaryView::LiveSummaryView(const QString &key, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    const ScrollingColumn page = addScrollingColumn(this, kMaxWidth, 12, Qt::AlignTop);
    m_content = page.content;
    m_list = page.column;

    auto *header = new QHBoxLayout;
    // The stretch of 1 gives the title the spare width and keeps the button at the far edge.
    header->addWidget(
        styledText(title, TextStyles::headline(), m_content, QStringLiteral("summary-title")), 1);
    auto *doneButton = new AppButton(QStringLiteral("Done"), m_content);
    doneButton->setObjectName(QStringLiteral("summary-done"));
    doneButton->setOnPressed([this] { done(); });
    header->addWidget(doneButton, 0, Qt::AlignVCenter);
    m_list->addLayout(header);
}

void LiveSummaryView::setOnDone(std::function<void()> action)
{
    // An empty function brings back the default of popping the page.
    m_onDone = std::move(action);
}

void LiveSummaryView::done()
{
    if (m_onDone) {
        // A copy: the action may replace the view's own.
        const auto action = m_onDone;
        action();
        return;
    }
    // Outside a navigator there is nothing to pop, and the press does nothing.
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void addRefundRow(QVBoxLayout *column, const QString &text, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Aligned to the top, so the icon stays beside the first line of a longer message.
    row->addWidget(new IconGlyph(QStringLiteral("verified"), Palette::green, 18, parent), 0,
                   Qt::AlignTop);
    row->addWidget(
        styledText(text, TextStyles::mutedBody(), parent, QStringLiteral("refund-message")), 1);
    column->addLayout(row);
}

} // namespace zp
