/*
 * Builds the closing page once, in the constructor, by adding widgets from top to bottom to the
 * list that LiveSummaryView provides. The optional topic line comes first, then either the scored
 * result or one card that explains the lack of scores. That card picks its reason by the
 * feedback's contribution count and, when nobody spoke for the user, may add the refund text
 * chosen by the session's problem code.
 */
#include "features/discussion/discussion_summary_view.h"

#include "features/discussion/discussion_result_view.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QVBoxLayout>

namespace zp {

QString DiscussionSummaryView::refundText(const std::optional<QString> &problem)
{
    // An empty optional equals no string, so a missing problem falls through to the general text
    // at the end, as does a code not named here.
    if (problem == QStringLiteral("speech"))
        return QStringLiteral(
            "Speech recognition could not be reached or was lost (usually the internet "
            "connection), so this discussion did not count: your group discussion credit has "
            "been returned. Run the checks, then try again.");
    if (problem == QStringLiteral("voice"))
        return QStringLiteral("A voice had a problem, so this discussion did not count: your "
                              "group discussion credit has been returned and you can try again.");
    return QStringLiteral("Something went wrong on our side, so this discussion did not count: "
                          "your group discussion credit has been returned and you can try again.");
}

DiscussionSummaryView::DiscussionSummaryView(const SessionEnded &ended,
                                             const DiscussionFeedback &feedback,
                                             std::optional<QString> topicTitle, QWidget *parent)
    : LiveSummaryView(QStringLiteral("discussion-summary"), QStringLiteral("Discussion complete"),
                      parent)
{
    QWidget *content = this->content();
    QVBoxLayout *list = this->list();
    if (topicTitle)
        list->addWidget(styledText(QStringLiteral("Topic: ") + *topicTitle, TextStyles::mutedBody(),
                                   content, QStringLiteral("summary-topic")));

    if (feedback.scores) {
        list->addWidget(new DiscussionResultView(feedback, topicTitle, content));
    } else {
        QWidget *body = bareBox(QBoxLayout::TopToBottom, 12, content);
        auto *column = static_cast<QVBoxLayout *>(body->layout());
        // The feedback's own count decides: it is what the panel marked.
        if (feedback.participation.contributions >= 1) {
            // With 2 contributions and no evaluationError, the card ends in "marking failed:
            // unknown error".
            column->addWidget(
                styledText(QStringLiteral("What you said is saved, but marking failed: ") +
                               ended.evaluationError.value_or(QStringLiteral("unknown error")),
                           TextStyles::body(), body, QStringLiteral("no-scores-text")));
        } else {
            column->addWidget(
                styledText(QStringLiteral("You did not speak, so there is nothing to mark."),
                           TextStyles::body(), body, QStringLiteral("no-scores-text")));
            // The flag decides, not the problem: the text says the credit has been returned, so a
            // problem without a refund must not show it.
            if (ended.creditRefunded)
                addRefundRow(column, refundText(ended.problem), body);
        }
        auto *card = new AppCard(body, content);
        card->setObjectName(QStringLiteral("summary-no-scores"));
        list->addWidget(card);
    }
    // Takes up the spare height, so short content stays at the top.
    list->addStretch(1);
}

} // namespace zp
