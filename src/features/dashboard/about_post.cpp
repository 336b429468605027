/*
 * Builds the card with a post's facts, or collapses to nothing when there are none. aboutFacts
 * gathers the optional fields as (label, value) pairs in display order, and the constructor makes
 * one label and one value text for each pair. The content is fixed at construction, so a changed
 * post needs a new widget.
 */
#include "features/dashboard/about_post.h"

#include "core/format.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QVBoxLayout>

namespace zp {

QList<std::pair<QString, QString>> aboutFacts(const PostPackage &post)
{
    QList<std::pair<QString, QString>> facts;
    if (post.minQualification)
        facts.append({QStringLiteral("Minimum qualification"), *post.minQualification});
    if (post.jobDetails)
        facts.append({QStringLiteral("The job"), *post.jobDetails});
    return facts;
}

AboutPost::AboutPost(const PostPackage &post, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("about-post-slot"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    const auto facts = aboutFacts(post);
    if (facts.isEmpty()) {
        // No facts: no card, and no room kept for it.
        setVisible(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        // Being hidden also closes a CardSlot around it, which goes by the card's own hidden flag.
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *title = styledText(QStringLiteral("About this post"), TextStyles::title(), content);
    column->addWidget(title);
    for (int i = 0; i < facts.size(); ++i) {
        // The space goes before each fact, so the title and the first label are 12 apart too and
        // nothing trails the last value.
        column->addSpacing(12);
        auto *label = styledText(facts.at(i).first, TextStyles::smallText(), content);
        column->addWidget(label);
        const QString &value = facts.at(i).second;
        TextStyle style = TextStyles::body();
        if (hasDevanagari(value))
            style.lineHeight = 1.7;
        auto *text = new PlainLabel(value, content);
        text->setTextStyle(style);
        // setTextStyle raises Devanagari by its own rule; this card asks for 1.7 exactly.
        text->setLineHeight(style.effectiveLineHeight());
        text->setMaxLines(6);
        // The index alone cannot tell the facts apart: with only jobDetails set, the job is at
        // index 0, and the check of minQualification is what names it about-job.
        text->setObjectName(i == 0 && post.minQualification ? QStringLiteral("about-qualification")
                                                            : QStringLiteral("about-job"));
        column->addWidget(text);
    }
    auto *card = new AppCard(content, this);
    card->setObjectName(QStringLiteral("about-post"));
    outer->addWidget(card);
}

} // namespace zp
