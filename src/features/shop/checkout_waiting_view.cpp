/*
 * Builds the card for an unpaid gateway order once, then rewrites it from the checkout state. The
 * constructor creates the widgets for both waiting and failure, and update() decides which of them
 * show and what they say. The two sides share m_failed: update() sets it and the reopen button's
 * click reads it, so one button can mean either "try again" or "open the page again". The texts
 * start empty, so update() has to run before the card says anything.
 */
#include "features/shop/checkout_waiting_view.h"

#include "core/format.h"
#include "features/shop/checkout_view_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/busy_spinner.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/selectable_text.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/visibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zp {

using namespace checkout_parts;

WaitingView::WaitingView(CheckoutActions actions, QWidget *parent)
    : AppCard(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("checkout-waiting"));
    QVBoxLayout *layout = nullptr;
    // column() fills in layout through its last argument; until this call it is null.
    QWidget *box = column(this, 12, &layout);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_spinner = new BusySpinner(18, box);
    m_spinner->setObjectName(QStringLiteral("checkout-waiting-spinner"));
    header->addWidget(m_spinner);
    m_failedIcon = new IconGlyph(QStringLiteral("error_outline"), Palette::amber, 20, box);
    m_failedIcon->setObjectName(QStringLiteral("checkout-failed-icon"));
    header->addWidget(m_failedIcon);
    m_title =
        styledText(QString(), TextStyles::title(), box, QStringLiteral("checkout-waiting-title"));
    // The stretch gives the title the spare width beside whichever of the spinner and the icon is
    // showing.
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    auto *summaryRow = new QHBoxLayout;
    m_summary = styledText(QString(), TextStyles::mutedBody(), box,
                           QStringLiteral("checkout-waiting-summary"));
    summaryRow->addWidget(m_summary, 1);
    m_amount =
        styledText(QString(), TextStyles::label(), box, QStringLiteral("checkout-waiting-amount"));
    // The amount stays on one line and the stretched summary wraps around it; the top alignment
    // below keeps the amount level with the summary's first line.
    m_amount->setWordWrap(false);
    summaryRow->addWidget(m_amount, 0, Qt::AlignTop);
    layout->addLayout(summaryRow);
    m_text =
        styledText(QString(), TextStyles::body(), box, QStringLiteral("checkout-waiting-text"));
    layout->addWidget(m_text);
    m_problem = styledText(QString(), TextStyles::body().withColour(Palette::red), box,
                           QStringLiteral("checkout-problem"));
    layout->addWidget(m_problem);
    m_openAddress = selectableText(QString(), TextStyles::body(), box);
    m_openAddress->setObjectName(QStringLiteral("checkout-open-address"));
    layout->addWidget(m_openAddress);

    ButtonRow buttons(box);
    // The click reads m_failed when it happens, so the action follows the last update() and
    // matches the label set there. An action the screen left empty is skipped, as calling an empty
    // std::function would throw.
    m_reopen = buttons.add(
        QStringLiteral("checkout-reopen"), QString(), AppButtonVariant::outline,
        [this] {
            const auto &action = m_failed ? m_actions.tryAgain : m_actions.reopen;
            if (action)
                action();
        },
        QStringLiteral("open_in_new"));
    m_check =
        buttons.add(QStringLiteral("checkout-check"), QStringLiteral("I have paid: check now"),
                    AppButtonVariant::outline, m_actions.check);
    m_another = buttons.addAnotherWay(m_actions);
    layout->addWidget(buttons.widget());
    setChild(box);
}

void WaitingView::update(const CheckoutState &state)
{
    // Any status other than "failed" is shown as waiting. The card keeps no other state between
    // updates, so it can go from failed back to waiting.
    m_failed = statusText(state) == u"failed";
    showWhen(m_spinner, !m_failed);
    showWhen(m_failedIcon, m_failed);
    m_title->setText(m_failed ? QStringLiteral("The payment was not completed")
                              : QStringLiteral("Waiting for your payment"));
    m_summary->setText(state.order ? state.order->summary : QString());
    applyTextStyle(*m_summary, TextStyles::mutedBody());
    m_amount->setText(state.order ? npr(state.order->amountNpr) : QString());
    if (m_failed) {
        // A failed status has to come with an order, because the note is read straight from it. An
        // order without a note gets the general sentence.
        m_text->setText(state.order->note.value_or(
            QStringLiteral("Nothing was charged. You can try again or pay another way.")));
    } else {
        const QString method = state.paidWith ? pay_method::label(*state.paidWith) : QString();
        // No browser has the page when it could not be opened: the problem below says what to do.
        m_text->setText(state.openProblem
                            ? QStringLiteral("This page updates by itself as soon as your "
                                             "payment (") +
                                  method + QStringLiteral(") comes through.")
                            : QStringLiteral("Finish the payment in your browser (") + method +
                                  QStringLiteral("). This page updates by itself as soon as it "
                                                 "comes through: you do not need to do anything "
                                                 "here."));
    }
    showProblem(m_problem, m_openAddress, state);
    // This holds for both sides of the card: without a payment address a failed payment shows no
    // "Try again" either.
    showWhen(m_reopen, state.payUrl.has_value());
    m_reopen->setLabel(m_failed ? QStringLiteral("Try again")
                                : QStringLiteral("Open the payment page again"));
    // Each button follows its own request: a retry marks this one busy, a cancellation marks
    // m_another.
    m_reopen->setBusy(state.retrying);
    m_another->setBusy(state.cancelling);
}

} // namespace zp
