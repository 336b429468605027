#pragma once

class QLayout;

namespace zp {

// Empties a layout, nested layouts included. Widgets are hidden at once and deleted later: a
// child may be the one whose signal is being handled, and deleting it now is a use-after-free.
void clearLayout(QLayout *layout);

} // namespace zp
