#pragma once

#include "data/auth_user.h"
#include "data/practical_records.h"
#include "features/shell/shell_state.h"

#include <QFrame>

#include <functional>
#include <optional>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QMenu;
class QPropertyAnimation;
class QVBoxLayout;

namespace zp {

class IconButton;
class NavItem;
class PlainLabel;

// What the sidebar shows; worked out by the shell from the providers.
struct SidebarModel {
    ShellState shell;
    std::optional<Dashboard> dashboard; // only when loaded
    std::optional<AuthUser> user;       // only when signed in
};

// The shell's left column: brand, post header, section items, the fixed group and the account.
// Its width runs between 64 (folded) and 224 px; it stays compact until it has room. Every part
// is made once and updated in place, so the focused and the hovered item stay what they are.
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
    // The texts of a post header; the switcher and the plain frame each have a set.
    struct PostTexts {
        QHBoxLayout *row = nullptr;
        QVBoxLayout *texts = nullptr;
        PlainLabel *letter = nullptr;
        PlainLabel *name = nullptr;
        PlainLabel *level = nullptr;
        QWidget *unfold = nullptr;
    };

    void buildBrand(QVBoxLayout *column);
    void buildPostHeader(QVBoxLayout *column);
    PostTexts buildPostTexts(QWidget *box, bool switchable);
    void buildNav(QVBoxLayout *column);
    void buildAccount(QVBoxLayout *column);
    NavItem *addNav(QVBoxLayout *layout, QWidget *parent, const QString &key, const QString &icon,
                    const QString &label, bool subItem, const std::function<void()> &action);

    void refresh();
    void updateBrand();
    void updatePostHeader();
    void updatePostTexts(QWidget *box, const PostTexts &texts, const PostPackage &active,
                         bool switchable);
    void updatePostMenu(const QList<PostPackage> &mine, const PostPackage &active);
    void updateNav();
    void updateAccount();

    SidebarModel m_model;
    bool m_folded = false;
    bool m_compact = false;
    bool m_built = false;
    QPropertyAnimation *m_widthAnimation;

    QVBoxLayout *m_column = nullptr;

    QBoxLayout *m_brandRow = nullptr;
    QWidget *m_logo = nullptr;
    PlainLabel *m_title = nullptr;
    IconButton *m_toggle = nullptr;

    QWidget *m_switcher = nullptr;
    PostTexts m_switcherTexts;
    QMenu *m_postMenu = nullptr;
    QAction *m_postMenuEnd = nullptr;
    QList<QAction *> m_postActions;
    QWidget *m_postFrame = nullptr;
    PostTexts m_frameTexts;

    NavItem *m_dashboardItem = nullptr;
    NavItem *m_computerItem = nullptr;
    QList<std::pair<ComputerTab, NavItem *>> m_tabItems;
    NavItem *m_discussionItem = nullptr;
    NavItem *m_interviewItem = nullptr;
    NavItem *m_exploreItem = nullptr;
    NavItem *m_adminItem = nullptr;
    NavItem *m_supportItem = nullptr;

    QWidget *m_account = nullptr;
    QHBoxLayout *m_accountRow = nullptr;
    PlainLabel *m_initialsText = nullptr;
    QWidget *m_accountTexts = nullptr;
    PlainLabel *m_accountName = nullptr;
    PlainLabel *m_accountContact = nullptr;
    QWidget *m_accountUnfold = nullptr;
    PlainLabel *m_menuName = nullptr;
    PlainLabel *m_menuContact = nullptr;
};

} // namespace zp
