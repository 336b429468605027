// The shop endpoints of ApiClient: orders, payments and their notices.
#include "data/api_client.h"

namespace zp {

namespace {

// An order's public id as one path segment: a "/" or "?" in it cannot change the path.
QString orderPath(const QString &publicId, const QString &tail = QString())
{
    // Only the id is encoded; the tail is added as it is, so its own slash still separates
    // segments. An id of "A/1?x" with the tail "/pay" gives "/orders/A%2F1%3Fx/pay". The encoded
    // bytes are plain ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("/orders/") + QString::fromLatin1(QUrl::toPercentEncoding(publicId)) +
           tail;
}

} // namespace

QCoro::Task<QList<PaymentNotice>> ApiClient::paymentNotices()
{
    Request request = Request::call("GET", QStringLiteral("/me/payment-notices"));
    return fetchRecord<QList<PaymentNotice>>(std::move(request));
}

// Names the notice by its order's public id, and ignores what the answer says.
QCoro::Task<void> ApiClient::dismissPaymentNotice(QString publicId)
{
    return fetchIgnored(Request::call("POST", orderPath(publicId, QStringLiteral("/notice-seen"))));
}

// The server answers with the new order, whose public id is what the calls below take.
QCoro::Task<OrderInfo> ApiClient::createOrder(qint64 postId, std::optional<qint64> planId,
                                              qint64 practical, qint64 discussion, qint64 interview)
{
    Json body = Json::object();
    body["post_id"] = postId;
    // No plan means no "plan_id" key, not a null one.
    if (planId) {
        body["plan_id"] = *planId;
    }
    // Every credit count goes out, 0 included.
    body["practical"] = practical;
    body["discussion"] = discussion;
    body["interview"] = interview;
    Request request = Request::withBody("POST", QStringLiteral("/orders"), std::move(body));
    return fetchRecord<OrderInfo>(std::move(request));
}

// Reads the order's present state without changing it, so it can be repeated.
QCoro::Task<OrderInfo> ApiClient::order(QString publicId)
{
    return fetchRecord<OrderInfo>(Request::call("GET", orderPath(publicId)));
}

// Answers with the order as it stands after the request, so no second read through order() is
// needed.
QCoro::Task<OrderInfo> ApiClient::cancelOrder(QString publicId)
{
    Request request = Request::call("POST", orderPath(publicId, QStringLiteral("/cancel")));
    return fetchRecord<OrderInfo>(std::move(request));
}

// Starts a payment for an existing order. The result is a PayStart and not an OrderInfo, so the
// order's own state has to be read through order().
QCoro::Task<PayStart> ApiClient::payOrder(QString publicId, PayMethod method)
{
    Json body = Json::object();
    // The body carries the gateway's name as pay_method maps it, not the enum's number, so
    // reordering PayMethod does not alter the request by itself.
    body["gateway"] = pay_method::gateway(method).toStdString();
    Request request =
        Request::withBody("POST", orderPath(publicId, QStringLiteral("/pay")), std::move(body));
    return fetchRecord<PayStart>(std::move(request));
}

// Takes no order: the manual payment details are asked for in general.
QCoro::Task<ManualPayInfo> ApiClient::manualPayInfo()
{
    return fetchRecord<ManualPayInfo>(Request::call("GET", QStringLiteral("/payments/manual")));
}

} // namespace zp
