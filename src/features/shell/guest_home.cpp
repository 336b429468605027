/*
 * Lays out the page for visitors as a column: an optional update banner, the header bar, a notice
 * and the catalogue. The constructor builds all of it, and two things change afterwards. The
 * signed-out state shows or hides the notice through a watch on the auth provider, and the page's
 * width switches the header between one row and two. The buttons start their dialogs detached, so
 * nothing here waits for a result.
 */
#include "features/shell/guest_home.h"

#include "core/async.h"
#include "core/build_settings.h"
#include "data/auth_provider.h"
#include "features/shell/section_pages.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/brand_logo.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "ui/screen_providers.h"
#include "ui/support_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcGuestHome, "zp.shell.guest")

// The header bar with its border underneath.
class HeaderBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Only the lowest pixel row is filled: in a bar 64 px high that is y = 63.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), Palette::border);
    }
};

} // namespace

GuestHome::GuestHome(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("guest-home"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The update banner is optional; with null the header is the first item of the column.
    if (QWidget *banner = updateBannerOf(Container::of(this), this))
        column->addWidget(banner);

    m_header = new HeaderBar(this);
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_header);
    m_headerLayout->setContentsMargins(24, 14, 24, 14);
    m_headerLayout->setSpacing(10);

    m_brand = new QWidget(m_header);
    auto *brandRow = new QHBoxLayout(m_brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(10);
    brandRow->addWidget(new BrandLogo(36, m_brand), 0, Qt::AlignVCenter);
    auto *title = styledText(QStringLiteral("Zorim Pelvar Skill Test & Interview"),
                             TextStyles::title(), m_brand);
    title->setObjectName(QStringLiteral("guest-title"));
    // Kept on one line, so the title does not wrap when the header gets narrow.
    title->setWordWrap(false);
    brandRow->addWidget(title, 1, Qt::AlignVCenter);
    m_headerLayout->addWidget(m_brand, 1);

    m_buttons = new QWidget(m_header);
    auto *flow = new FlowLayout(m_buttons, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *support = new AppButton(
        QStringLiteral("Help: ") + QString::fromUtf8(build::kSupportPhone), m_buttons);
    support->setObjectName(QStringLiteral("guest-support"));
    support->setVariant(AppButtonVariant::ghost);
    support->setIconName(QStringLiteral("support_agent_outlined"));
    support->setOnPressed(
        [this] { startDetached(showSupport(this), lcGuestHome(), "showing help"); });
    flow->addWidget(support);
    auto *signIn = new AppButton(QStringLiteral("Sign in"), m_buttons);
    signIn->setObjectName(QStringLiteral("guest-sign-in"));
    signIn->setIconName(QStringLiteral("login"));
    // The result is not needed: the gate swaps this page for the shell once signed in.
    signIn->setOnPressed([this] {
        // The prompt is looked up at each press, not when the page is built; if none is set, the
        // press does nothing.
        if (const SignInPrompt prompt = Container::of(this).read(signInPromptProvider))
            startDetached(prompt(this), lcGuestHome(), "signing in");
    });
    flow->addWidget(signIn);
    m_headerLayout->addWidget(m_buttons, 0);

    column->addWidget(m_header);

    m_noticeSlot = new QWidget(this);
    auto *noticeLayout = new QVBoxLayout(m_noticeSlot);
    noticeLayout->setContentsMargins(24, 12, 24, 0);
    m_noticeText = new PlainLabel;
    m_noticeText->setTextStyle(TextStyles::body());
    auto *notice = new NoticeBanner(QStringLiteral("info_outline"), Palette::amber, m_noticeText,
                                    std::nullopt, m_noticeSlot);
    notice->setObjectName(QStringLiteral("guest-notice"));
    noticeLayout->addWidget(notice);
    column->addWidget(m_noticeSlot);
    // Hidden until the auth state brings a message. A hidden slot takes no room in the column, so
    // its 12 px top margin goes as well.
    m_noticeSlot->hide();

    // The only stretch in the column, so the catalogue takes the height the other parts leave.
    column->addWidget(makeExplorePage(this), 1);

    Container &c = Container::of(parent);
    c.watch(authProvider, this, [this](const AuthState &state) {
        // The pointer is null in every state but SignedOut, so the notice needs three things:
        // signed out, a message present, and text in it. Otherwise the slot is hidden and the
        // label keeps its old text unseen.
        const auto *out = std::get_if<SignedOut>(&state);
        const bool show = out && out->message && !out->message->isEmpty();
        if (show)
            m_noticeText->setText(*out->message);
        m_noticeSlot->setVisible(show);
    });
    // Gives the header an arrangement before the first resize event arrives.
    arrangeHeader(width() >= kOneRowFrom);
}

void GuestHome::arrangeHeader(bool oneRow)
{
    // m_oneRow starts false, so without m_arranged a first call for the narrow form would return
    // before setting any stretch or alignment.
    if (m_arranged && oneRow == m_oneRow)
        return;
    m_arranged = true;
    m_oneRow = oneRow;
    // One row: brand, then the buttons at the end. Narrow: the buttons wrap under the brand.
    m_headerLayout->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stretch works along the layout's direction: in one row it pushes the buttons to the right
    // end, but stacked it would hand spare height to the brand, so it is dropped there.
    m_headerLayout->setStretchFactor(m_brand, oneRow ? 1 : 0);
    m_headerLayout->setAlignment(m_buttons, oneRow ? (Qt::AlignRight | Qt::AlignVCenter)
                                                   : (Qt::AlignLeft | Qt::AlignTop));
}

void GuestHome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs on each resize, but the layout changes only when the limit is crossed: 760 px gives one
    // row, 759 px the stacked form.
    arrangeHeader(event->size().width() >= kOneRowFrom);
}

} // namespace zp
