/*
 * Groups mastery items and typing records into area figures and shows them beside an overall ring.
 * The constructor builds the ring, the texts and four fixed pills once, and setData then feeds new
 * values into those same widgets on each call. The ring, the band and the weakest line come from
 * the mastery items alone, while the pills come from areaFigures, which adds typing. Figures and
 * pills meet through their key, so the keys written in the two places have to agree.
 */
#include "features/dashboard/readiness_card.h"

#include "features/dashboard/area_pill.h"
#include "features/dashboard/readiness.h"
#include "features/dashboard/readiness_ring.h"
#include "kit/theme.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace zp {

// Appends in the fixed order computer, discussion, interview, typing, and leaves out an area
// without a source. An area that has items but no attempts still gets a figure, with started
// false, so "absent" and "not started" stay apart.
QList<AreaFigure> areaFigures(const QList<MasteryItem> &items, const QList<TypingProgress> &typing)
{
    QList<AreaFigure> figures;
    QList<MasteryItem> computer;
    std::optional<MasteryItem> discussion;
    std::optional<MasteryItem> interview;
    for (const MasteryItem &item : items) {
        if (item.category == u"interview") {
            // The first interview item supplies the figure. A later one is dropped here, though
            // setData still counts it in the overall mean.
            if (!interview)
                interview = item;
        } else if (item.category == u"discussion") {
            if (!discussion)
                discussion = item;
        } else {
            // Whatever is neither interview nor discussion lands here, so a new category joins the
            // computer mean without a change to this function.
            computer.append(item);
        }
    }
    if (!computer.isEmpty())
        figures.append({QStringLiteral("computer"), overallReadiness(computer),
                        std::any_of(computer.cbegin(), computer.cend(),
                                    [](const MasteryItem &m) { return m.attempts > 0; })});
    if (discussion)
        figures.append(
            {QStringLiteral("discussion"), discussion->percent, discussion->attempts > 0});
    if (interview)
        figures.append({QStringLiteral("interview"), interview->percent, interview->attempts > 0});
    if (!typing.isEmpty()) {
        double sum = 0;
        bool started = false;
        for (const TypingProgress &t : typing) {
            // Skips the division when there are no marks to reach, yet the record still counts in
            // the divisor below. A test at 40 of 40 and one without a best mark give (100 + 0) / 2
            // = 50.
            if (t.maxMarks != 0)
                sum += t.bestMarks.value_or(0) / t.maxMarks * 100.0;
            // One attempted record is enough to mark the whole typing area as started.
            started = started || t.attempts > 0;
        }
        figures.append({QStringLiteral("typing"), sum / double(typing.size()), started});
    }
    return figures;
}

ReadinessCard::ReadinessCard(QWidget *parent)
    : AppCard(parent), m_ring(nullptr), m_status(nullptr), m_weakest(nullptr), m_pillRow(nullptr)
{
    setObjectName(QStringLiteral("readiness"));
    setToolTip(plainToolTip(QStringLiteral("The average of your skills: Word, Excel, PowerPoint, "
                                           "Windows, group discussion and interview")));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    m_ring = new ReadinessRing(content);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto *texts = bareBox(QBoxLayout::TopToBottom, 4, content);
    auto *overall = styledText(QStringLiteral("Overall readiness"), TextStyles::smallText(), texts);
    overall->setWordWrap(false);
    texts->layout()->addWidget(overall);
    // Label and colour are placeholders until setData supplies the band.
    m_status = new TagBadge(QString(), Palette::muted, {}, false, texts);
    m_status->setObjectName(QStringLiteral("readiness-status"));
    texts->layout()->addWidget(m_status);
    texts->layout()->setAlignment(m_status, Qt::AlignLeft);
    m_weakest = styledText(QString(), TextStyles::smallText(), texts);
    m_weakest->setObjectName(QStringLiteral("readiness-weakest"));
    m_weakest->setWordWrap(false);
    texts->layout()->addWidget(m_weakest);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    column->addLayout(row);

    m_pillRow = bareBox(QBoxLayout::LeftToRight, 8, content);
    m_pillRow->setObjectName(QStringLiteral("readiness-areas"));
    // These keys must match the ones areaFigures writes, because setData pairs a pill with its
    // figure by the object name "area-" plus the key. A pill whose name matches no figure stays
    // hidden.
    const struct {
        const char *key;
        const char *label;
        const char *icon;
    } areas[] = {{"computer", "Computer", "computer"},
                 {"discussion", "Discussion", "groups"},
                 {"interview", "Interview", "record_voice_over"},
                 {"typing", "Typing", "keyboard"}};
    for (const auto &a : areas) {
        auto *pill = new AreaPill(QString::fromLatin1(a.key), QString::fromLatin1(a.label),
                                  QString::fromLatin1(a.icon), m_pillRow);
        m_pillRow->layout()->addWidget(pill);
        // Equal stretch shares the width evenly among the visible pills. The cast relies on
        // bareBox having installed a QBoxLayout.
        static_cast<QBoxLayout *>(m_pillRow->layout())->setStretchFactor(pill, 1);
        m_pills.append(pill);
    }
    column->addWidget(m_pillRow);
    column->addStretch(1);
    setChild(content);
}

// Can be called repeatedly, as nothing is created here. Typing has no part in started or overall,
// so a candidate who has only typed sees the not-started band next to a started typing pill.
void ReadinessCard::setData(const QList<MasteryItem> &items, const QList<TypingProgress> &typing)
{
    const double overall = overallReadiness(items);
    const bool started = std::any_of(items.cbegin(), items.cend(),
                                     [](const MasteryItem &m) { return m.attempts > 0; });
    const ReadinessBand band = readinessBand(started, overall);
    // The ring takes a share of 0 to 1 while readiness is a percentage, so 62.5 is passed as
    // 0.625.
    m_ring->setValue(overall / 100.0);
    m_ring->setColour(band.colour);
    m_status->setLabel(band.label);
    m_status->setColour(band.colour);
    const std::optional<MasteryItem> weakest = weakestSkill(items);
    if (started && weakest)
        m_weakest->setText(QStringLiteral("Weakest: ") + weakest->label);
    // Before the first attempt the line is hidden even if there is a weakest item, since untouched
    // skills say nothing about weakness. The old text stays in the hidden label.
    m_weakest->setVisible(started && weakest);

    const QList<AreaFigure> figures = areaFigures(items, typing);
    for (AreaPill *pill : m_pills) {
        const auto it = std::find_if(figures.cbegin(), figures.cend(), [pill](const AreaFigure &f) {
            return pill->objectName() == QStringLiteral("area-") + f.key;
        });
        // A pill without a figure keeps its last value and is merely hidden, and the value is
        // replaced before the pill shows again.
        if (it != figures.cend())
            pill->setValue(it->percent, it->started);
        pill->setVisible(it != figures.cend());
    }
    // With a single figure the whole row goes, although that one pill has just been marked
    // visible.
    m_pillRow->setVisible(figures.size() >= 2);
}

} // namespace zp
