/*
 * Puts the sidebar beside the page of the current section and keeps both in step with the
 * providers. Changes of the shell state, the session or the dashboard lead to refresh(), which
 * swaps the page if needed and hands the sidebar a fresh model. Folding goes separately through
 * updateFold(), as it also depends on the width and so runs on each resize.
 */
#include "features/shell/app_shell.h"

#include "data/auth_provider.h"
#include "data/providers.h"
#include "features/shell/app_sidebar.h"
#include "features/shell/section_pages.h"
#include "kit/keyboard_scroll.h"
#include "kit/widgets/clear_layout.h"
#include "ui/screen_providers.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zp {

AppShell::AppShell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app-shell"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (QWidget *banner = updateBannerOf(Container::of(this), this))
        column->addWidget(banner);
    m_row = new QWidget(this);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_sidebar = new AppSidebar(m_row);
    m_rowLayout->addWidget(m_sidebar);
    column->addWidget(m_row, 1);

    Container &c = Container::of(parent);
    auto again = [this](const auto &) { refresh(); };
    // A shell change can alter the section as well as the fold, so both are brought up to date.
    c.listen(shellProvider, this, [this](const ShellState &, const ShellState &) {
        refresh();
        updateFold();
    });
    c.listen(authProvider, this,
             [again](const AuthState &, const AuthState &next) { again(next); });
    c.watch(dashboardProvider, this, again);
    refresh();
    updateFold();
}

void AppShell::refresh()
{
    Container &c = Container::of(this);
    SidebarModel model;
    model.shell = c.read(shellProvider);
    const auto dashboard = c.read(dashboardProvider);
    // Without a value the model's dashboard stays empty, and shownSection() below gets a null
    // pointer.
    if (dashboard.hasValue())
        model.dashboard = dashboard.value();
    const AuthState auth = c.read(authProvider);
    if (const auto *in = std::get_if<SignedIn>(&auth))
        model.user = in->user;

    const Section shown =
        zp::shownSection(model.shell.section, model.dashboard ? &*model.dashboard : nullptr);
    // m_shown starts out empty, so the first call builds a page whatever the section is. Later
    // calls with the same section leave the page and its state alone.
    if (shown != m_shown) {
        m_shown = shown;
        // The dashboard stays built while hidden, so that coming back to it is instant.
        if (m_page && m_page == m_dashboardPage)
            m_page->hide();
        else
            removeFromLayout(m_rowLayout, m_page);
        if (shown == Section::dashboard && m_dashboardPage) {
            m_page = m_dashboardPage;
            // Kept built to come back at once, yet opened anew: from its top, as when first made.
            for (KeyboardScrollArea *area : m_page->findChildren<KeyboardScrollArea *>())
                area->jumpToTop();
        } else {
            m_page = makeSectionPage(shown, m_row);
            m_rowLayout->addWidget(m_page, 1);
            // Remembered in a QPointer, which turns null if the page is destroyed, so a new one
            // would then be built.
            if (shown == Section::dashboard)
                m_dashboardPage = m_page;
        }
        m_page->show();
    }
    // Comes last because it moves the model away, which the choice of the page above still reads.
    m_sidebar->setModel(std::move(model));
}

void AppShell::updateFold()
{
    const ShellState state = Container::of(this).read(shellProvider);
    // The row spans the whole shell.
    m_sidebar->setFolded(isFolded(state, width()));
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFold();
}

} // namespace zp
