#include "features/shell/section_pages.h"

#include "features/shell/computer_test_page.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QVBoxLayout>
#include <QWidget>

namespace zp {

namespace {

QString titleOf(Section section)
{
    switch (section) {
    case Section::dashboard:
        return QStringLiteral("Dashboard");
    case Section::computer:
        return QStringLiteral("Computer skill test");
    case Section::interview:
        return QStringLiteral("Mock interview");
    case Section::discussion:
        return QStringLiteral("Group discussion");
    case Section::explore:
        return QStringLiteral("Explore posts");
    }
    return {};
}

QWidget *titledPage(Section section, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("page-") + sectionName(section));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 28, 32, 28);
    auto *title = new PlainLabel(titleOf(section), page);
    title->setObjectName(QStringLiteral("page-title"));
    title->setTextStyle(TextStyles::pageTitle());
    layout->addWidget(title);
    layout->addStretch(1);
    return page;
}

} // namespace

QWidget *makeSectionPage(Section section, QWidget *parent)
{
    if (section == Section::computer)
        return new zp::ComputerTestPage(parent);
    if (QWidget *page = sectionPageOf(Container::of(parent), section, parent))
        return page;
    return titledPage(section, parent);
}

QWidget *makeExplorePage(QWidget *parent)
{
    return makeSectionPage(Section::explore, parent);
}

} // namespace zp
