/*
 * Builds the computer section's page once and then updates it from two watched providers. A tapped
 * chip only asks the shell to change its tab; the shell's stored tab comes back through a watch,
 * and that swaps the body and marks the chip. Dashboard changes take a separate path that renews
 * the header and exam list, and the notices when the post differs. The two paths share no state,
 * so a dashboard update leaves the body of the tab alone.
 */
#include "features/shell/computer_test_page.h"

#include "data/providers.h"
#include "features/shell/tab_chip.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/section_column.h"
#include "state/container.h"
#include "ui/notice_strip.h"
#include "ui/page_header.h"
#include "ui/screen_providers.h"
#include "ui/upcoming_exams.h"

#include <QVBoxLayout>

namespace zp {

namespace {

struct ChipSpec {
    ComputerTab tab;
    const char *part;
    const char *label;
    const char *icon;
    const char *key;
};

// The position here is also the index into m_chips, and both loops run to 3, so a new entry needs
// the array in the header and the loops changed with it.
constexpr ChipSpec kChips[] = {
    {ComputerTab::english, "PART 1", "English typing", "keyboard_alt_outlined", "tab-english"},
    {ComputerTab::nepali, "PART 1", "Nepali typing", "translate", "tab-nepali"},
    {ComputerTab::practical, "PART 2", "Practical sets", "computer_outlined", "tab-practical"},
};

} // namespace

ComputerTestPage::ComputerTestPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page-computer"));
    const SectionColumn section =
        addSectionColumn(this, QStringLiteral("computer-scroll"), kMaxWidth);
    QWidget *columnBox = section.box;
    m_column = section.column;

    m_noticeSlot = new QWidget(columnBox);
    (new QVBoxLayout(m_noticeSlot))->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_noticeSlot);
    m_headerSlot = new QWidget(columnBox);
    (new QVBoxLayout(m_headerSlot))->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_headerSlot);
    // Starts with an empty list; showDashboard fills it.
    m_exams = new UpcomingExams({}, ExamKind::computer, QStringLiteral("Next computer skill test"),
                                columnBox);
    m_exams->setObjectName(QStringLiteral("computer-exams"));
    m_column->addWidget(m_exams);

    auto *chips = new QWidget(columnBox);
    chips->setObjectName(QStringLiteral("computer-tabs"));
    auto *flow = new FlowLayout(chips, 8, 8);
    for (int i = 0; i < 3; ++i) {
        const ChipSpec &spec = kChips[i];
        auto *chip = new TabChip(QString::fromUtf8(spec.part), QString::fromUtf8(spec.label),
                                 QString::fromUtf8(spec.icon), chips);
        chip->setObjectName(QString::fromUtf8(spec.key));
        // Copied so that the handler keeps its own value and not a reference to the loop's spec.
        const ComputerTab tab = spec.tab;
        chip->setOnTap([this, tab] { select(tab); });
        flow->addWidget(chip);
        m_chips[i] = chip;
    }
    m_column->addWidget(chips);
    // The stretch has to stay the last item, because showTab places the body by counting back from
    // the end.
    m_column->addStretch(1);

    zp::Container &c = zp::Container::of(parent ? parent : this);
    // Only the tab: other changes of the shell leave the page alone.
    c.watch(shellProvider.select([](const ShellState &s) { return s.computerTab; }), this,
            [this](ComputerTab tab) { showTab(tab); });
    // Without a value the page gets null, which showDashboard treats as no post and no exams.
    c.watch(dashboardProvider, this, [this](const zp::AsyncValue<Dashboard> &d) {
        showDashboard(d.hasValue() ? &d.value() : nullptr);
    });
}

void ComputerTestPage::select(ComputerTab tab)
{
    // A tap on the tab already shown does nothing.
    if (m_tabShown && tab == m_tab)
        return;
    zp::Container::of(this).read(shellProvider.notifier()).go(Section::computer, tab);
}

void ComputerTestPage::showTab(ComputerTab tab)
{
    // m_tab starts as practical before any body exists, so m_tabShown is what lets a first call
    // with practical through.
    if (m_tabShown && tab == m_tab)
        return;
    m_tab = tab;
    m_tabShown = true;
    for (int i = 0; i < 3; ++i)
        m_chips[i]->setSelected(kChips[i].tab == tab);
    removeFromLayout(m_column, m_body);
    const ComputerTabFactory make = zp::Container::of(this).read(computerTabProvider);
    // With no factory set, the tab has no body and only its chip changes.
    m_body = make ? make(this, tab, m_column->parentWidget()) : nullptr;
    // Before the stretch.
    if (m_body)
        m_column->insertWidget(m_column->count() - 1, m_body);
}

void ComputerTestPage::showDashboard(const Dashboard *dashboard)
{
    const PostPackage *post = dashboard ? dashboard->activePost() : nullptr;
    const std::optional<qint64> postId = post ? std::optional(post->id) : std::nullopt;
    // The outer optional is empty until a first strip is made; the inner one is empty when there
    // is no post. So the first call without a post builds a strip, a second one keeps it, and a
    // change to post 7 replaces it.
    if (!m_noticePost || *m_noticePost != postId) {
        m_noticePost = postId;
        removeFromLayout(m_noticeSlot->layout(), m_notices);
        m_notices = makeNoticeStrip(QStringLiteral("computer"), postId, m_noticeSlot);
        m_noticeSlot->layout()->addWidget(m_notices);
    }
    // Unlike the notices, the header is made anew on each call, since it takes its post and exams
    // when constructed.
    removeFromLayout(m_headerSlot->layout(), m_header);
    const QList<UpcomingExam> upcoming = dashboard ? dashboard->upcoming : QList<UpcomingExam>{};
    m_header = new PageHeader(QStringLiteral("Computer skill test"),
                              post ? std::optional(*post) : std::nullopt, upcoming, m_headerSlot);
    m_header->setObjectName(QStringLiteral("computer-header"));
    m_headerSlot->layout()->addWidget(m_header);
    m_exams->setExams(upcoming);
}

} // namespace zp
