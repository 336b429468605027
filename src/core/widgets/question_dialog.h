#pragma once

#include <QString>

class QFrame;

namespace zp {

// A yes-or-no question for the dialog host: a title, a text, a ghost `no` and a `yes` (red when
// `danger`) that close it with false and true. Keys: `key` on the frame, "question-title",
// "question-text", "question-no", "question-yes".
[[nodiscard]] QFrame *makeQuestionDialog(const QString &key, const QString &title,
                                         const QString &text, const QString &no, const QString &yes,
                                         bool danger);

} // namespace zp
