/*
 * Keeps one card on screen for each payment notice that paymentNoticesProvider delivers. Every
 * state goes to showNotices; a list passes first through refreshDashboardIfDecided, which compares
 * it with the previous list in m_last, and then to showList, which matches cards to notices by
 * public id. Pressing OK does not remove a card directly: it starts a detached request, and once
 * that succeeds the provider is invalidated, so the card leaves with the next list that no longer
 * holds its id.
 */
#include "features/dashboard/payment_notices.h"

#include "core/async.h"
#include "core/format.h"
#include "data/api_exception.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "ui/support_dialog.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcPaymentNotices, "zp.dashboard.payments")

// OK shows no progress and a failure leaves the card as it is, to be pressed again. The
// container outlives every page; the card may go while the request runs.
[[nodiscard]] QCoro::Task<void> dismiss(std::shared_ptr<ApiClient> api, zp::Container *container,
                                        QString publicId)
{
    try {
        // The parameters are taken by value, so the coroutine keeps its own client pointer and id
        // across this wait. Nothing below may read the card.
        co_await api->dismissPaymentNotice(publicId);
    } catch (const ApiException &) {
        co_return;
    }
    // Reached only when the request went through. The card is dropped later by showList, when a
    // new list arrives without this id.
    container->invalidate(paymentNoticesProvider);
}

// A set, because the comparison in refreshDashboardIfDecided asks only whether an id is still
// waiting, not where it stands in the list.
QSet<QString> waitingIds(const QList<PaymentNotice> &notices)
{
    QSet<QString> ids;
    for (const PaymentNotice &n : notices)
        if (n.isWaiting())
            ids.insert(n.publicId);
    return ids;
}

} // namespace

// The waiting test comes first, so a notice that reports itself as waiting gets the amber look
// whatever its status string holds. The last value in each result is canDismiss, false only while
// waiting.
PaymentNoticeLook paymentNoticeLook(const PaymentNotice &notice)
{
    if (notice.isWaiting()) {
        QString text = QStringLiteral("We have your receipt");
        // The time is optional; without it the sentence runs straight on as "We have your receipt.
        // We check it...".
        if (notice.when)
            text += QStringLiteral(" (sent ") + formatDateTime(*notice.when) + QLatin1Char(')');
        text += QStringLiteral(". We check it and open your plan, usually within a few hours. You "
                               "do not need to do anything: this message goes away when it is "
                               "done.");
        // With false here setNotice hides OK, so a payment still under review cannot be dismissed.
        return {Palette::amber, QStringLiteral("hourglass_top"),
                QStringLiteral("Payment waiting for approval"), text, false};
    }
    if (notice.status == u"rejected") {
        // Trimming first makes a note of blanks count as no note, so the stock reason is used
        // instead of a gap after the colon.
        const QString note = notice.note ? notice.note->trimmed() : QString();
        return {
            Palette::redSoft, QStringLiteral("error_outline"),
            QStringLiteral("Payment not accepted"),
            QStringLiteral("Your receipt was not accepted: ") +
                (note.isEmpty() ? QStringLiteral("the payment could not be confirmed.") : note) +
                QStringLiteral(" Please send a correct receipt, or contact us."),
            true};
    }
    if (notice.status == u"paid" || notice.status == u"approved")
        return {Palette::green, QStringLiteral("check_circle_outline"),
                QStringLiteral("Payment approved: your plan is active"),
                QStringLiteral("Your payment was checked and your plan is open now. You can start "
                               "practising."),
                true};
    // Any status not matched above ends here. The empty text makes setNotice hide the text line,
    // leaving the title and the amount.
    return {Palette::muted, QStringLiteral("info_outline"), QStringLiteral("Payment update"),
            QString(), true};
}

// One notice: a box tinted in its status colour. Its keys carry the public id, which a card
// keeps; a new status of the same payment is shown in place.
class PaymentNotices::Card final : public QWidget {
public:
    Card(const PaymentNotice &notice, QWidget *parent) : QWidget(parent), m_id(notice.publicId)
    {
        setObjectName(QStringLiteral("payment-notice-") + m_id);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        m_icon = new IconGlyph(QString(), Palette::muted, 22, this);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        // Styles that follow the text: a summary or a reviewer's note may be in Devanagari.
        m_title = new PlainLabel(this);
        m_title->setObjectName(QStringLiteral("payment-notice-title-") + m_id);
        column->addWidget(m_title);
        m_what = new PlainLabel(this);
        m_what->setTextStyle(TextStyles::body());
        m_what->setObjectName(QStringLiteral("payment-notice-what-") + m_id);
        column->addWidget(m_what);
        m_text = new PlainLabel(this);
        m_text->setTextStyle(TextStyles::mutedBody());
        m_text->setObjectName(QStringLiteral("payment-notice-text-") + m_id);
        column->addWidget(m_text);

        auto *buttons = new QWidget(this);
        auto *flow = new FlowLayout(buttons, 8, 8);
        flow->setContentsMargins(0, 6, 0, 0);
        m_ok = new AppButton(QStringLiteral("OK"), buttons);
        m_ok->setObjectName(QStringLiteral("payment-notice-ok-") + m_id);
        // Capturing this is enough, because the button is a descendant of the card and is
        // destroyed with it.
        m_ok->setOnPressed([this] { ok(); });
        flow->addWidget(m_ok);
        auto *support = new AppButton(QStringLiteral("Contact support"), buttons);
        support->setObjectName(QStringLiteral("payment-notice-support-") + m_id);
        support->setVariant(AppButtonVariant::outline);
        support->setIconName(QStringLiteral("support_agent"));
        support->setOnPressed(
            [this] { startDetached(showSupport(this), lcPaymentNotices(), "Opening support"); });
        flow->addWidget(support);
        column->addWidget(buttons);
        row->addLayout(column, 1);
        // Has to come after all the widgets are made, since it writes to the icon, the labels and
        // the OK button without checking them.
        setNotice(notice);
    }

    [[nodiscard]] const QString &id() const { return m_id; }
    [[nodiscard]] QColor colour() const { return m_colour; }

    // Fills the card from a notice, both at construction and when showList reuses it. It leaves
    // m_id alone, so the caller must pass a notice with the same public id: the object names and
    // ok() depend on it.
    void setNotice(const PaymentNotice &notice)
    {
        const PaymentNoticeLook look = paymentNoticeLook(notice);
        m_colour = look.colour;
        m_icon->setName(look.icon);
        m_icon->setColour(look.colour);
        m_title->setText(look.title);
        m_title->setTextStyle(TextStyles::label().withColour(look.colour));
        const QString what = notice.summary + QStringLiteral(" · ") + npr(notice.amountNpr);
        m_what->setText(what);
        m_text->setText(look.text);
        m_text->setVisible(!look.text.isEmpty());
        m_ok->setVisible(look.canDismiss);
        // The box is painted from m_colour, which is no widget property, so a changed colour needs
        // its own repaint request.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The same status colour is used twice, at 0.10 and at 0.70 alpha, so the box follows the
        // status without a second palette.
        painting::roundedBox(p, rect(), theme::kRadius, withAlpha(m_colour, 0.10),
                             withAlpha(m_colour, 0.70));
    }

private:
    void ok()
    {
        // The container is looked up now, while the card is certainly in the widget tree; the
        // coroutine then works with the pointer and a copy of the id.
        zp::Container &c = zp::Container::of(this);
        startDetached(dismiss(c.read(apiClientProvider), &c, m_id), lcPaymentNotices(),
                      "Dismissing a payment notice");
    }

    QString m_id;
    QColor m_colour;
    IconGlyph *m_icon;
    PlainLabel *m_title;
    PlainLabel *m_what;
    PlainLabel *m_text;
    AppButton *m_ok;
};

PaymentNotices::PaymentNotices(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(kSideMargin, 16, kSideMargin, 0);
    outer->setSpacing(0);
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("payment-notices"));
    // The margins lie outside the column, so its limit is 1240 - 2 * 24 = 1192.
    m_column->setMaximumWidth(kMaxWidth - 2 * kSideMargin);
    m_cards = new QVBoxLayout(m_column);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    // As wide as the section allows up to the maximum, centred.
    outer->addStretch(0);
    // Only the column has a stretch factor, so it grows first. In a section 1440 wide, 1392 remain
    // inside the margins; the column stops at 1192 and the other 200 go to the two stretches.
    outer->addWidget(m_column, 1);
    outer->addStretch(0);
    // Maximum keeps the strip no taller than its cards need, so spare height goes to what lies
    // below.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Hidden from the start, so that showing the page does not bring up an empty strip.
    hide();

    // Watching starts last, because showNotices needs m_column and m_cards.
    zp::Container::of(parent ? parent : this)
        .watch(paymentNoticesProvider, this,
               [this](const zp::AsyncValue<QList<PaymentNotice>> &n) { showNotices(n); });
}

PaymentNotices::~PaymentNotices() = default;

QStringList PaymentNotices::shownIds() const
{
    QStringList ids;
    for (const Card *card : m_shown)
        ids.append(card->id());
    return ids;
}

void PaymentNotices::showNotices(const zp::AsyncValue<QList<PaymentNotice>> &notices)
{
    if (notices.status() == AsyncStatus::data) {
        refreshDashboardIfDecided(notices.value());
        showList(notices.value());
        return;
    }
    // A refetch keeps the cards of the last list; a failure hides them.
    if (notices.isReloading())
        return;
    // Clears the cards but leaves m_last untouched, so a failed fetch is not mistaken for every
    // waiting payment having been decided.
    showList({});
}

// Brings the cards in line with the list while reusing widgets. With cards A, B, C and a list C,
// A, D, the cards C and A are updated, D is created, B is removed, and the order becomes C, A, D.
void PaymentNotices::showList(const QList<PaymentNotice> &notices)
{
    QList<Card *> next;
    QList<Card *> old = m_shown;
    for (const PaymentNotice &notice : notices) {
        const auto it = std::find_if(old.begin(), old.end(),
                                     [&](const Card *c) { return c->id() == notice.publicId; });
        Card *card = nullptr;
        if (it != old.end()) {
            card = *it;
            // Taking the card out of old means it cannot be matched twice, and what is left after
            // the loop is exactly the set of cards to remove.
            old.erase(it);
            card->setNotice(notice);
        } else {
            card = new Card(notice, m_column);
        }
        next.append(card);
    }
    for (Card *gone : old)
        removeFromLayout(m_cards, gone);
    // In the list's order; a card that stays is only moved.
    for (int i = 0; i < next.size(); ++i) {
        // At step i the places before i already hold their final cards, so inserting at i is
        // right. For a new card the removal does nothing; for a kept one it only detaches it from
        // the layout.
        m_cards->removeWidget(next.at(i));
        m_cards->insertWidget(i, next.at(i));
    }
    m_shown = next;
    // Shown only inside a page: alone it would open as a window of its own.
    if (m_shown.isEmpty())
        hide();
    else if (parentWidget())
        show();
}

// Compares waiting ids of the previous and the new list. If A and B waited and now only B does, A
// was decided and the dashboard is invalidated. The first list has nothing to compare with and
// never triggers this.
void PaymentNotices::refreshDashboardIfDecided(const QList<PaymentNotice> &next)
{
    const QSet<QString> before = m_last ? waitingIds(*m_last) : QSet<QString>{};
    // Stored after before is computed and ahead of the early return below; otherwise the same
    // decision would be found again with the next list.
    m_last = next;
    const QSet<QString> after = waitingIds(next);
    for (const QString &id : before) {
        if (!after.contains(id)) {
            zp::Container::of(this).invalidate(dashboardProvider);
            // One refetch covers however many payments were decided together.
            return;
        }
    }
}

} // namespace zp
