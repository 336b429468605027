#pragma once

#include "data/json_readers.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zp {

// Records of orders, their payments and the payment notices.

enum class PayMethod { esewa, khalti, manual };

namespace pay_method {
[[nodiscard]] QString gateway(PayMethod method); // wire code: "esewa", "khalti", "manual"
[[nodiscard]] QString label(PayMethod method);
// The method whose gateway code is exactly this text; none for anything else.
[[nodiscard]] std::optional<PayMethod> parse(const std::optional<QString> &code);
} // namespace pay_method

struct OrderInfo {
    QString publicId;
    QString summary;
    qint64 amountNpr = 0;
    QString status;
    std::optional<QString> gateway;
    std::optional<QString> note;

    [[nodiscard]] static OrderInfo fromJson(const Json &json);
    [[nodiscard]] bool isPaid() const { return status == QStringLiteral("paid"); }
    [[nodiscard]] bool isSettled() const;
};

struct PayStart {
    std::optional<QString> payUrl;
    OrderInfo order;

    [[nodiscard]] static PayStart fromJson(const Json &json);
};

struct ManualPayInfo {
    QString note;
    QList<std::pair<QString, QString>> qr; // label, url

    [[nodiscard]] static ManualPayInfo fromJson(const Json &json);
};

struct PaymentNotice {
    QString publicId;
    QString status;
    QString summary;
    qint64 amountNpr = 0;
    std::optional<QString> note;
    std::optional<QDateTime> when;

    [[nodiscard]] static PaymentNotice fromJson(const Json &json);
    [[nodiscard]] bool isWaiting() const { return status == QStringLiteral("awaiting_review"); }
};

} // namespace zp
