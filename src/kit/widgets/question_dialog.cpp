/*
 * Builds a yes-or-no dialog and waits for its answer in a coroutine. askQuestion passes the frame
 * from makeQuestionDialog to the host and suspends. A button press closes the frame through
 * DialogHost::close with false or true, and that value comes back as the QVariant the coroutine
 * turns into its result.
 */
#include "kit/widgets/question_dialog.h"

#include "kit/navigation/dialog_host.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

QFrame *makeQuestionDialog(const QString &key, const QString &title, const QString &text,
                           const QString &no, const QString &yes, bool danger)
{
    // Made without a parent, so whoever receives the frame has to take it over.
    auto *dialog = new QFrame;
    dialog->setObjectName(key);
    dialog->setMaximumWidth(440);
    // The id selector keeps the border and background off the labels inside, which a bare
    // declaration would reach too. `key` therefore has to be a valid style sheet id, without
    // spaces.
    dialog->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
            .arg(key, Palette::panel.name(), Palette::border.name()));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(12);
    auto *heading = styledText(title, TextStyles::title(), dialog);
    heading->setObjectName(QStringLiteral("question-title"));
    layout->addWidget(heading);
    auto *body = styledText(text, TextStyles::body().withColour(Palette::muted), dialog);
    body->setObjectName(QStringLiteral("question-text"));
    body->setWordWrap(true);
    layout->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *noButton = new AppButton(no, dialog);
    noButton->setObjectName(QStringLiteral("question-no"));
    noButton->setVariant(AppButtonVariant::ghost);
    noButton->setOnPressed([dialog] { DialogHost::close(dialog, false); });
    buttons->addWidget(noButton);
    auto *yesButton = new AppButton(yes, dialog);
    yesButton->setObjectName(QStringLiteral("question-yes"));
    yesButton->setDanger(danger);
    yesButton->setOnPressed([dialog] { DialogHost::close(dialog, true); });
    buttons->addWidget(yesButton);
    layout->addLayout(buttons);
    return dialog;
}

// The strings are taken by value so that they live in the coroutine's own state, whatever happens
// to the caller's while it is suspended.
[[nodiscard]] QCoro::Task<bool> askQuestion(DialogHost *host, QString key, QString title,
                                            QString text, QString no, QString yes, bool danger)
{
    if (!host)
        co_return false;
    const QVariant answer =
        co_await host->showDialog(makeQuestionDialog(key, title, text, no, yes, danger));
    // An answer without a value counts as no.
    co_return answer.isValid() && answer.toBool();
}

} // namespace zp
