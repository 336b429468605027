#include "features/discussion/discussion_summary_view.h"

#include "core/navigation/navigator.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/scrolling_column.h"
#include "core/widgets/styled_text.h"
#include "features/discussion/discussion_result_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

QString DiscussionSummaryView::refundText(const std::optional<QString> &problem)
{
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
    : QWidget(parent)
{
    setObjectName(QStringLiteral("discussion-summary"));
    const ScrollingColumn page = addScrollingColumn(this, kMaxWidth, 12, Qt::AlignTop);
    QWidget *content = page.content;
    QVBoxLayout *list = page.column;

    auto *header = new QHBoxLayout;
    header->addWidget(styledText(QStringLiteral("Discussion complete"), TextStyles::headline(),
                                 content, QStringLiteral("summary-title")),
                      1);
    auto *done = new AppButton(QStringLiteral("Done"), content);
    done->setObjectName(QStringLiteral("summary-done"));
    done->setOnPressed([this] {
        if (m_onDone) {
            const auto action = m_onDone;
            action();
        } else if (Navigator *nav = Navigator::of(this)) {
            nav->pop();
        }
    });
    header->addWidget(done, 0, Qt::AlignVCenter);
    list->addLayout(header);
    if (topicTitle)
        list->addWidget(styledText(QStringLiteral("Topic: ") + *topicTitle, TextStyles::mutedBody(),
                                   content, QStringLiteral("summary-topic")));

    if (feedback.scores) {
        list->addWidget(new DiscussionResultView(feedback, topicTitle, content));
    } else {
        auto *body = new QWidget(content);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // The feedback's own count decides: it is what the panel marked.
        if (feedback.participation.contributions >= 1) {
            column->addWidget(
                styledText(QStringLiteral("What you said is saved, but marking failed: ") +
                               ended.evaluationError.value_or(QStringLiteral("unknown error")),
                           TextStyles::body(), body, QStringLiteral("no-scores-text")));
        } else {
            column->addWidget(
                styledText(QStringLiteral("You did not speak, so there is nothing to mark."),
                           TextStyles::body(), body, QStringLiteral("no-scores-text")));
            if (ended.creditRefunded) {
                auto *row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(new IconGlyph(QStringLiteral("verified"), Palette::green, 18, body),
                               0, Qt::AlignTop);
                row->addWidget(styledText(refundText(ended.problem), TextStyles::mutedBody(), body,
                                          QStringLiteral("refund-message")),
                               1);
                column->addLayout(row);
            }
        }
        auto *card = new AppCard(body, content);
        card->setObjectName(QStringLiteral("summary-no-scores"));
        list->addWidget(card);
    }
    list->addStretch(1);
}

void DiscussionSummaryView::setOnDone(std::function<void()> action)
{
    m_onDone = std::move(action);
}

} // namespace zp
