#include "features/shell/computer_test_page.h"

#include "core/icons.h"
#include "core/theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/section_column.h"
#include "data/providers.h"
#include "features/dashboard/package_list.h"
#include "features/typing/typing_tab.h"
#include "state/container.h"
#include "ui/backend_error.h"
#include "ui/notice_strip.h"
#include "ui/page_header.h"
#include "ui/upcoming_exams.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zp {

namespace {

constexpr int kChipHeight = 44;
constexpr int kChipRadius = 10;
constexpr int kChipFadeMs = 200;

struct ChipSpec {
    ComputerTab tab;
    const char *part;
    const char *label;
    const char *icon;
    const char *key;
};

constexpr ChipSpec kChips[] = {
    {ComputerTab::english, "PART 1", "English typing", "keyboard_alt_outlined", "tab-english"},
    {ComputerTab::nepali, "PART 1", "Nepali typing", "translate", "tab-nepali"},
    {ComputerTab::practical, "PART 2", "Practical sets", "computer_outlined", "tab-practical"},
};

TextStyle partStyle()
{
    return TextStyles::smallText()
        .withSize(11)
        .withWeight(QFont::DemiBold)
        .withColour(Palette::muted);
}

} // namespace

TabChip::TabChip(QString part, QString label, QString icon, QWidget *parent)
    : TapButton(parent), m_part(std::move(part)), m_label(std::move(label)), m_icon(std::move(icon))
{
    setFixedHeight(kChipHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_label);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kChipFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_mark = v.toDouble();
        update();
    });
}

void TabChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (!isVisible()) {
        m_mark = selected ? 1.0 : 0.0;
        update();
        return;
    }
    m_fade->stop();
    m_fade->setStartValue(m_mark);
    m_fade->setEndValue(selected ? 1.0 : 0.0);
    m_fade->start();
}

QSize TabChip::sizeHint() const
{
    const QFontMetrics label(TextStyles::label().font());
    const QFontMetrics part(partStyle().font());
    const int width = 14 + 20 + 10 + label.horizontalAdvance(m_label) + 10 +
                      part.horizontalAdvance(m_part) + 4 + 14;
    return {width, kChipHeight};
}

void TabChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = painting::mix(Palette::panel, Palette::raised, m_mark);
    if (isHovered() && !m_selected)
        fill = painting::blend(fill, Palette::hoverTint);
    painting::roundedBox(p, box, kChipRadius, fill,
                         painting::mix(Palette::border, Palette::blue, m_mark));
    qreal x = 14;
    const QColor iconColour = painting::mix(Palette::muted, Palette::blue, m_mark);
    icons::paint(p, QRectF(x, 0, 20, height()), m_icon, iconColour, 20);
    x += 30;
    const TextStyle label =
        TextStyles::label().withColour(painting::mix(Palette::muted, Palette::bright, m_mark));
    const int labelWidth = QFontMetrics(label.font()).horizontalAdvance(m_label);
    painting::elidedText(p, QRectF(x, 0, labelWidth + 1, height()), m_label, label, label.colour);
    x += labelWidth + 10;
    painting::elidedText(p, QRectF(x, 0, width() - x - 14, height()), m_part, partStyle(),
                         Palette::muted);
}

PracticalTab::PracticalTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("practical-tab"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    zp::Container::of(parent ? parent : this)
        .watch(dashboardProvider, this,
               [this](const zp::AsyncValue<Dashboard> &d) { showDashboard(d); });
}

void PracticalTab::setBody(QWidget *body)
{
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_list = nullptr;
    m_body = body;
    m_column->addWidget(body);
}

void PracticalTab::showDashboard(const zp::AsyncValue<Dashboard> &d)
{
    // A refetch keeps the list that is shown; only the first load spins.
    if (d.hasValue() && !d.hasError()) {
        if (m_list) {
            m_list->setDashboard(d.value());
            return;
        }
        auto *list = new PackagesList(
            d.value(), QStringLiteral("No practical sets have been added to this post yet."), this);
        setBody(list);
        m_list = list;
        return;
    }
    if (d.hasError()) {
        zp::Container &c = zp::Container::of(this);
        setBody(new BackendError(
            d.error(), c, [&c] { c.invalidate(dashboardProvider); }, this));
        m_body->setObjectName(QStringLiteral("practical-error"));
        return;
    }
    if (m_body && m_body->objectName() == u"practical-loading")
        return;
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("practical-loading"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 48, 0, 48);
    layout->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
    setBody(box);
}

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
        const ComputerTab tab = spec.tab;
        chip->setOnTap([this, tab] { select(tab); });
        flow->addWidget(chip);
        m_chips[i] = chip;
    }
    m_column->addWidget(chips);
    m_column->addStretch(1);

    zp::Container &c = zp::Container::of(parent ? parent : this);
    // Only the tab: other changes of the shell leave the page alone.
    c.watch(shellProvider.select([](const ShellState &s) { return s.computerTab; }), this,
            [this](ComputerTab tab) { showTab(tab); });
    c.watch(dashboardProvider, this, [this](const zp::AsyncValue<Dashboard> &d) {
        showDashboard(d.hasValue() ? &d.value() : nullptr);
    });
}

void ComputerTestPage::select(ComputerTab tab)
{
    if (m_tabShown && tab == m_tab)
        return;
    zp::Container::of(this).read(shellProvider.notifier()).go(Section::computer, tab);
}

void ComputerTestPage::showTab(ComputerTab tab)
{
    if (m_tabShown && tab == m_tab)
        return;
    m_tab = tab;
    m_tabShown = true;
    for (int i = 0; i < 3; ++i)
        m_chips[i]->setSelected(kChips[i].tab == tab);
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    QWidget *parent = m_column->parentWidget();
    m_body =
        tab == ComputerTab::practical
            ? static_cast<QWidget *>(new PracticalTab(parent))
            : static_cast<QWidget *>(new TypingTab(
                  this,
                  tab == ComputerTab::nepali ? TypingLanguage::nepali : TypingLanguage::english,
                  parent));
    // Before the stretch.
    m_column->insertWidget(m_column->count() - 1, m_body);
}

void ComputerTestPage::showDashboard(const Dashboard *dashboard)
{
    const PostPackage *post = dashboard ? dashboard->activePost() : nullptr;
    const std::optional<qint64> postId = post ? std::optional(post->id) : std::nullopt;
    if (!m_noticePost || *m_noticePost != postId) {
        m_noticePost = postId;
        if (m_notices) {
            m_notices->hide();
            m_notices->deleteLater();
        }
        m_notices = makeNoticeStrip(QStringLiteral("computer"), postId, m_noticeSlot);
        m_noticeSlot->layout()->addWidget(m_notices);
    }
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    const QList<UpcomingExam> upcoming = dashboard ? dashboard->upcoming : QList<UpcomingExam>{};
    m_header = new PageHeader(QStringLiteral("Computer skill test"),
                              post ? std::optional(*post) : std::nullopt, upcoming, m_headerSlot);
    m_header->setObjectName(QStringLiteral("computer-header"));
    m_headerSlot->layout()->addWidget(m_header);
    m_exams->setExams(upcoming);
}

} // namespace zp
