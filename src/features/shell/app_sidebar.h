#pragma once

#include "data/auth_user.h"
#include "data/models.h"
#include "features/shell/shell_state.h"

#include <QFrame>

#include <optional>

class QPropertyAnimation;
class QVBoxLayout;

// What the sidebar shows; worked out by the shell from the providers.
struct SidebarModel {
    ShellState shell;
    std::optional<Dashboard> dashboard; // only when loaded
    std::optional<AuthUser> user;       // only when signed in
};

// The shell's left column: brand, post header, section items, the fixed group and the account.
// Its width runs between 64 (folded) and 224 px; it stays compact until it has room.
class AppSidebar final : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int barWidth READ barWidth WRITE setBarWidth)
public:
    static constexpr int kWidthMs = 150;

    explicit AppSidebar(QWidget *parent = nullptr);

    void setModel(SidebarModel model);
    // Animates to the folded or unfolded width.
    void setFolded(bool folded);
    [[nodiscard]] bool isFolded() const { return m_folded; }
    [[nodiscard]] bool isCompact() const { return m_compact; }

    [[nodiscard]] int barWidth() const { return width(); }
    void setBarWidth(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *buildBrand(QWidget *parent);
    QWidget *buildPostHeader(QWidget *parent, const Dashboard &dashboard,
                             const PostPackage &active);
    QWidget *buildAccount(QWidget *parent, const AuthUser &user);
    void addNav(QVBoxLayout *layout, QWidget *parent, const QString &key, const QString &icon,
                const QString &label, bool selected, bool subItem,
                const std::function<void()> &action);

    SidebarModel m_model;
    bool m_folded = false;
    bool m_compact = false;
    bool m_built = false;
    QWidget *m_content = nullptr;
    QPropertyAnimation *m_widthAnimation;
};
