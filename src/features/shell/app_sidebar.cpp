#include "features/shell/app_sidebar.h"

#include "core/build_settings.h"
#include "core/config.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/widgets/brand_logo.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/styled_text.h"
#include "data/auth_provider.h"
#include "data/providers.h"
#include "features/help/support.h"
#include "features/shell/nav_item.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

Q_LOGGING_CATEGORY(lcSidebar, "zp.shell.sidebar")

using zp::state::Container;

namespace {

const QString kTitle = QStringLiteral("Zorim Pelvar Skill Test & Interview");

// Menu texts treat "&" as a mnemonic marker.
QString menuText(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void passClicksThrough(QWidget *root)
{
    for (QWidget *child : root->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A flat frame with an outline, for the post header and the account tile.
class OutlinedButton final : public QToolButton {
public:
    explicit OutlinedButton(bool outlined, QWidget *parent)
        : QToolButton(parent), m_outlined(outlined)
    {
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint() : QToolButton::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QToolButton::minimumSizeHint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool lit = underMouse() || isDown();
        painting::roundedBox(p, rect(), theme::kRadius,
                             lit ? std::optional<QColor>(Palette::panel) : std::nullopt,
                             m_outlined ? std::optional<QColor>(Palette::border) : std::nullopt);
    }
    void enterEvent(QEnterEvent *e) override
    {
        update();
        QToolButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QToolButton::leaveEvent(e);
    }

private:
    bool m_outlined;
};

// A frame with the post header's outline when it cannot switch.
class OutlinedFrame final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painting::roundedBox(p, rect(), theme::kRadius, std::nullopt, Palette::border);
    }
};

} // namespace

AppSidebar::AppSidebar(QWidget *parent)
    : QFrame(parent), m_widthAnimation(new QPropertyAnimation(this, "barWidth", this))
{
    setObjectName(QStringLiteral("sidebar"));
    setAutoFillBackground(false);
    m_widthAnimation->setDuration(kWidthMs);
    m_widthAnimation->setEasingCurve(QEasingCurve::OutCubic);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);
    layout->setSpacing(0);
    setFixedWidth(kSidebarUnfolded);
}

void AppSidebar::setBarWidth(int width)
{
    setFixedWidth(width);
}

void AppSidebar::setFolded(bool folded)
{
    const int target = folded ? kSidebarFolded : kSidebarUnfolded;
    const bool changed = folded != m_folded || !m_built;
    m_folded = folded;
    if (!m_built) {
        setFixedWidth(target);
        rebuild();
        return;
    }
    if (!changed)
        return;
    m_widthAnimation->stop();
    m_widthAnimation->setStartValue(width());
    m_widthAnimation->setEndValue(target);
    m_widthAnimation->start();
    const bool compact = m_folded || width() < kSidebarCompactBelow;
    if (compact != m_compact)
        rebuild();
}

void AppSidebar::setModel(SidebarModel model)
{
    m_model = std::move(model);
    rebuild();
}

void AppSidebar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const bool compact = m_folded || width() < kSidebarCompactBelow;
    if (compact != m_compact && m_built)
        rebuild();
}

void AppSidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::ink);
    p.fillRect(QRect(width() - 1, 0, 1, height()), Palette::border);
}

void AppSidebar::addNav(QVBoxLayout *layout, QWidget *parent, const QString &key,
                        const QString &icon, const QString &label, bool selected, bool subItem,
                        const std::function<void()> &action)
{
    // The icon font lacks some of the newer names; their nearest glyph stands in.
    const QString glyph =
        icons::codepoint(icon) ? icon : QString(icon).remove(QStringLiteral("_2"));
    auto *item = new NavItem(glyph, label, selected, m_compact, subItem, parent);
    item->setObjectName(key);
    connect(item, &NavItem::clicked, this, action);
    layout->addWidget(item);
}

void AppSidebar::rebuild()
{
    m_built = true;
    m_compact = m_folded || width() < kSidebarCompactBelow;
    if (m_content) {
        // Deleted later: the click that led here may still be on the stack of one of its items.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(m_compact ? 8 : 12, 12, m_compact ? 8 : 12, 12);
    column->setSpacing(6);

    column->addWidget(buildBrand(m_content));

    const Dashboard *dashboard = m_model.dashboard ? &*m_model.dashboard : nullptr;
    const PostPackage *active = dashboard ? dashboard->activePost() : nullptr;
    if (dashboard && active)
        column->addWidget(buildPostHeader(m_content, *dashboard, *active));

    const ShellState &shell = m_model.shell;
    auto go = [this](Section section, std::optional<ComputerTab> tab = std::nullopt) {
        return [this, section, tab] {
            Container::of(this).read(shellProvider.notifier()).go(section, tab);
        };
    };

    auto *scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(0, 4, 0, 4);
    items->setSpacing(2);
    if (!dashboard || active) {
        const bool interviewOnly = active && active->interviewOnly;
        addNav(items, list, QStringLiteral("nav-dashboard"),
               QStringLiteral("space_dashboard_outlined"), QStringLiteral("Dashboard"),
               shell.section == Section::dashboard, false, go(Section::dashboard));
        if (!interviewOnly) {
            addNav(items, list, QStringLiteral("nav-computer"), QStringLiteral("computer_outlined"),
                   QStringLiteral("Computer test"), shell.section == Section::computer, false,
                   go(Section::computer));
            if (shell.section == Section::computer && !m_compact) {
                const std::pair<ComputerTab, QString> tabs[] = {
                    {ComputerTab::english, QStringLiteral("English typing")},
                    {ComputerTab::nepali, QStringLiteral("Nepali typing")},
                    {ComputerTab::practical, QStringLiteral("Practical sets")}};
                for (const auto &[tab, label] : tabs) {
                    addNav(items, list, QStringLiteral("nav-") + computerTabName(tab),
                           QStringLiteral("subdirectory_arrow_right"), label,
                           shell.computerTab == tab, true, go(Section::computer, tab));
                }
            }
        }
        addNav(items, list, QStringLiteral("nav-discussion"), QStringLiteral("groups_2_outlined"),
               QStringLiteral("Group discussion"), shell.section == Section::discussion, false,
               go(Section::discussion));
        addNav(items, list, QStringLiteral("nav-interview"),
               QStringLiteral("record_voice_over_outlined"), QStringLiteral("Mock interview"),
               shell.section == Section::interview, false, go(Section::interview));
    }
    items->addStretch(1);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *divider = new QFrame(m_content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::border.name()));
    column->addWidget(divider);

    auto *fixed = new QVBoxLayout;
    fixed->setSpacing(2);
    addNav(fixed, m_content, QStringLiteral("nav-explore"), QStringLiteral("explore_outlined"),
           QStringLiteral("Explore posts"), shell.section == Section::explore, false,
           go(Section::explore));
    if (m_model.user && m_model.user->isAdmin()) {
        addNav(fixed, m_content, QStringLiteral("nav-admin"),
               QStringLiteral("admin_panel_settings_outlined"), QStringLiteral("Admin panel"),
               false, false, [this] {
                   Container &c = Container::of(this);
                   const UrlOpener open = c.read(urlOpenerProvider);
                   try {
                       open(c.read(appConfigProvider).adminPanelUri());
                   } catch (const std::exception &error) {
                       qCWarning(lcSidebar, "admin panel did not open: %s", error.what());
                   }
               });
    }
    addNav(fixed, m_content, QStringLiteral("nav-support"),
           QStringLiteral("support_agent_outlined"),
           QStringLiteral("Help: ") + QString::fromUtf8(build::kSupportPhone), false, false,
           [this] { (void)showSupport(this); });
    column->addLayout(fixed);
    if (m_model.user)
        column->addWidget(buildAccount(m_content, *m_model.user));
    m_content->show();
}

QWidget *AppSidebar::buildBrand(QWidget *parent)
{
    auto *brand = new QWidget(parent);
    auto toggle = [this] {
        Container::of(this).read(shellProvider.notifier()).toggleMenu(m_folded);
    };
    const bool expand = m_folded;
    auto *button = new IconButton(expand ? QStringLiteral("keyboard_double_arrow_right")
                                         : QStringLiteral("keyboard_double_arrow_left"),
                                  brand);
    button->setObjectName(QStringLiteral("sidebar-toggle"));
    button->setToolTip(expand ? QStringLiteral("Expand the menu")
                              : QStringLiteral("Collapse the menu"));
    connect(button, &IconButton::clicked, this, toggle);
    if (m_compact) {
        auto *layout = new QVBoxLayout(brand);
        layout->setContentsMargins(0, 0, 0, 4);
        layout->setSpacing(6);
        layout->addWidget(new BrandLogo(32, brand), 0, Qt::AlignHCenter);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        return brand;
    }
    auto *layout = new QHBoxLayout(brand);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(new BrandLogo(32, brand), 0, Qt::AlignVCenter);
    auto *title = styledText(kTitle, TextStyles::label().withSize(13), brand);
    title->setMaxLines(2);
    layout->addWidget(title, 1, Qt::AlignVCenter);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return brand;
}

QWidget *AppSidebar::buildPostHeader(QWidget *parent, const Dashboard &dashboard,
                                     const PostPackage &active)
{
    const QList<PostPackage> mine = dashboard.myPosts();
    const bool switchable = mine.size() >= 2;
    QWidget *box = nullptr;
    if (switchable) {
        auto *button = new OutlinedButton(true, parent);
        button->setObjectName(QStringLiteral("post-switcher"));
        button->setToolTip(QStringLiteral("Switch post"));
        auto *menu = new QMenu(button);
        for (const PostPackage &post : mine) {
            QAction *action = menu->addAction(menuText(post.name));
            action->setObjectName(QStringLiteral("switch-post-%1").arg(post.id));
            if (post.id == active.id)
                action->setIcon(icons::icon(u"check", Palette::blue, 18));
            const qint64 id = post.id;
            connect(action, &QAction::triggered, this, [this, id] {
                Container &c = Container::of(this);
                c.read(activePostIdProvider.notifier()).set(id);
                if (c.read(shellProvider).section == Section::explore)
                    c.read(shellProvider.notifier()).go(Section::dashboard);
            });
        }
        menu->addSeparator();
        QAction *explore = menu->addAction(QStringLiteral("Explore posts"));
        explore->setObjectName(QStringLiteral("switch-post-explore"));
        connect(explore, &QAction::triggered, this, [this] {
            Container::of(this).read(shellProvider.notifier()).go(Section::explore);
        });
        button->setMenu(menu);
        box = button;
    } else {
        box = new OutlinedFrame(parent);
    }
    auto *row = new QHBoxLayout(box);
    if (m_compact) {
        row->setContentsMargins(0, 0, 0, 0);
        auto *letter = styledText(firstGrapheme(active.name), TextStyles::label(), box);
        letter->setObjectName(QStringLiteral("post-name"));
        letter->setWordWrap(false);
        letter->setAlignment(Qt::AlignCenter);
        row->addWidget(letter);
        box->setFixedSize(44, 44);
        if (!switchable)
            box->setToolTip(plainToolTip(active.name));
    } else {
        row->setContentsMargins(10, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = styledText(active.name, TextStyles::label(), box);
        name->setObjectName(QStringLiteral("post-name"));
        name->setWordWrap(false);
        texts->addWidget(name);
        if (active.level) {
            auto *level =
                styledText(*active.level, TextStyles::smallText().withColour(Palette::muted), box);
            level->setWordWrap(false);
            texts->addWidget(level);
        }
        row->addLayout(texts, 1);
        if (switchable)
            row->addWidget(new IconGlyph(QStringLiteral("unfold_more"), Palette::muted, 18, box));
    }
    if (switchable)
        passClicksThrough(box);
    return box;
}

QWidget *AppSidebar::buildAccount(QWidget *parent, const AuthUser &user)
{
    auto *tile = new OutlinedButton(false, parent);
    tile->setObjectName(QStringLiteral("account-tile"));
    tile->setToolTip(QStringLiteral("Account"));
    tile->setPopupMode(QToolButton::DelayedPopup);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(m_compact ? 6 : 8, 6, 6, 6);
    row->setSpacing(8);
    auto *circle = styledText(
        initialsOf(user.fullName),
        TextStyles::smallText().withWeight(QFont::DemiBold).withColour(Palette::white), tile);
    circle->setObjectName(QStringLiteral("account-initials"));
    circle->setWordWrap(false);
    circle->setAlignment(Qt::AlignCenter);
    circle->setFixedSize(32, 32);
    circle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 16px;").arg(Palette::blue.name()));
    circle->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(circle, 0, m_compact ? Qt::AlignHCenter : Qt::AlignVCenter);
    if (!m_compact) {
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = styledText(user.fullName, TextStyles::label().withSize(13), tile);
        name->setObjectName(QStringLiteral("account-name"));
        name->setWordWrap(false);
        auto *contact =
            styledText(user.contact(), TextStyles::smallText().withColour(Palette::muted), tile);
        contact->setObjectName(QStringLiteral("account-contact"));
        contact->setWordWrap(false);
        texts->addWidget(name);
        texts->addWidget(contact);
        row->addLayout(texts, 1);
        row->addWidget(new IconGlyph(QStringLiteral("unfold_more"), Palette::muted, 18, tile));
    }
    passClicksThrough(tile);

    auto *menu = new QMenu(tile);
    menu->setObjectName(QStringLiteral("account-menu"));
    auto *who = new QWidgetAction(menu);
    auto *whoBox = new QWidget(menu);
    auto *whoLayout = new QVBoxLayout(whoBox);
    whoLayout->setContentsMargins(12, 6, 12, 6);
    whoLayout->addWidget(styledText(user.fullName, TextStyles::label(), whoBox));
    whoLayout->addWidget(
        styledText(user.contact(), TextStyles::smallText().withColour(Palette::muted), whoBox));
    who->setDefaultWidget(whoBox);
    who->setEnabled(false);
    menu->addAction(who);
    menu->addSeparator();
    QAction *signOut = menu->addAction(QStringLiteral("Sign out"));
    signOut->setObjectName(QStringLiteral("account-sign-out"));
    connect(signOut, &QAction::triggered, this, [this] {
        // Fire and forget: logout() ends the session whatever the server says.
        (void)Container::of(this).read(authProvider.notifier()).logout();
    });
    connect(tile, &QToolButton::clicked, menu, [tile, menu] {
        // Over the tile, not below it.
        const QSize size = menu->sizeHint();
        menu->popup(tile->mapToGlobal(QPoint(0, tile->height() - size.height())));
    });
    return tile;
}
