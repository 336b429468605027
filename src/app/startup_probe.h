#pragma once

class QWidget;

namespace zp {

// For the start-up benchmark: with ZP_STARTUP_PROBE set, prints "first-frame" on stdout once
// `view` has painted for the first time, and "idle" once the event loop has been quiet for a
// moment after that. Does nothing otherwise.
void installStartupProbe(QWidget *view);

} // namespace zp
