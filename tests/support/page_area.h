#pragma once

#include "kit/keyboard_scroll.h"

#include <QWidget>

namespace zp::test {

// The page's own scroll area under root: the visible one with the largest view; null when none.
[[nodiscard]] inline KeyboardScrollArea *pageScrollArea(QWidget *root)
{
    KeyboardScrollArea *best = nullptr;
    for (auto *area : root->findChildren<KeyboardScrollArea *>()) {
        if (!area->isVisible() || !area->widget())
            continue;
        const auto size = [](const KeyboardScrollArea *a) {
            return a->viewport()->width() * a->viewport()->height();
        };
        if (!best || size(area) > size(best))
            best = area;
    }
    return best;
}

} // namespace zp::test
