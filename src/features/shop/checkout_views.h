#pragma once

#include "core/widgets/app_card.h"
#include "core/widgets/tap_button.h"
#include "data/shop_models.h"
#include "features/shop/checkout_state.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

class QLabel;

namespace zp {

class ApiClient;
class AppButton;
class FlowLayout;
class IconGlyph;
class PlainLabel;

// What the checkout's views ask for; the screen hands each to its controller.
struct CheckoutActions {
    std::function<void(const TopupOffer &, int step)> bump;
    std::function<void(PayMethod)> choose;
    std::function<void()> pay;
    std::function<void()> reopen; // the payment or receipt page again
    std::function<void()> tryAgain;
    std::function<void()> check;
    std::function<void()> anotherWay;
    std::function<void()> done;
};

// A payment method's logo, centred in a white 84 x 40 box.
class PayLogo final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kBox{84, 40};

    explicit PayLogo(PayMethod method, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return kBox; }
    // Whether the logo's picture was found (the manual method draws an icon instead).
    [[nodiscard]] bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PayMethod m_method;
    QImage m_picture;
};

// The quantity of one top-up offer with its minus and plus.
class Stepper final : public QWidget {
    Q_OBJECT
public:
    Stepper(const TopupOffer &offer, std::function<void(int step)> onStep,
            QWidget *parent = nullptr);
    void setQuantity(qint64 quantity);

private:
    class IconButton *m_minus;
    PlainLabel *m_quantity;
};

// The order form: the lines with the total, the top-up steppers, the payment methods and Pay.
// Built for one post; everything the candidate changes is updated in place.
class OrderForm final : public QWidget {
    Q_OBJECT
public:
    OrderForm(const CatalogPostDetail &post, std::optional<qint64> planId, CheckoutActions actions,
              QWidget *parent = nullptr);
    void update(const CheckoutState &state);

private:
    struct TopupLine {
        TopupOffer offer;
        QWidget *row;
        PlainLabel *label;
        PlainLabel *amount;
    };
    class MethodRow;

    [[nodiscard]] QWidget *buildLines(const std::optional<PlanOffer> &plan);
    [[nodiscard]] QWidget *buildTopups();
    [[nodiscard]] QWidget *buildMethods();

    CatalogPostDetail m_post;
    std::optional<qint64> m_planId;
    CheckoutActions m_actions;
    QList<TopupLine> m_lines;
    QList<std::pair<TopupOffer, Stepper *>> m_steppers;
    QList<MethodRow *> m_methods;
    PlainLabel *m_empty = nullptr;
    PlainLabel *m_total = nullptr;
    PlainLabel *m_error = nullptr;
    AppButton *m_pay = nullptr;
};

// A gateway payment that is not paid yet: waiting for it, or its failure.
class WaitingView final : public AppCard {
    Q_OBJECT
public:
    explicit WaitingView(CheckoutActions actions, QWidget *parent = nullptr);
    void update(const CheckoutState &state);

private:
    CheckoutActions m_actions;
    QWidget *m_spinner;
    IconGlyph *m_failedIcon;
    PlainLabel *m_title;
    PlainLabel *m_summary;
    PlainLabel *m_amount;
    PlainLabel *m_text;
    PlainLabel *m_problem;
    QLabel *m_openAddress;
    AppButton *m_reopen;
    AppButton *m_check;
    AppButton *m_another;
    bool m_failed = false;
};

// One QR code of the transfer instructions, fetched from the backend without the session's
// token; its label stands in for it when it cannot be had.
class QrImage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 180;
    static constexpr int kMargin = 6;

    QrImage(const QString &label, std::optional<QUrl> address, std::shared_ptr<ApiClient> api,
            QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }
    [[nodiscard]] bool isLoaded() const { return !m_image.isNull(); }
    [[nodiscard]] bool hasFailed() const { return m_failed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<void> load(QPointer<QrImage> self, std::shared_ptr<ApiClient> api,
                                  QUrl address);
    void show(const QByteArray &bytes);

    QString m_label;
    QImage m_image;
    bool m_failed = false;
};

// A transfer that is not paid yet: the instructions, the QR codes and the receipt's state.
class TransferView final : public AppCard {
    Q_OBJECT
public:
    TransferView(CheckoutActions actions, QString backendOrigin, std::shared_ptr<ApiClient> api,
                 QWidget *parent = nullptr);
    void update(const CheckoutState &state);

private:
    void showCodes(const std::optional<ManualPayInfo> &info);

    CheckoutActions m_actions;
    QString m_origin;
    std::shared_ptr<ApiClient> m_api;
    PlainLabel *m_title;
    PlainLabel *m_summary;
    PlainLabel *m_note;
    QWidget *m_codes;
    FlowLayout *m_codesLayout;
    PlainLabel *m_waiting;
    PlainLabel *m_rejected;
    PlainLabel *m_hint;
    PlainLabel *m_problem;
    QLabel *m_openAddress;
    AppButton *m_send;
    AppButton *m_another;
    std::optional<QList<std::pair<QString, QString>>> m_shownCodes;
};

// The paid order with the way on to practising.
class PaidCard final : public AppCard {
    Q_OBJECT
public:
    PaidCard(const OrderInfo &order, std::function<void()> onDone, QWidget *parent = nullptr);
    void update(const OrderInfo &order);
    // "NPR 1,500 · Khalti"; "paid" for a gateway the client does not know.
    [[nodiscard]] static QString amountLine(const OrderInfo &order);

private:
    PlainLabel *m_summary;
    PlainLabel *m_amount;
};

} // namespace zp
