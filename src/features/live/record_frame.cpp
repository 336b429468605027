/*
 * Builds the page of a past session in steps that share one RecordFrame. addRecordFrame must come
 * first, since it makes the scrolling column and the header row that the frame points to;
 * addTranscript then appends to that column and closes it with a stretch. noMarksCard only returns
 * a card, which the caller places.
 */
#include "features/live/record_frame.h"

#include "features/live/transcript_turn.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/page.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

RecordFrame addRecordFrame(Page *page, int maxWidth, const QString &title, const QString &subtitle)
{
    const ScrollingColumn column = addScrollingColumn(page, maxWidth, 12, Qt::AlignTop);
    // The header row starts without a parent; adding it to the list below gives it its owner.
    RecordFrame frame{column.content, column.column, new QHBoxLayout};
    QWidget *content = frame.content;
    content->parentWidget()->layout()->setContentsMargins(24, 24, 24, 32);

    frame.header->setSpacing(12);
    auto *back = new IconButton(QStringLiteral("arrow_back"), content);
    back->setObjectName(QStringLiteral("record-back"));
    back->setToolTip(QStringLiteral("Back"));
    // The navigator is looked up at the tap, not while the page is being built, and without one
    // the tap does nothing.
    back->setOnTap([page] {
        if (Navigator *nav = Navigator::of(page))
            nav->pop();
    });
    frame.header->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        styledText(title, TextStyles::headline(), content, QStringLiteral("record-title")));
    titles->addWidget(
        styledText(subtitle, TextStyles::mutedBody(), content, QStringLiteral("record-subtitle")));
    // The titles take all the spare width, which pushes whatever a caller adds to the header later
    // to the right edge.
    frame.header->addLayout(titles, 1);
    frame.list->addLayout(frame.header);
    return frame;
}

QWidget *noMarksCard(const QString &text, const QString &textKey, const QString &cardKey,
                     QWidget *parent)
{
    // The text gets no parent of its own here, as it is handed straight to the card.
    auto *card = new AppCard(styledText(text, TextStyles::body(), nullptr, textKey), parent);
    card->setObjectName(cardKey);
    return card;
}

void addTranscript(const RecordFrame &frame, const QString &heading, const QList<RecordTurn> &turns)
{
    frame.list->addSpacing(8);
    frame.list->addWidget(styledText(heading, TextStyles::title(), frame.content,
                                     QStringLiteral("transcript-heading")));
    auto *box = new QWidget(frame.content);
    box->setObjectName(QStringLiteral("transcript"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The empty note goes inside the box, so the "transcript" widget exists with or without turns.
    if (turns.isEmpty())
        column->addWidget(styledText(QStringLiteral("Nothing was said."), TextStyles::mutedBody(),
                                     box, QStringLiteral("transcript-empty")));
    for (const RecordTurn &turn : turns)
        column->addWidget(new TranscriptTurn(turn.label, turn.text, turn.colour, turn.mine, box));
    frame.list->addWidget(box);
    // Takes the height left over, so the turns stay at the top. Cards meant to stand above the
    // transcript must be in the list before this call.
    frame.list->addStretch(1);
}

} // namespace zp
