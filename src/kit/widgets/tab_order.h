#pragma once

class QWidget;

namespace zp {

// A widget made after the page around it goes to the end of its window's Tab order; these put
// it back where it stands on the page.

// The last widget Tab stops at before `place` in the focus chain, outside `place` itself; null
// when there is none.
[[nodiscard]] QWidget *tabStopBefore(QWidget *place);
// The last widget Tab stops at inside `subtree` (itself included); null when there is none.
[[nodiscard]] QWidget *lastTabStopOf(QWidget *subtree);
// Moves the stops of `part` (itself and its descendants, in their order) to follow `anchor`; a
// null anchor leaves them where they are.
void tabAfter(QWidget *anchor, QWidget *part);

} // namespace zp
