#pragma once

#include "features/shell/shell_state.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace zp {

class AppSidebar;

// What a signed-in candidate sees: the update strip, the sidebar and the page of the shown
// section. Everything follows the session, the dashboard and shellProvider.
class AppShell final : public QWidget {
    Q_OBJECT
public:
    // `parent` places the shell in its container; it must be given.
    explicit AppShell(QWidget *parent);

    [[nodiscard]] Section shownSection() const { return m_shown.value_or(Section::dashboard); }
    [[nodiscard]] QWidget *page() const { return m_page; }
    [[nodiscard]] AppSidebar *sidebar() const { return m_sidebar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void updateFold();

    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    AppSidebar *m_sidebar;
    QWidget *m_page = nullptr;
    QPointer<QWidget> m_dashboardPage;
    std::optional<Section> m_shown;
};

} // namespace zp
