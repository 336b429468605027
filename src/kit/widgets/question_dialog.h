#pragma once

#include <QCoroTask>
#include <QString>

class QFrame;

namespace zp {

class DialogHost;

// A yes-or-no question for the dialog host: a title, a text, a ghost `no` and a `yes` (red when
// `danger`) that close it with false and true. Keys: `key` on the frame, "question-title",
// "question-text", "question-no", "question-yes".
[[nodiscard]] QFrame *makeQuestionDialog(const QString &key, const QString &title,
                                         const QString &text, const QString &no, const QString &yes,
                                         bool danger);

// Asks that question on `host` and comes back with the answer: dismissed, or no host, is no.
[[nodiscard]] QCoro::Task<bool> askQuestion(DialogHost *host, QString key, QString title,
                                            QString text, QString no, QString yes, bool danger);

} // namespace zp
