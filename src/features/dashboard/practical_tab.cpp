/*
 * Follows dashboardProvider and shows one body at a time: the package list, an error panel or a
 * spinner. showDashboard picks the body for each state and setBody swaps it in; a list already on
 * screen is updated in place instead. m_list is set only while the list is the body.
 */
#include "features/dashboard/practical_tab.h"

#include "data/providers.h"
#include "features/dashboard/package_list.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "state/container.h"
#include "ui/backend_error.h"

#include <QVBoxLayout>

namespace zp {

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
    removeFromLayout(m_column, m_body);
    // The old body may be the list, so the pointer is cleared with it. A caller that installs a
    // list must therefore set m_list after this call, not before.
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
    // An error replaces the list even when an older value is still held.
    if (d.hasError()) {
        zp::Container &c = zp::Container::of(this);
        setBody(new BackendError(
            d.error(), c, [&c] { c.invalidate(dashboardProvider); }, this));
        m_body->setObjectName(QStringLiteral("practical-error"));
        return;
    }
    // The object name marks the spinner, so repeated loading states keep the running one instead
    // of building another.
    if (m_body && m_body->objectName() == u"practical-loading")
        return;
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("practical-loading"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 48, 0, 48);
    layout->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
    setBody(box);
}

} // namespace zp
