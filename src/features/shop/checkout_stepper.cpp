/*
 * Lays out one row for a top-up offer: its name and price on the left, then minus, quantity and
 * plus. The row keeps no count of its own: a press just passes -1 or +1 to the callback, and the
 * number changes when the owner calls setQuantity() with the result. Minimum and maximum are
 * therefore applied outside this widget.
 */
#include "features/shop/checkout_stepper.h"

#include "features/shop/checkout_state.h"
#include "features/shop/checkout_view_parts.h"
#include "kit/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

using namespace checkout_parts;

Stepper::Stepper(const TopupOffer &offer, std::function<void(int)> onStep, QWidget *parent)
    : QWidget(parent)
{
    const QString code = credit_kind::code(offer.kind);
    const QString plural = credit_kind::pluralLabel(offer.kind);
    setObjectName(QStringLiteral("stepper-") + code);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Set by column(), which hands back the layout for the two texts through this pointer.
    QVBoxLayout *texts = nullptr;
    QWidget *left = column(this, 2, &texts);
    texts->addWidget(
        styledText(plural, TextStyles::body(), left, QStringLiteral("stepper-label-") + code));
    texts->addWidget(styledText(stepperPriceText(offer), TextStyles::smallText(), left,
                                QStringLiteral("stepper-price-") + code));
    row->addWidget(left, 1);

    // Minus and plus alike: an icon, a key and a tip, one step down or up.
    const auto stepButton = [&](const QString &icon, const QString &which, const QString &tip,
                                int step) {
        auto *button = new IconButton(icon, this);
        button->setObjectName(QStringLiteral("stepper-") + which + u'-' + code);
        button->setToolTip(tip + plural.toLower());
        // The callback and the step are copied into the handler, as it runs long after the
        // constructor's arguments are gone.
        button->setOnTap([onStep, step] { onStep(step); });
        return button;
    };
    // Kept as a member, unlike plus, because setQuantity() switches it on and off.
    m_minus =
        stepButton(QStringLiteral("remove"), QStringLiteral("minus"), QStringLiteral("Fewer "), -1);
    row->addWidget(m_minus);
    m_quantity = styledText(QStringLiteral("0"), TextStyles::label(), this,
                            QStringLiteral("stepper-qty-") + code);
    m_quantity->setWordWrap(false);
    m_quantity->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the buttons in place as the number grows from one digit to three.
    m_quantity->setFixedWidth(44);
    row->addWidget(m_quantity);
    row->addWidget(
        stepButton(QStringLiteral("add"), QStringLiteral("plus"), QStringLiteral("More "), +1));
}

// Shows the number without calling onStep, so an update from the state cannot set off another
// step. At 0 there is nothing to take away, so minus is disabled.
void Stepper::setQuantity(qint64 quantity)
{
    m_quantity->setText(QString::number(quantity));
    m_minus->setEnabled(quantity != 0);
}

} // namespace zp
