#include "features/shop/checkout_paid_card.h"

#include "core/format.h"
#include "features/shop/checkout_view_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

using namespace checkout_parts;

PaidCard::PaidCard(const OrderInfo &order, std::function<void()> onDone, QWidget *parent)
    : AppCard(parent)
{
    setObjectName(QStringLiteral("checkout-paid"));
    setBorderColor(withAlpha(Palette::green, 0.7));
    QVBoxLayout *layout = nullptr;
    QWidget *box = column(this, 10, &layout);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconGlyph(QStringLiteral("check_circle"), Palette::green, 24, box));
    header->addWidget(styledText(QStringLiteral("Payment received"), TextStyles::title(), box,
                                 QStringLiteral("checkout-paid-title")),
                      1);
    layout->addLayout(header);
    m_summary =
        styledText(QString(), TextStyles::body(), box, QStringLiteral("checkout-paid-summary"));
    layout->addWidget(m_summary);
    m_amount =
        styledText(QString(), TextStyles::mutedBody(), box, QStringLiteral("checkout-paid-amount"));
    layout->addWidget(m_amount);
    auto *done = new AppButton(QStringLiteral("Start practising"), box);
    done->setObjectName(QStringLiteral("checkout-done"));
    done->setIconName(QStringLiteral("arrow_forward"));
    done->setIconAtEnd(true);
    done->setOnPressed(std::move(onDone));
    layout->addSpacing(4);
    layout->addWidget(done, 0, Qt::AlignLeft);
    setChild(box);
    update(order);
}

void PaidCard::update(const OrderInfo &order)
{
    m_summary->setText(order.summary);
    applyTextStyle(*m_summary, TextStyles::body());
    m_amount->setText(amountLine(order));
}

QString PaidCard::amountLine(const OrderInfo &order)
{
    const std::optional<PayMethod> method = pay_method::parse(order.gateway);
    return npr(order.amountNpr) + QStringLiteral(" · ") +
           (method ? pay_method::label(*method) : QStringLiteral("paid"));
}

} // namespace zp
