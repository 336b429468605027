/*
 * Builds two cards for a practice page: a start card with an optional credits bar and a button,
 * and a card of numbered steps. Both constructors fill a plain body widget first and then put it
 * in a card, which sits in a layout without margins. PracticeHero starts as a column, and its
 * resizeEvent() turns the same layout into a row or back, relying on the order icon, texts,
 * button. StepsCard is fixed once built.
 */
#include "ui/practice_hero.h"

#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/hover_card.h"
#include "kit/widgets/icon_circle.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace zp {

std::optional<double> PracticeHero::creditsShare(std::optional<qint64> remaining,
                                                 std::optional<qint64> total)
{
    // Checking the total first keeps the division below from meeting zero.
    if (!remaining || !total || *total < 1)
        return std::nullopt;
    // The casts matter: 3 of 12 gives 0.25, where whole-number division would give 0. The clamp
    // turns 15 of 10 into 1.0 and -2 of 10 into 0.0.
    return std::clamp(double(*remaining) / double(*total), 0.0, 1.0);
}

PracticeHero::PracticeHero(PracticeHeroContent content, QWidget *parent) : QWidget(parent)
{
    const QColor colour = serviceColor(content.kind);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new HoverCard(this);
    card->setObjectName(QStringLiteral("practice-hero-") + serviceKindName(content.kind));
    card->setAccent(colour);
    card->setPadding(QMargins(24, 24, 24, 24));
    outer->addWidget(card);

    // Made without a parent and handed to the card at the end of the constructor, once it is
    // filled.
    auto *body = new QWidget;
    m_row = new QBoxLayout(QBoxLayout::TopToBottom, body);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(20);
    m_row->addWidget(new IconCircle(serviceInfo(content.kind).icon, colour, 56, body), 0,
                     Qt::AlignTop | Qt::AlignLeft);

    auto *texts = new QWidget(body);
    auto *col = new QVBoxLayout(texts);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(styledText(content.title, TextStyles::headline(), texts));
    auto *subtitle = styledText(content.subtitle, TextStyles::mutedBody(), texts);
    subtitle->setObjectName(content.subtitleKey);
    col->addWidget(subtitle);
    // Tests whether there is a share, not whether it is above zero: 0 of 5 gives 0.0 and still
    // gets a bar, while an unknown total leaves out the bar and the spacing around it.
    if (const auto share = creditsShare(content.remaining, content.total)) {
        col->addSpacing(4);
        auto *credits = new ShareBar(*share, colour, texts);
        credits->setObjectName(QStringLiteral("practice-hero-credits"));
        credits->setFixedWidth(180);
        col->addWidget(credits);
        col->addSpacing(2);
    }
    if (!content.note.isEmpty())
        col->addWidget(styledText(content.note, TextStyles::smallText(), texts));
    // Must stay the second item, since resizeEvent() sets the stretch by index 1.
    m_row->addWidget(texts);

    m_button = new AppButton(content.buttonLabel, body);
    m_button->setIconName(content.buttonIcon);
    m_button->setLarge(true);
    m_button->setOnPressed(std::move(content.onPressed));
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_row->addWidget(m_button, 0, Qt::AlignLeft);
    card->setChild(body);
}

void PracticeHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideFrom;
    // Acts only when the width crosses kWideFrom, so ordinary resize steps leave the layout alone.
    // The first narrow resize also ends here, as the constructor already made a column.
    if (wide == m_wide &&
        m_row->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_wide = wide;
    m_row->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_row->setStretch(1, wide ? 1 : 0); // the text column fills a row, never a column
    // In a row the button is centred against the height of the texts; in a column it keeps to the
    // left edge.
    m_row->setAlignment(m_button, wide ? Qt::AlignVCenter : Qt::AlignLeft);
}

StepsCard::StepsCard(const QString &title,
                     const QList<std::pair<QString, std::optional<QString>>> &steps,
                     const QColor &colour, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(styledText(title, TextStyles::title(), body));
    int number = 1;
    // Numbers follow the list order from 1, so three steps show 1, 2 and 3. An empty list leaves a
    // card with just its title.
    for (const auto &[stepTitle, detail] : steps) {
        // The row and the text column are layouts, which cannot be a widget's parent, so the
        // widgets in them are given `body`; addLayout() passes the layouts themselves on to the
        // outer one.
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(IconCircle::withText(QString::number(number++), colour, 28, body), 0,
                       Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(styledText(stepTitle, TextStyles::label(), body));
        // Tests presence only: a detail that is given but empty still adds a label.
        if (detail)
            texts->addWidget(styledText(*detail, TextStyles::mutedBody(), body));
        row->addLayout(texts, 1);
        col->addLayout(row);
    }
    auto *card = new AppCard(body, this);
    card->setProminent(true);
    card->setPadding(QMargins(20, 20, 20, 20));
    outer->addWidget(card);
}

} // namespace zp
