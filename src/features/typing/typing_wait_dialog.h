#pragma once

#include <QPointer>
#include <QWidget>

namespace zp {

// A modal spinner over `context`'s window that a click outside does not close; none when the
// window has no dialog host. Close it with closeWaitDialog, which ignores a gone dialog.
[[nodiscard]] QPointer<QWidget> openWaitDialog(const QWidget *context);
void closeWaitDialog(const QPointer<QWidget> &dialog);

} // namespace zp
