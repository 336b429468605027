/*
 * Lays out the exam countdown and the information panel, and rearranges them as the block's width
 * changes. The constructor stacks them; each resize goes through arrange(), which chooses the
 * direction and tells both children whether they have room for their wide form. A post without
 * rounds gets the information panel alone.
 */
#include "features/catalog/post_exam_block.h"

#include "features/catalog/exam_countdown_card.h"
#include "features/catalog/post_info_panel.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace zp {

PostExamBlock::PostExamBlock(const CatalogPostDetail &post, bool holding, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("post-exam"));
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kGap);
    m_hasRounds = !examRounds(post).isEmpty();
    if (m_hasRounds) {
        m_countdown = new ExamCountdownCard(post, false, this);
        m_layout->addWidget(m_countdown);
    }
    m_info = new PostInfoPanel(post, holding, this);
    m_layout->addWidget(m_info);
}

// The 40 is the panel card's padding, 20 on each side. At 920 with rounds the panel gets (920 -
// 16) * 7 / 11 = 575, so 535 inside: below kTwoColumnsFrom, hence one column. Stacked at 600 it
// has 560 inside and gets two.
int PostExamBlock::infoInnerWidth(int width) const
{
    const bool side = m_hasRounds && width >= kSideFrom;
    return side ? (width - kGap) * 7 / 11 - 40 : width - 40;
}

void PostExamBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void PostExamBlock::arrange(int width)
{
    // m_width starts at -1, so the first resize always gets through; later height-only changes
    // stop here.
    if (width == m_width)
        return;
    m_width = width;
    m_side = m_hasRounds && width >= kSideFrom;
    m_info->setWide(infoInnerWidth(width) >= PostInfoPanel::kTwoColumnsFrom);
    if (!m_countdown)
        return;
    // Side by side the countdown has the narrower share, so it takes its wide form only when
    // stacked.
    m_countdown->setWide(!m_side && width >= PostInfoPanel::kTwoColumnsFrom);
    m_layout->setDirection(m_side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setStretch(0, m_side ? 4 : 0);
    m_layout->setStretch(1, m_side ? 7 : 0);
}

} // namespace zp
