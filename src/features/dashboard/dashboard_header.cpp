/*
 * Builds the header's row once, then lets the width decide whether the exam pill is seen.
 * Construction lays out the texts, the pill if an exam is upcoming, and the buttons, with the pill
 * and its gap starting hidden. After that a width reaches arrange either from a resize or from an
 * outside call, and arrange switches the pill and the spacer behind it together.
 */
#include "features/dashboard/dashboard_header.h"

#include "data/providers.h"
#include "features/dashboard/dashboard_body.h"
#include "kit/theme.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"
#include "ui/how_it_works.h"
#include "ui/page_header.h"

#include <QHBoxLayout>
#include <QResizeEvent>

namespace zp {

DashboardHeader::DashboardHeader(const PostPackage &post, QList<UpcomingExam> upcoming,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboard-header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *texts = bareBox(QBoxLayout::TopToBottom, 4, this);
    auto *name = styledText(post.name, TextStyles::pageTitle(), texts);
    name->setObjectName(QStringLiteral("dashboard-post"));
    texts->layout()->addWidget(name);
    // One piece per fact, so a narrow header breaks between facts, never inside "40 days left".
    const QStringList facts = postFacts(post);
    auto *factsLine = new QWidget(texts);
    factsLine->setObjectName(QStringLiteral("dashboard-post-facts"));
    // The line is split over several labels, so the whole text is kept here as one property.
    factsLine->setProperty("text", facts.join(QStringLiteral(" · ")));
    // A space's width between the pieces.
    auto *flow = new FlowLayout(factsLine, 4, 2);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < facts.size(); ++i) {
        // The dot stays with the fact before it, so a wrapped line starts with a fact and not with
        // a dot; the last fact gets none.
        const QString piece =
            i + 1 < facts.size() ? facts.at(i) + QStringLiteral(" ·") : facts.at(i);
        auto *fact = styledText(piece, TextStyles::mutedBody(), factsLine);
        fact->setWordWrap(false);
        flow->addWidget(fact);
    }
    texts->layout()->addWidget(factsLine);
    // The stretch of 1 gives the texts the spare width, which pushes the pill and the buttons to
    // the right.
    row->addWidget(texts, 1);
    if (!upcoming.isEmpty()) {
        m_pill = new ExamPill(upcoming.constFirst(), this);
        m_pill->setObjectName(QStringLiteral("dashboard-exam-pill"));
        row->addWidget(m_pill, 0, Qt::AlignTop);
        // A gap of 0 for now; it must come directly after the pill, because arrange finds it by
        // the pill's index plus one.
        row->addSpacing(0);
        m_pill->setVisible(false);
    }
    row->addWidget(new HowItWorksButton(this), 0, Qt::AlignTop);
    row->addSpacing(4);
    auto *refresh = new IconButton(QStringLiteral("refresh"), this);
    refresh->setObjectName(QStringLiteral("dashboard-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setOnTap([this] { zp::Container::of(this).invalidate(dashboardProvider); });
    row->addWidget(refresh, 0, Qt::AlignTop);
}

bool DashboardHeader::showsPill() const
{
    // isHidden tells whether the pill itself was hidden, so the answer holds even before the page
    // is on screen, when isVisible would be false.
    return m_pill && !m_pill->isHidden();
}

void DashboardHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void DashboardHeader::arrange(int width)
{
    if (!m_pill)
        return;
    const bool shown = width >= kPillFrom;
    // Nothing to do when the pill is already in the wanted state, as when the width goes from 950
    // to 1000.
    if (shown == !m_pill->isHidden())
        return;
    m_pill->setVisible(shown);
    // The gap after the pill goes with it.
    auto *row = static_cast<QHBoxLayout *>(layout());
    if (QSpacerItem *gap = row->itemAt(row->indexOf(m_pill) + 1)->spacerItem())
        gap->changeSize(shown ? 8 : 0, 0);
    // A spacer's new size takes effect once the layout is invalidated.
    row->invalidate();
}

} // namespace zp
