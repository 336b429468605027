#include "features/live/list_card.h"

#include "features/live/score_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

ListCard::ListCard(const QString &title, const QStringList &items, const QColor &colour,
                   const QString &icon, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new AppCard(this);
    outer->addWidget(card);
    auto *body = new QWidget(card);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconGlyph(icon, colour, 16, body));
    head->addWidget(styledText(title, TextStyles::label(), body, QStringLiteral("list-title")), 1);
    column->addLayout(head);
    if (items.isEmpty()) {
        column->addWidget(styledText(QStringLiteral("\u2014"), TextStyles::mutedBody(), body,
                                     QStringLiteral("list-empty")));
    }
    for (const QString &item : items) {
        TextStyle style = TextStyles::body();
        if (hasDevanagari(item))
            style.lineHeight = 1.7;
        QWidget *line = bulletRow(item, body, colour, style);
        line->setObjectName(QStringLiteral("list-item"));
        column->addWidget(line);
    }
    column->addStretch(1);
    card->setChild(body);
}

} // namespace zp
