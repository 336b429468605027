#pragma once

#include "core/platform.h"

#include <QUrl>
#include <QWidget>

namespace zp {

// Opens `url` with `open` without waiting for it; when it does not open, the candidate is told in
// the snack bar of `context`'s window (OpenError's message, else a plain one). Nothing is told
// once `context` is gone.
void openLink(QWidget *context, const UrlOpener &open, const QUrl &url);

// Awaits `opening` (a file, a folder, a page) and tells a failure the same way; the failure goes
// no further.
void tellIfNotOpened(QWidget *context, QCoro::Task<void> opening);

} // namespace zp
