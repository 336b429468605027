/*
 * Builds the checkout's screens: the order form, the view for a payment under way, the transfer
 * with its QR codes, and the card for a paid order. These views create their widgets once in the
 * constructor, and update then writes the latest state or order into them. Presses leave through
 * callbacks, and the result comes back through update. QrImage works differently: it fetches its
 * picture in a detached coroutine and repaints when the bytes arrive. The helpers at the top give
 * the views the same columns, order lines and problem text.
 */
#include "features/shop/checkout_views.h"

#include "core/async.h"
#include "core/icons.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/visibility.h"
#include "data/api_client.h"
#include "features/practical/grading_steps_view.h"
#include "features/shop/checkout_controller.h"
#include "features/shop/checkout_links.h"

#include <QBuffer>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace zp {

namespace {

// Larger pictures are not QR codes; they are not decoded.
constexpr int kMaxQrPixels = 2048;

PlainLabel *makeText(const QString &value, const TextStyle &style, QWidget *parent,
                     const QString &key = {})
{
    PlainLabel *label = styledText(value, style, parent);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

TextStyle cardHeading()
{
    return TextStyles::label().withSize(16).withWeight(QFont::DemiBold);
}

// The parent owns the box and the box owns its layout, so the caller frees neither; the layout
// handed back is valid for as long as the box is.
QWidget *column(QWidget *parent, int spacing, QVBoxLayout **layout)
{
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return box;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: ") + Palette::border.name());
    return line;
}

// One line of the order: label (and detail) at the left, the amount at the right.
QWidget *orderLine(const QString &key, const QString &label, const QString &detail,
                   const QString &amount, PlainLabel **labelOut, PlainLabel **amountOut,
                   QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QVBoxLayout *texts = nullptr;
    QWidget *left = column(row, 2, &texts);
    PlainLabel *l = makeText(label, scriptStyle(TextStyles::body(), label), left, key + u"-label");
    texts->addWidget(l);
    if (!detail.isEmpty())
        texts->addWidget(makeText(detail, TextStyles::smallText(), left, key + u"-detail"));
    // The texts take the spare width through the stretch of 1, while the amount keeps to one line,
    // so a long name does not break up the price.
    layout->addWidget(left, 1);
    PlainLabel *a = makeText(amount, TextStyles::label(), row, key + u"-amount");
    a->setWordWrap(false);
    layout->addWidget(a, 0, Qt::AlignTop);
    // Both out pointers may be null: the plan's line does not change and asks for neither, while
    // the top-up lines keep theirs for OrderForm::update.
    if (labelOut)
        *labelOut = l;
    if (amountOut)
        *amountOut = a;
    return row;
}

QString statusText(const CheckoutState &state)
{
    // An empty status stands for no order, so a view can compare it with "failed" or "rejected"
    // without looking at the order first.
    return state.order ? state.order->status : QString();
}

// What went wrong last, shown in red under the payment's text.
void showProblem(PlainLabel *label, const CheckoutState &state)
{
    // When both are set, the error hides openProblem. When neither is, the text is cleared as well
    // as hidden.
    const std::optional<QString> problem = state.error ? state.error : state.openProblem;
    label->setText(problem.value_or(QString()));
    showWhen(label, problem.has_value());
}

} // namespace

// --- PayLogo ---

PayLogo::PayLogo(PayMethod method, QWidget *parent) : QWidget(parent), m_method(method)
{
    setObjectName(QStringLiteral("logo-") + pay_method::gateway(method));
    setFixedSize(kBox);
    const qreal ratio = 2.0; // drawn sharp on high-density screens too
    if (method == PayMethod::esewa) {
        // A height of 24 at ratio 2 makes a picture 48 pixels high. Marked with that ratio below,
        // it counts as 24 again when painted, with twice the detail.
        QImage image(QStringLiteral(":/assets/images/pay_esewa.png"));
        if (!image.isNull())
            m_picture = image.scaledToHeight(int(24 * ratio), Qt::SmoothTransformation);
    } else if (method == PayMethod::khalti) {
        QSvgRenderer svg(QStringLiteral(":/assets/images/pay_khalti.svg"));
        if (svg.isValid()) {
            const QSizeF natural = svg.defaultSize();
            const qreal height = 28 * ratio;
            // The width follows the drawing's own proportions: a natural size of 120 by 40 at a
            // height of 56 gives 120 * 56 / 40 = 168 pixels. A natural height of 0 cannot be
            // divided by, so the picture is then made square.
            const qreal width =
                natural.height() > 0 ? natural.width() * height / natural.height() : height;
            m_picture = QImage(QSize(int(width), int(height)), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, and the drawing need not cover them all, so the
            // ground is cleared first.
            m_picture.fill(Qt::transparent);
            QPainter p(&m_picture);
            svg.render(&p);
        }
    }
    if (!m_picture.isNull())
        m_picture.setDevicePixelRatio(ratio);
}

void PayLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painting::roundedBox(p, QRectF(rect()), theme::kRadius, Palette::white, std::nullopt);
    // The constructor loads no picture for this method; a glyph from the icon font is drawn for it
    // instead.
    if (m_method == PayMethod::manual) {
        QFont font(theme::kIconFamily.toString());
        font.setPixelSize(24);
        p.setFont(font);
        p.setPen(Palette::border);
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(u"account_balance"));
        return;
    }
    // A resource that could not be loaded leaves just the white box.
    if (m_picture.isNull())
        return;
    // Scaled to fit the box, never past it.
    QSizeF size = m_picture.deviceIndependentSize();
    const QSizeF room(width() - 12, height() - 8);
    // A picture 100 wide with room for 80 is multiplied by 0.8 in both directions, so a height of
    // 24 becomes 19.2. A narrower one keeps its size. Either way it is centred below.
    if (size.width() > room.width())
        size *= room.width() / size.width();
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                        size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

// --- Stepper ---

Stepper::Stepper(const TopupOffer &offer, std::function<void(int)> onStep, QWidget *parent)
    : QWidget(parent)
{
    // The stepper keeps no count of its own. A press only reports -1 or +1 through onStep, and the
    // number changes when OrderForm::update passes the new quantity to setQuantity. onStep is
    // called without a test, so it must hold a function.
    const QString code = credit_kind::code(offer.kind);
    const QString plural = credit_kind::pluralLabel(offer.kind);
    setObjectName(QStringLiteral("stepper-") + code);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QVBoxLayout *texts = nullptr;
    QWidget *left = column(this, 2, &texts);
    texts->addWidget(
        makeText(plural, TextStyles::body(), left, QStringLiteral("stepper-label-") + code));
    texts->addWidget(makeText(stepperPriceText(offer), TextStyles::smallText(), left,
                              QStringLiteral("stepper-price-") + code));
    row->addWidget(left, 1);

    m_minus = new IconButton(QStringLiteral("remove"), this);
    m_minus->setObjectName(QStringLiteral("stepper-minus-") + code);
    m_minus->setToolTip(QStringLiteral("Fewer ") + plural.toLower());
    m_minus->setOnTap([onStep] { onStep(-1); });
    row->addWidget(m_minus);
    m_quantity = makeText(QStringLiteral("0"), TextStyles::label(), this,
                          QStringLiteral("stepper-qty-") + code);
    m_quantity->setWordWrap(false);
    m_quantity->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the two buttons in place when the count grows from one digit to two.
    m_quantity->setFixedWidth(44);
    row->addWidget(m_quantity);
    auto *plus = new IconButton(QStringLiteral("add"), this);
    plus->setObjectName(QStringLiteral("stepper-plus-") + code);
    plus->setToolTip(QStringLiteral("More ") + plural.toLower());
    plus->setOnTap([onStep] { onStep(+1); });
    row->addWidget(plus);
}

void Stepper::setQuantity(qint64 quantity)
{
    m_quantity->setText(QString::number(quantity));
    // At 0 the minus button is off, which keeps a press from asking for a negative quantity;
    // another count turns it on again.
    m_minus->setEnabled(quantity != 0);
}

// --- OrderForm ---

// One way of paying: the radio mark, its name and what happens, its logo.
class OrderForm::MethodRow final : public TapButton {
public:
    MethodRow(PayMethod method, std::function<void()> onChoose, QWidget *parent)
        : TapButton(parent), m_method(method)
    {
        setObjectName(QStringLiteral("pay-method-") + pay_method::gateway(method));
        // WA_Hover makes Qt repaint the row when the mouse enters or leaves, so the hover fill in
        // paintEvent appears and goes in time.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        m_radio = new IconGlyph(QStringLiteral("radio_button_unchecked"), Palette::muted, 20, this);
        row->addWidget(m_radio);
        QVBoxLayout *texts = nullptr;
        QWidget *middle = column(this, 2, &texts);
        // The texts and, below, the logo let the mouse through, so a press on them reaches the row
        // and counts as choosing it.
        middle->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(makeText(pay_method::label(method), TextStyles::label(), middle));
        texts->addWidget(makeText(method == PayMethod::manual
                                      ? QStringLiteral("Send money to our wallet or bank account, "
                                                       "then send the receipt")
                                      : QStringLiteral("Opens the payment page in your browser"),
                                  TextStyles::smallText(), middle));
        row->addWidget(middle, 1);
        auto *logo = new PayLogo(method, this);
        logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(logo);
        setCheckable(true);
        setOnTap(std::move(onChoose));
    }

    [[nodiscard]] PayMethod method() const { return m_method; }
    // OrderForm::update calls this on each row after comparing it with the state's method, so a
    // new choice also clears the mark of the old one. The checked flag drives the fill and border
    // in paintEvent; the radio glyph has to be switched separately.
    void setSelected(bool selected)
    {
        setChecked(selected);
        m_radio->setName(selected ? QStringLiteral("radio_button_checked")
                                  : QStringLiteral("radio_button_unchecked"));
        m_radio->setColour(selected ? Palette::blue : Palette::muted);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Being chosen wins over hovering: a checked row keeps the raised fill with the mouse on
        // it, and only an unchecked one gets the hover tint.
        const QColor fill = isChecked()
                                ? Palette::raised
                                : (isHovered() ? painting::blend(Palette::panel, Palette::hoverTint)
                                               : Palette::panel);
        painting::roundedBox(p, QRectF(rect()), theme::kRadius, fill,
                             isChecked() ? Palette::blue : Palette::border);
    }

private:
    PayMethod m_method;
    IconGlyph *m_radio;
};

OrderForm::OrderForm(const CatalogPostDetail &post, std::optional<qint64> planId,
                     CheckoutActions actions, QWidget *parent)
    : QWidget(parent), m_post(post), m_planId(planId), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("checkout-form"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The plan is looked up here to decide which sections are built. update fills, shows and hides
    // what exists but adds no section, so another post or plan needs a new form.
    const std::optional<PlanOffer> plan = chosenPlan(m_post, m_planId);

    // Your order
    auto *lines = new AppCard(this);
    lines->setObjectName(QStringLiteral("checkout-lines"));
    QVBoxLayout *linesColumn = nullptr;
    QWidget *linesBox = column(lines, 10, &linesColumn);
    linesColumn->addWidget(makeText(QStringLiteral("Your order"), cardHeading(), linesBox));
    if (plan) {
        linesColumn->addWidget(orderLine(QStringLiteral("line-plan"), plan->name, plan->includes(),
                                         npr(plan->priceNpr), nullptr, nullptr, linesBox));
    }
    for (const TopupOffer &offer : std::as_const(m_post.topups)) {
        // Each top-up of the post gets a line, with or without a plan. The lines start with empty
        // texts; update fills them through the pointers kept in m_lines and shows only those with
        // a quantity above 0.
        TopupLine line{offer, nullptr, nullptr, nullptr};
        line.row = orderLine(QStringLiteral("line-") + credit_kind::code(offer.kind), QString(),
                             QString(), QString(), &line.label, &line.amount, linesBox);
        linesColumn->addWidget(line.row);
        m_lines.append(line);
    }
    m_empty = makeText(QStringLiteral("Choose what to add below."), TextStyles::mutedBody(),
                       linesBox, QStringLiteral("checkout-lines-empty"));
    linesColumn->addWidget(m_empty);
    linesColumn->addWidget(divider(linesBox));
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(makeText(QStringLiteral("Total"), TextStyles::label(), linesBox), 1);
    m_total = makeText(QString(), TextStyles::label().withWeight(QFont::DemiBold), linesBox,
                       QStringLiteral("checkout-total"));
    m_total->setWordWrap(false);
    totalRow->addWidget(m_total);
    linesColumn->addLayout(totalRow);
    lines->setChild(linesBox);
    layout->addWidget(lines);

    // Top-ups alone
    if (!plan && !m_post.topups.isEmpty()) {
        layout->addSpacing(4);
        layout->addWidget(makeText(QStringLiteral("Top up credits"), cardHeading(), this,
                                   QStringLiteral("checkout-topups-heading")));
        auto *card = new AppCard(this);
        card->setObjectName(QStringLiteral("checkout-topups"));
        // Without steppers the card holds just an explanation, and m_steppers stays empty, so
        // update's loop over it does nothing.
        if (offersSteppers(m_post, m_planId)) {
            QVBoxLayout *steppers = nullptr;
            QWidget *box = column(card, 12, &steppers);
            for (const TopupOffer &offer : std::as_const(m_post.topups)) {
                // The handler holds its own copy of offer, so it does not lean on the loop's
                // reference after the constructor has ended. bump is looked up at the press and
                // may be unset.
                auto *stepper = new Stepper(
                    offer,
                    [this, offer](int step) {
                        if (m_actions.bump)
                            m_actions.bump(offer, step);
                    },
                    box);
                steppers->addWidget(stepper);
                m_steppers.append({offer, stepper});
            }
            card->setChild(box);
        } else {
            card->setChild(makeText(QStringLiteral("Credits can be added once you hold a plan for "
                                                   "this post. Choose a plan first."),
                                    TextStyles::mutedBody(), card,
                                    QStringLiteral("checkout-topups-need-plan")));
        }
        layout->addWidget(card);
    }

    // How do you want to pay?
    layout->addSpacing(4);
    layout->addWidget(makeText(QStringLiteral("How do you want to pay?"), cardHeading(), this));
    auto *methods = new AppCard(this);
    methods->setObjectName(QStringLiteral("checkout-methods"));
    QVBoxLayout *rows = nullptr;
    QWidget *rowsBox = column(methods, 8, &rows);
    for (const PayMethod method : offeredMethods(m_post)) {
        auto *row = new MethodRow(
            method,
            [this, method] {
                if (m_actions.choose)
                    m_actions.choose(method);
            },
            rowsBox);
        rows->addWidget(row);
        m_methods.append(row);
    }
    if (m_methods.isEmpty())
        rows->addWidget(makeText(QStringLiteral("No way of paying is offered for this post yet."),
                                 TextStyles::mutedBody(), rowsBox,
                                 QStringLiteral("checkout-no-methods")));
    methods->setChild(rowsBox);
    layout->addWidget(methods);

    m_error = makeText(QString(), TextStyles::body().withColour(Palette::red), this,
                       QStringLiteral("checkout-error"));
    layout->addWidget(m_error);

    m_pay = new AppButton(QString(), this);
    m_pay->setObjectName(QStringLiteral("checkout-pay"));
    m_pay->setLarge(true);
    layout->addWidget(m_pay, 0, Qt::AlignLeft);
    layout->addWidget(
        makeText(QStringLiteral("Nothing is given until the payment is confirmed. If "
                                "something goes wrong after you paid, write to us: we "
                                "find it from your number."),
                 TextStyles::smallText(), this, QStringLiteral("checkout-note")));
}

void OrderForm::update(const CheckoutState &state)
{
    bool anyCredit = false;
    for (const TopupLine &line : std::as_const(m_lines)) {
        // For example, 3 credits at a price of 50 pass 150 to npr and show the line. With 0 the
        // line is filled too, but hidden.
        const qint64 n = state.quantity(line.offer.kind);
        anyCredit = anyCredit || n > 0;
        line.label->setText(credit_kind::count(line.offer.kind, n));
        line.amount->setText(npr(n * line.offer.priceNpr));
        showWhen(line.row, n > 0);
    }
    // The invitation to choose shows only when the order would be blank: a plan, or a single
    // credit of one kind, is enough to hide it.
    showWhen(m_empty, !chosenPlan(m_post, m_planId) && !anyCredit);
    m_total->setText(npr(orderTotal(m_post, m_planId, state)));
    for (const auto &[offer, stepper] : std::as_const(m_steppers))
        stepper->setQuantity(state.quantity(offer.kind));
    for (MethodRow *row : std::as_const(m_methods))
        row->setSelected(state.method == row->method());
    m_error->setText(state.error.value_or(QString()));
    showWhen(m_error, state.error.has_value());
    m_pay->setLabel(payLabel(m_post, m_planId, state));
    m_pay->setBusy(state.busy);
    // The handler is set again on each update. When canPay says no, an empty one replaces it, so a
    // press cannot reach m_actions.pay even if an earlier state allowed it.
    if (canPay(m_post, m_planId, state)) {
        m_pay->setOnPressed([this] {
            if (m_actions.pay)
                m_actions.pay();
        });
    } else {
        m_pay->setOnPressed({});
    }
}

// --- WaitingView ---

WaitingView::WaitingView(CheckoutActions actions, QWidget *parent)
    : AppCard(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("checkout-waiting"));
    QVBoxLayout *layout = nullptr;
    QWidget *box = column(this, 12, &layout);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    // The spinner and the failed icon share the start of the header; update shows exactly one of
    // them.
    m_spinner = new BusySpinner(18, box);
    m_spinner->setObjectName(QStringLiteral("checkout-waiting-spinner"));
    header->addWidget(m_spinner);
    m_failedIcon = new IconGlyph(QStringLiteral("error_outline"), Palette::amber, 20, box);
    m_failedIcon->setObjectName(QStringLiteral("checkout-failed-icon"));
    header->addWidget(m_failedIcon);
    m_title =
        makeText(QString(), TextStyles::title(), box, QStringLiteral("checkout-waiting-title"));
    header->addWidget(m_title, 1);
    layout->addLayout(header);
    auto *summaryRow = new QHBoxLayout;
    m_summary = makeText(QString(), TextStyles::mutedBody(), box,
                         QStringLiteral("checkout-waiting-summary"));
    summaryRow->addWidget(m_summary, 1);
    m_amount =
        makeText(QString(), TextStyles::label(), box, QStringLiteral("checkout-waiting-amount"));
    m_amount->setWordWrap(false);
    summaryRow->addWidget(m_amount, 0, Qt::AlignTop);
    layout->addLayout(summaryRow);
    m_text = makeText(QString(), TextStyles::body(), box, QStringLiteral("checkout-waiting-text"));
    layout->addWidget(m_text);
    m_problem = makeText(QString(), TextStyles::body().withColour(Palette::red), box,
                         QStringLiteral("checkout-problem"));
    layout->addWidget(m_problem);

    auto *buttons = new QWidget(box);
    auto *flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_reopen = new AppButton(QString(), buttons);
    m_reopen->setObjectName(QStringLiteral("checkout-reopen"));
    m_reopen->setVariant(AppButtonVariant::outline);
    m_reopen->setIconName(QStringLiteral("open_in_new"));
    // One button does two jobs. m_failed is read at the press, not when the handler is set, so the
    // action agrees with the label from the last update: "Try again" runs tryAgain, and "Open the
    // payment page again" runs reopen.
    m_reopen->setOnPressed([this] {
        const auto &action = m_failed ? m_actions.tryAgain : m_actions.reopen;
        if (action)
            action();
    });
    flow->addWidget(m_reopen);
    m_check = new AppButton(QStringLiteral("I have paid: check now"), buttons);
    m_check->setObjectName(QStringLiteral("checkout-check"));
    m_check->setVariant(AppButtonVariant::outline);
    m_check->setOnPressed([this] {
        if (m_actions.check)
            m_actions.check();
    });
    flow->addWidget(m_check);
    m_another = new AppButton(QStringLiteral("Pay another way"), buttons);
    m_another->setObjectName(QStringLiteral("checkout-another"));
    m_another->setVariant(AppButtonVariant::ghost);
    m_another->setOnPressed([this] {
        if (m_actions.anotherWay)
            m_actions.anotherWay();
    });
    flow->addWidget(m_another);
    layout->addWidget(buttons);
    setChild(box);
}

void WaitingView::update(const CheckoutState &state)
{
    // The rest of update and the press handler of m_reopen depend on this flag, so it is set
    // first. With no order the status is empty, and the view shows a wait rather than a failure.
    m_failed = statusText(state) == u"failed";
    showWhen(m_spinner, !m_failed);
    showWhen(m_failedIcon, m_failed);
    m_title->setText(m_failed ? QStringLiteral("The payment was not completed")
                              : QStringLiteral("Waiting for your payment"));
    m_summary->setText(state.order ? state.order->summary : QString());
    applyTextStyle(*m_summary, TextStyles::mutedBody());
    m_amount->setText(state.order ? npr(state.order->amountNpr) : QString());
    if (m_failed) {
        // The order can be read without a test here: m_failed is true only when statusText took
        // "failed" from an order. The fallback replaces a missing note; a note that is present but
        // empty is shown as it is.
        m_text->setText(state.order->note.value_or(
            QStringLiteral("Nothing was charged. You can try again or pay another way.")));
    } else {
        m_text->setText(QStringLiteral("Finish the payment in your browser (") +
                        (state.paidWith ? pay_method::label(*state.paidWith) : QString()) +
                        QStringLiteral("). This page updates by itself as soon as it comes "
                                       "through: you do not need to do anything here."));
    }
    showProblem(m_problem, state);
    showWhen(m_reopen, state.payUrl.has_value());
    m_reopen->setLabel(m_failed ? QStringLiteral("Try again")
                                : QStringLiteral("Open the payment page again"));
    m_reopen->setBusy(state.retrying);
    m_another->setBusy(state.cancelling);
}

// --- QrImage ---

QrImage::QrImage(const QString &label, std::optional<QUrl> address, std::shared_ptr<ApiClient> api,
                 QWidget *parent)
    : QWidget(parent), m_label(label)
{
    setObjectName(QStringLiteral("transfer-qr-") + label);
    setFixedSize(kSide, kSide);
    // Without an address or a client there is nothing to fetch. m_failed makes paintEvent draw the
    // label, and no load is started.
    if (!address || !api) {
        m_failed = true;
        return;
    }
    // The constructor does not wait for the picture. The square is painted plain white until load
    // hands over the bytes, and show then brings up the code or the label.
    startDetached(load(QPointer<QrImage>(this), std::move(api), *address), lcCheckout(),
                  "loading a QR code");
}

// The widget may be deleted while the request runs, for example when showCodes replaces the codes.
// So the coroutine holds it through a QPointer, which turns null then, and takes its other
// arguments by value, since references could dangle once it is suspended.
QCoro::Task<void> QrImage::load(QPointer<QrImage> self, std::shared_ptr<ApiClient> api,
                                QUrl address)
{
    ApiClient::Request request = ApiClient::Request::call("GET", address.toString());
    // Public pictures: the session's token has no business going along.
    request.anonymous = true;
    // A failed request leaves this empty and still goes on to show, which marks the picture as
    // failed.
    QByteArray bytes;
    try {
        bytes = co_await api->fetchBytes(std::move(request));
    } catch (const std::exception &) {
        // The label stands in for it.
    }
    if (self)
        self->show(bytes);
}

void QrImage::show(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader can tell the size before it decodes the pixels, so a picture of 4096 by 4096 is
    // turned away without being decoded, while 2048 by 2048 still passes. Data whose size cannot
    // be told gives an invalid size and is not decoded either.
    const QSize size = reader.size();
    if (!bytes.isEmpty() && size.isValid() && size.width() <= kMaxQrPixels &&
        size.height() <= kMaxQrPixels)
        m_image = reader.read();
    // One test covers the failures: empty bytes, a size over the limit and a read that fails leave
    // m_image null, and paintEvent then draws the label.
    m_failed = m_image.isNull();
    update();
}

void QrImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::white);
    if (!m_image.isNull()) {
        // Scanners need a light edge around a QR code, so the picture stays kMargin away from each
        // side of the white square.
        const QRect room = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        // The picture is fitted to the room with its proportions kept, then centred: in a room of
        // 200 by 200, a picture of 100 by 50 becomes 200 by 100, with 50 left above and below.
        const QSize size = m_image.size().scaled(room.size(), Qt::KeepAspectRatio);
        const QRect target(room.x() + (room.width() - size.width()) / 2,
                           room.y() + (room.height() - size.height()) / 2, size.width(),
                           size.height());
        // QR modules stay crisp.
        p.drawImage(target, m_image);
        return;
    }
    if (m_failed) {
        p.setFont(TextStyles::label().font());
        p.setPen(Palette::black);
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_label);
    }
}

// --- TransferView ---

TransferView::TransferView(CheckoutActions actions, QString backendOrigin,
                           std::shared_ptr<ApiClient> api, QWidget *parent)
    : AppCard(parent), m_actions(std::move(actions)), m_origin(std::move(backendOrigin)),
      m_api(std::move(api))
{
    // The texts that depend on the order start empty here; update fills them and picks which of
    // the waiting, rejected and hint texts show.
    setObjectName(QStringLiteral("checkout-transfer"));
    QVBoxLayout *layout = nullptr;
    QWidget *box = column(this, 12, &layout);
    m_title = makeText(QString(), TextStyles::title(), box, QStringLiteral("transfer-title"));
    layout->addWidget(m_title);
    m_summary =
        makeText(QString(), TextStyles::mutedBody(), box, QStringLiteral("transfer-summary"));
    layout->addWidget(m_summary);
    m_note = makeText(QString(), TextStyles::body(), box, QStringLiteral("transfer-note"));
    layout->addWidget(m_note);
    m_codes = new QWidget(box);
    m_codes->setObjectName(QStringLiteral("transfer-codes"));
    m_codesLayout = new FlowLayout(m_codes, 12, 12);
    m_codesLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_codes);
    m_waiting = makeText(QStringLiteral("We have your receipt. We check it and open your plan, "
                                        "usually within a few hours. You can close this page: the "
                                        "app shows it as soon as it is done."),
                         TextStyles::body().withColour(Palette::green), box,
                         QStringLiteral("transfer-waiting"));
    layout->addWidget(m_waiting);
    m_rejected = makeText(QString(), TextStyles::body().withColour(Palette::red), box,
                          QStringLiteral("transfer-rejected"));
    layout->addWidget(m_rejected);
    m_hint = makeText(QStringLiteral("After you have paid, send us a photo or a screenshot of the "
                                     "receipt."),
                      TextStyles::mutedBody(), box, QStringLiteral("transfer-hint"));
    layout->addWidget(m_hint);
    m_problem = makeText(QString(), TextStyles::body().withColour(Palette::red), box,
                         QStringLiteral("checkout-problem"));
    layout->addWidget(m_problem);

    auto *buttons = new QWidget(box);
    auto *flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_send = new AppButton(QString(), buttons);
    m_send->setObjectName(QStringLiteral("transfer-send"));
    m_send->setIconName(QStringLiteral("upload_file"));
    // The receipt goes through reopen, the same action WaitingView uses to open the payment page
    // again, so a change to that action touches both views.
    m_send->setOnPressed([this] {
        if (m_actions.reopen)
            m_actions.reopen();
    });
    flow->addWidget(m_send);
    m_another = new AppButton(QStringLiteral("Pay another way"), buttons);
    m_another->setObjectName(QStringLiteral("checkout-another"));
    m_another->setVariant(AppButtonVariant::ghost);
    m_another->setOnPressed([this] {
        if (m_actions.anotherWay)
            m_actions.anotherWay();
    });
    flow->addWidget(m_another);
    layout->addWidget(buttons);
    setChild(box);
}

void TransferView::showCodes(const std::optional<ManualPayInfo> &info)
{
    QList<std::pair<QString, QString>> codes;
    if (info)
        codes = info->qr;
    // m_shownCodes has no value before the first call, so an empty list still gets through once
    // and hides m_codes. After that an equal list changes nothing: without this test each update
    // would delete the QrImage widgets and fetch their pictures anew.
    if (m_shownCodes && *m_shownCodes == codes)
        return;
    m_shownCodes = codes;
    while (QLayoutItem *item = m_codesLayout->takeAt(0)) {
        // takeAt hands over the layout item but does not delete the widget in it, so both are
        // dealt with here. hide takes the old code off the screen at once, while deleteLater
        // leaves the deletion to the event loop.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const auto &[label, url] : codes) {
        QVBoxLayout *col = nullptr;
        QWidget *cell = column(m_codes, 6, &col);
        // Each code loads by itself: if one has no address or its request fails, its label is
        // drawn in its place and the others go on.
        col->addWidget(new QrImage(label, qrImageAddress(url, m_origin), m_api, cell));
        PlainLabel *caption = makeText(label, TextStyles::smallText(), cell,
                                       QStringLiteral("transfer-qr-label-") + label);
        caption->setFixedWidth(QrImage::kSide);
        col->addWidget(caption);
        m_codesLayout->addWidget(cell);
        cell->show(); // the view may be on screen already
    }
    showWhen(m_codes, !codes.isEmpty());
}

void TransferView::update(const CheckoutState &state)
{
    const QString status = statusText(state);
    const qint64 amount = state.order ? state.order->amountNpr : 0;
    m_title->setText(QStringLiteral("Pay ") + npr(amount) + QStringLiteral(" by transfer"));
    m_summary->setText(state.order ? state.order->summary : QString());
    applyTextStyle(*m_summary, TextStyles::mutedBody());
    const QString note = state.manualInfo ? state.manualInfo->note : QString();
    m_note->setText(
        note.isEmpty() ? QStringLiteral("Ask us how to pay by transfer, or choose eSewa or Khalti.")
                       : note);
    applyTextStyle(*m_note, TextStyles::body());
    showCodes(state.manualInfo);
    // The status gives three cases: "awaiting_review" shows the green text without the hint,
    // "rejected" shows the reason with the hint, and anything else, no order included, shows the
    // hint alone.
    const bool underReview = status == u"awaiting_review";
    const bool rejected = status == u"rejected";
    showWhen(m_waiting, underReview);
    m_rejected->setText(QStringLiteral("Your receipt was not accepted: ") +
                        (state.order ? state.order->note.value_or(QString()) : QString()) +
                        QStringLiteral(" Send a new one."));
    showWhen(m_rejected, rejected);
    showWhen(m_hint, !underReview);
    showProblem(m_problem, state);
    // While a receipt is under review the button stays, with another label, so a further receipt
    // can follow. It is hidden only when there is no payUrl.
    showWhen(m_send, state.payUrl.has_value());
    m_send->setLabel(underReview ? QStringLiteral("Send another receipt")
                                 : QStringLiteral("Send the receipt"));
    m_another->setBusy(state.cancelling);
}

// --- PaidCard ---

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
    header->addWidget(makeText(QStringLiteral("Payment received"), TextStyles::title(), box,
                               QStringLiteral("checkout-paid-title")),
                      1);
    layout->addLayout(header);
    m_summary =
        makeText(QString(), TextStyles::body(), box, QStringLiteral("checkout-paid-summary"));
    layout->addWidget(m_summary);
    m_amount =
        makeText(QString(), TextStyles::mutedBody(), box, QStringLiteral("checkout-paid-amount"));
    layout->addWidget(m_amount);
    auto *done = new AppButton(QStringLiteral("Start practising"), box);
    done->setObjectName(QStringLiteral("checkout-done"));
    done->setIconName(QStringLiteral("arrow_forward"));
    done->setIconAtEnd(true);
    // onDone is moved into the button and the card keeps no copy, so what follows the press is up
    // to the caller.
    done->setOnPressed(std::move(onDone));
    layout->addSpacing(4);
    layout->addWidget(done, 0, Qt::AlignLeft);
    setChild(box);
    // The two labels were made empty, so the constructor fills them through update; a later call
    // with a newer order takes the same path.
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
    // The order's gateway may not parse to a known method, and the line then ends in "paid". An
    // amount of 500 gives npr(500), the dot, and either the method's label or that word.
    const std::optional<PayMethod> method = pay_method::parse(order.gateway);
    return npr(order.amountNpr) + QStringLiteral(" · ") +
           (method ? pay_method::label(*method) : QStringLiteral("paid"));
}

} // namespace zp
