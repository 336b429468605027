#pragma once

#include "data/shop_records.h"
#include "state/async_value.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace zp {

// How a notice of one status reads.
struct PaymentNoticeLook {
    QColor colour;
    QString icon;
    QString title;
    QString text; // empty: no text line
    bool canDismiss = true;
};

// Only "paid" and "approved" announce an open plan; a status the client does not know gets a
// neutral card, so a cancelled or failed payment is never told as approved.
[[nodiscard]] PaymentNoticeLook paymentNoticeLook(const PaymentNotice &notice);

// The payments that wait for review or were decided, one card each, above the dashboard. Takes
// no space while there is no list, on a failure, or when the list is empty. When a payment that
// waited is decided (or its notice is gone), the dashboard is fetched again once.
class PaymentNotices final : public QWidget {
    Q_OBJECT
public:
    // With the side margins, as the dashboard's content is: the cards are as wide as the
    // dashboard's cards under them.
    static constexpr int kMaxWidth = 1240;
    static constexpr int kSideMargin = 24;

    explicit PaymentNotices(QWidget *parent = nullptr);
    ~PaymentNotices() override;

    // The public ids of the cards shown, in order.
    [[nodiscard]] QStringList shownIds() const;

private:
    class Card;

    void showNotices(const zp::AsyncValue<QList<PaymentNotice>> &notices);
    void showList(const QList<PaymentNotice> &notices);
    void refreshDashboardIfDecided(const QList<PaymentNotice> &next);

    QWidget *m_column;
    QVBoxLayout *m_cards;
    QList<Card *> m_shown;
    // The last list that arrived, kept across the loading and error states in between: the
    // decision is found against it, not against whatever state came just before.
    std::optional<QList<PaymentNotice>> m_last;
};

} // namespace zp
