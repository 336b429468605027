/*
 * Puts a page's content in a centred column of limited width inside a scroll area, and returns the
 * parts for the caller to fill.
 */
#include "features/practical/screen_frame.h"

#include "kit/keyboard_scroll.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

ScreenFrame makeScreenFrame(QWidget *page, int maxWidth)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *area = new KeyboardScrollArea(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    pageLayout->addWidget(area);
    auto *outer = new QWidget(area);
    auto *row = new QHBoxLayout(outer);
    row->setContentsMargins(24, 24, 24, 24);
    auto *content = new QWidget(outer);
    content->setMaximumWidth(maxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    row->addStretch(1);
    // The content takes nearly all the width until maxWidth stops it; the two equal stretches then
    // share the rest. With 1400 to fill and a maximum of 900, each side gets 250.
    row->addWidget(content, 100);
    row->addStretch(1);
    area->setChild(outer);
    return {area, content, column};
}

} // namespace zp
