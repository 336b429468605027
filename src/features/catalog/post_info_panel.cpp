/*
 * Builds the card with what is known about an exam: short facts, the description, the job text and
 * buttons for notices and syllabus files. The constructor makes the whole content once, leaving
 * out sections the post has no data for. After that only the grid of facts changes: setWide()
 * switches between one and two columns, and arrange() puts the same widgets into new cells. The
 * list of fact widgets is therefore the lasting record of what is shown and in which order.
 */
#include "features/catalog/post_info_panel.h"

#include "core/links.h"
#include "data/providers.h"
#include "features/catalog/catalog_parts.h"
#include "kit/navigation/open_link.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QVBoxLayout>

namespace zp {

namespace {

// Makes one small label-over-value box. The key goes into the object names of both the box and its
// value, so it has to differ between facts: "level" gives "post-fact-level" and
// "post-fact-level-value".
QWidget *fact(const QString &key, const QString &label, const QString &value, QWidget *parent)
{
    auto *widget = bareBox(QBoxLayout::TopToBottom, 2, parent);
    widget->setObjectName(QStringLiteral("post-fact-") + key);
    auto *box = static_cast<QBoxLayout *>(widget->layout());
    box->addWidget(styledText(label, TextStyles::smallText().withColour(Palette::muted), widget));
    box->addWidget(styledText(value, TextStyles::body().withWeight(QFont::Medium), widget,
                              QStringLiteral("post-fact-") + key + QStringLiteral("-value")));
    return widget;
}

} // namespace

PostInfoPanel::PostInfoPanel(const CatalogPostDetail &post, bool holding, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("post-info"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new AppCard(this);
    card->setPadding(QMargins(20, 20, 20, 20));
    outer->addWidget(card);
    auto *body = bareBox(QBoxLayout::TopToBottom, 0, card);
    auto *column = static_cast<QBoxLayout *>(body->layout());
    column->addWidget(styledText(QStringLiteral("Exam information"), TextStyles::title(), body,
                                 QStringLiteral("post-info-title")));
    column->addSpacing(14);

    // The order of these appends is the reading order in the grid. Absent optional values add
    // nothing, so later facts move up and no empty cell is left; the exam format is added without
    // a condition, so the list is never empty.
    if (post.level)
        m_factWidgets.append(
            fact(QStringLiteral("level"), QStringLiteral("Level"), *post.level, body));
    if (const auto commission = post.commissionLabel())
        m_factWidgets.append(
            fact(QStringLiteral("authority"), QStringLiteral("Authority"), *commission, body));
    m_factWidgets.append(
        fact(QStringLiteral("format"), QStringLiteral("Exam format"), post.formatLabel(), body));
    // Needs both a syllabus and an interview among the services offered, since the sentence speaks
    // of interview questions that follow the syllabus.
    if (post.hasSyllabus && post.offers(ServiceKind::Interview))
        m_factWidgets.append(fact(QStringLiteral("questions"),
                                  QStringLiteral("Interview questions"),
                                  QStringLiteral("Follow this post's syllabus"), body));
    // Shown only to someone who holds the post, like the job text further down.
    if (holding && post.minQualification)
        m_factWidgets.append(fact(QStringLiteral("qualification"),
                                  QStringLiteral("Minimum qualification"), *post.minQualification,
                                  body));
    auto *facts = new QWidget(body);
    facts->setObjectName(QStringLiteral("post-facts"));
    m_facts = new QGridLayout(facts);
    m_facts->setContentsMargins(0, 0, 0, 0);
    m_facts->setHorizontalSpacing(24);
    m_facts->setVerticalSpacing(14);
    // The facts were made with the body as parent because their grid's widget did not exist yet.
    // They move to that widget here, as widgets in a layout must be children of the widget the
    // layout belongs to.
    for (QWidget *f : std::as_const(m_factWidgets))
        f->setParent(facts);
    column->addWidget(facts);

    // The description is split into text and links: the text is shown here, the links become
    // buttons below. A description with nothing but links gives no text, and then the divider is
    // left out too.
    const LinkedText linked = splitLinks(post.description);
    if (!linked.text.isEmpty()) {
        column->addWidget(new catalog::Divider(Qt::Horizontal, 33, body));
        column->addWidget(styledText(linked.text, TextStyles::mutedBody(), body,
                                     QStringLiteral("post-description")));
    }
    if (holding && post.jobDetails && !post.jobDetails->isEmpty()) {
        column->addWidget(new catalog::Divider(Qt::Horizontal, 33, body));
        column->addWidget(styledText(QStringLiteral("The job"),
                                     TextStyles::smallText().withColour(Palette::muted), body));
        column->addSpacing(4);
        auto *job =
            styledText(*post.jobDetails, TextStyles::mutedBody(), body, QStringLiteral("post-job"));
        job->setMaxLines(6);
        column->addWidget(job);
    }
    // Either list alone is enough for this section. The condition also guarantees that one of them
    // has a first entry, which the host line at the end of the section relies on.
    if (!linked.links.isEmpty() || !post.syllabusFiles.isEmpty()) {
        column->addSpacing(18);
        auto *buttons = new QWidget(body);
        buttons->setObjectName(QStringLiteral("post-links"));
        auto *flow = new FlowLayout(buttons, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        // Shared by the notice and syllabus loops. The press handler keeps its own copy of the
        // URL, because the post passed to the constructor need not outlive it, and it looks up the
        // opener only when pressed.
        const auto add = [buttons, flow](const QString &key, const QString &label,
                                         const QString &icon, const QUrl &url) {
            auto *button = new AppButton(label, buttons);
            button->setObjectName(key);
            button->setVariant(AppButtonVariant::outline);
            button->setIconName(icon);
            button->setToolTip(plainToolTip(url.toString()));
            button->setOnPressed([buttons, url] {
                openLink(buttons, Container::of(buttons).read(urlOpenerProvider), url);
            });
            flow->addWidget(button);
        };
        const qsizetype links = linked.links.size();
        // Object names count from 0 and labels from 1: with two links, the second button is
        // "post-notice-1" and reads "Open notice 2". A single link gets a label without a number.
        for (qsizetype i = 0; i < links; ++i)
            add(QStringLiteral("post-notice-") + QString::number(i),
                links == 1 ? QStringLiteral("Open the Commission's notice")
                           : QStringLiteral("Open notice ") + QString::number(i + 1),
                QStringLiteral("open_in_new"), linked.links.at(i));
        const qsizetype files = post.syllabusFiles.size();
        // A lone file needs no name to tell it apart, so its own label is ignored. With several,
        // the file's label is used, or else its position: an unlabelled second file reads
        // "Syllabus · Paper 2".
        for (qsizetype i = 0; i < files; ++i) {
            const SyllabusLink &file = post.syllabusFiles.at(i);
            QString label;
            if (files == 1)
                label = QStringLiteral("Open the syllabus");
            else if (!file.label.isEmpty())
                label = QStringLiteral("Syllabus · ") + file.label;
            else
                label = QStringLiteral("Syllabus · Paper ") + QString::number(i + 1);
            add(QStringLiteral("post-syllabus-") + QString::number(i), label,
                QStringLiteral("description"), file.url);
        }
        column->addWidget(buttons);
        column->addSpacing(8);
        // Only one host is named, that of the first button: a notice if there is one, otherwise
        // the first syllabus file. Other buttons may lead elsewhere; their tooltips show the full
        // URL.
        const QUrl first =
            links > 0 ? linked.links.constFirst() : post.syllabusFiles.constFirst().url;
        column->addWidget(styledText(QStringLiteral("Opens in your browser · ") + linkHost(first),
                                     TextStyles::smallText().withColour(Palette::muted), body,
                                     QStringLiteral("post-links-host")));
    }
    column->addStretch(1);
    card->setChild(body);
    // Comes after all facts are in the list, as arrange() places only what it finds there. Until
    // this call the grid is empty.
    arrange();
}

void PostInfoPanel::setWide(bool wide)
{
    // Repeated calls with the same value cost nothing, which matters because the exam block calls
    // this on every change of width.
    if (m_arranged && wide == m_wide)
        return;
    m_wide = wide;
    arrange();
}

void PostInfoPanel::arrange()
{
    m_arranged = true;
    // Taking a widget out of a layout neither deletes nor reparents it, so each can be added again
    // at its new cell.
    for (QWidget *f : std::as_const(m_factWidgets))
        m_facts->removeWidget(f);
    // Cells fill row by row. Fact number 3, counting from 0, goes to row 1, column 1 when wide,
    // and to row 3, column 0 when narrow.
    const int perRow = m_wide ? 2 : 1;
    for (qsizetype i = 0; i < m_factWidgets.size(); ++i)
        m_facts->addWidget(m_factWidgets.at(i), int(i / perRow), int(i % perRow),
                           Qt::AlignLeft | Qt::AlignTop);
    m_facts->setColumnStretch(0, 1);
    // A column's stretch outlives the widgets in it, so it is set back to 0 for the narrow form;
    // otherwise the empty second column would still claim half the width.
    m_facts->setColumnStretch(1, m_wide ? 1 : 0);
}

} // namespace zp
