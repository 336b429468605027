/*
 * Runs the checkout page: it loads a post, shows a spinner or an error with a retry meanwhile,
 * then the view that fits the state of the order. The first show creates the controller and
 * watches the post's provider; showPost() turns each report into a body and passes a loaded post
 * to the controller. The controller's changed signal leads to refresh(), which picks the view,
 * rebuilds it when its kind or the form's post differs, and updates it from the state. Presses in
 * the views travel back to the controller through the callbacks of actions().
 */
#include "features/shop/checkout_screen.h"

#include "core/async.h"
#include "data/api_failure.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/shop/checkout_actions.h"
#include "features/shop/checkout_controller.h"
#include "features/shop/checkout_order_form.h"
#include "features/shop/checkout_paid_card.h"
#include "features/shop/checkout_transfer_view.h"
#include "features/shop/checkout_waiting_view.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/scrolling_column.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

namespace {

AppButton *backButton(QWidget *parent)
{
    auto *back = new AppButton(QStringLiteral("Back"), parent);
    back->setObjectName(QStringLiteral("checkout-back"));
    back->setVariant(AppButtonVariant::ghost);
    back->setIconName(QStringLiteral("arrow_back"));
    return back;
}

} // namespace

// Builds nothing but an empty layout; until start() runs there is no controller and no body.
CheckoutScreen::CheckoutScreen(const QWidget *context, qint64 postId, std::optional<qint64> planId,
                               std::optional<CreditKind> topup, QWidget *parent)
    : Page(parent), m_container(Container::of(context)), m_postId(postId), m_planId(planId),
      m_topup(topup)
{
    setObjectName(QStringLiteral("checkout-screen"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
}

CheckoutScreen::~CheckoutScreen()
{
    // The controller is made on the first show, so a screen destroyed before that has none to
    // dispose of.
    if (m_controller)
        m_controller->dispose();
}

QString CheckoutScreen::loadErrorText(const std::exception_ptr &error)
{
    // An ApiException carries the text for its kind (offline, TLS, the server's own message).
    return failureMessage(error);
}

void CheckoutScreen::showEvent(QShowEvent *event)
{
    Page::showEvent(event);
    // A page can be shown many times; the controller doubles as the mark that start() has already
    // run.
    if (!m_controller)
        start();
}

// Deferred to the first show: only then is the page inside the window whose container its
// views use.
void CheckoutScreen::start()
{
    Container &container = m_container;
    m_controller =
        new CheckoutController(CheckoutController::depsFrom(container), m_postId, m_planId, m_topup,
                               CheckoutController::kPollInterval, this);
    // Connected before the post is watched, so that refresh() does not miss a change that the
    // first post brings.
    connect(m_controller, &CheckoutController::changed, this, [this] { refresh(); });
    container.watch(catalogPostProvider(m_postId), this,
                    [this](const AsyncValue<CatalogPostDetail> &post) { showPost(post); });
}

// Swaps the whole page for another body. The pointers into the old body are cleared with it, and a
// null m_column is how showPost() and refresh() know that the post's page is not built.
void CheckoutScreen::setBody(QWidget *body)
{
    removeFromLayout(m_outer, m_body);
    m_body = body;
    m_column = nullptr;
    m_back = nullptr;
    m_heading = nullptr;
    m_view = nullptr;
    // Without this, a rebuilt page of the same kind and post would count as unchanged, and
    // refresh() would use the null m_view.
    m_viewFrom.forget();
    m_outer->addWidget(body, 1);
    body->show();
}

void CheckoutScreen::showPost(const AsyncValue<CatalogPostDetail> &post)
{
    // Tested before loading and error, so a value held through a reload wins over both.
    if (post.hasValue()) {
        // A reload (after the purchase) or its failure keeps the page; a changed post makes the
        // form again, as its offers may have changed (the post is held now).
        if (!m_column)
            buildContent();
        m_controller->setPost(post.value());
        return;
    }
    if (post.isLoading()) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("checkout-loading"));
        auto *layout = new QVBoxLayout(box);
        layout->addStretch(1);
        layout->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        setBody(box);
        return;
    }
    // With neither a value nor a load under way, what is left is the error.
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("checkout-failed"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->addStretch(1);
    PlainLabel *message = styledText(loadErrorText(post.error()), TextStyles::body(), box);
    message->setObjectName(QStringLiteral("checkout-load-error"));
    message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message->setMaximumWidth(kMaxWidth);
    layout->addWidget(message, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    AppButton *back = backButton(box);
    back->setOnPressed([this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    buttons->addWidget(back);
    auto *retry = new AppButton(QStringLiteral("Retry"), box);
    retry->setObjectName(QStringLiteral("checkout-retry"));
    retry->setIconName(QStringLiteral("refresh"));
    // Nothing is redrawn here; the watch set in start() brings the outcome of the new attempt to
    // showPost().
    retry->setOnPressed([this] { m_container.invalidate(catalogPostProvider(m_postId)); });
    buttons->addWidget(retry);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // One part of stretch above and two below put the message about a third of the way down: 300
    // spare pixels split into 100 and 200.
    layout->addStretch(2);
    setBody(box);
}

void CheckoutScreen::buildContent()
{
    auto *holder = new QWidget(this);
    // Comes before the members below are set, since setBody() resets them to null.
    setBody(holder);
    const ScrollingColumn page = addScrollingColumn(holder, kMaxWidth, 12, Qt::AlignTop);
    page.content->setObjectName(QStringLiteral("checkout"));
    m_column = page.column;
    m_back = backButton(page.content);
    m_column->addWidget(m_back, 0, Qt::AlignLeft);
    // Left empty here; refresh() fills in the post's name.
    m_heading = styledText(QString(), TextStyles::headline(), page.content);
    m_heading->setObjectName(QStringLiteral("checkout-post"));
    m_column->addWidget(m_heading);
    // Keeps the content at the top. refresh() inserts the view in front of this stretch.
    m_column->addStretch(1);
}

// Makes the callbacks that the views keep. Each holds a QPointer, so a press that arrives after
// the controller or the screen is gone does nothing. Those that start a coroutine run it detached,
// with a phrase that says what was being done.
CheckoutActions CheckoutScreen::actions()
{
    const QPointer<CheckoutController> c(m_controller);
    CheckoutActions a;
    a.bump = [c](const TopupOffer &offer, int step) {
        if (c)
            c->bump(offer, step);
    };
    a.choose = [c](PayMethod method) {
        if (c)
            c->choose(method);
    };
    a.pay = [c] {
        if (c)
            startDetached(c->pay(), lcCheckout(), "paying");
    };
    a.reopen = [c] {
        if (c)
            c->openPayPage();
    };
    a.tryAgain = [c] {
        if (c)
            startDetached(c->tryAgain(), lcCheckout(), "trying the payment again");
    };
    a.check = [c] {
        if (c)
            startDetached(c->check(), lcCheckout(), "asking for the order");
    };
    a.anotherWay = [c] {
        if (c)
            startDetached(c->anotherWay(), lcCheckout(), "giving up the payment");
    };
    const QPointer<CheckoutScreen> self(this);
    a.done = [self] {
        if (self)
            self->startPractising();
    };
    return a;
}

// Brings the page in line with the controller's state. It can run at any change, so it keeps the
// existing view where it can and ends by updating it.
void CheckoutScreen::refresh()
{
    // The controller may report a change while the spinner or the error is the body, when there is
    // no heading or view to fill.
    if (!m_column || !m_controller->post())
        return;
    const CatalogPostDetail &post = *m_controller->post();
    const CheckoutState &state = m_controller->state();
    m_heading->setText(post.name);
    applyTextStyle(*m_heading, TextStyles::headline());
    const CheckoutView kind = viewOf(state);
    m_back->setVisible(kind != CheckoutView::paid);
    // While a payment is being started or a cancel is awaited, Back gets an empty handler, so a
    // press cannot leave halfway.
    if (state.busy || state.cancelling) {
        m_back->setOnPressed({});
    } else {
        const QPointer<CheckoutScreen> self(this);
        m_back->setOnPressed([self] {
            if (self)
                startDetached(self->goBack(), lcCheckout(), "leaving the checkout");
        });
    }

    // Just the form is made from the post. For the other kinds this stays empty, so a reload while
    // waiting compares {waiting, none} with {waiting, none} and the view is kept.
    const std::optional<CatalogPostDetail> formPost =
        kind == CheckoutView::form ? std::optional(post) : std::nullopt;
    if (m_viewFrom.changes({kind, formPost})) {
        QWidget *view = nullptr;
        switch (kind) {
        case CheckoutView::form:
            view = new OrderForm(post, m_planId, actions(), m_column->parentWidget());
            break;
        case CheckoutView::waiting:
            view = new WaitingView(actions(), m_column->parentWidget());
            break;
        case CheckoutView::transfer: {
            view = new TransferView(actions(), m_controller->backendOrigin(),
                                    m_container.read(apiClientProvider), m_column->parentWidget());
            break;
        }
        case CheckoutView::paid:
            // viewOf() answers paid only when there is an order, so the dereference here and in
            // the update below holds.
            view = new PaidCard(*state.order, actions().done, m_column->parentWidget());
            break;
        }
        removeFromLayout(m_column, m_view);
        m_view = view;
        // Back is at 0, the heading at 1 and the stretch at 2, so the view goes between the
        // heading and the stretch. The old view has to be out of the column first.
        m_column->insertWidget(2, view);
    }
    // The casts rely on the step above: a change of kind has already replaced m_view, so its type
    // matches the kind.
    switch (kind) {
    case CheckoutView::form:
        static_cast<OrderForm *>(m_view)->update(state);
        break;
    case CheckoutView::waiting:
        static_cast<WaitingView *>(m_view)->update(state);
        break;
    case CheckoutView::transfer:
        static_cast<TransferView *>(m_view)->update(state);
        break;
    case CheckoutView::paid:
        static_cast<PaidCard *>(m_view)->update(*state.order);
        break;
    }
    // Shown after the update, so a new view already carries its state when it appears.
    m_view->show();
}

// Asks the controller whether the page may be left, then pops it; a false answer keeps the page.
QCoro::Task<void> CheckoutScreen::goBack()
{
    const QPointer<CheckoutScreen> self(this);
    const bool leave = co_await m_controller->leave();
    // The screen may have been destroyed during the wait, so self is checked before any member is
    // used.
    if (!self || !leave)
        co_return;
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void CheckoutScreen::startPractising()
{
    m_controller->startPractising();
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // Back to the shell: the pages between it and this one go first, this one last.
    const QList<QWidget *> pages = nav->pages();
    // Works on a copy of the list, so removals do not shift the indexes. With shell, A, B and this
    // page, it removes A and B, and the step below removes this one.
    for (qsizetype i = 1; i + 1 < pages.size(); ++i)
        nav->remove(pages[i]);
    // A list of one holds just the shell, which stays.
    if (pages.size() > 1)
        nav->remove(pages.last());
}

} // namespace zp
