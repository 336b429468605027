/*
 * Translates payment methods to and from their wire codes and turns the backend's JSON about
 * orders and payments into records. Statuses and gateways stay the text that was sent, so an
 * unknown one does not fail a record; the status tests compare that text when asked.
 */
#include "data/shop_records.h"

namespace zp {

namespace pay_method {

QString gateway(PayMethod method)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a method is added.
    switch (method) {
    case PayMethod::esewa:
        return QStringLiteral("esewa");
    case PayMethod::khalti:
        return QStringLiteral("khalti");
    case PayMethod::manual:
        break;
    }
    return QStringLiteral("manual");
}

QString label(PayMethod method)
{
    switch (method) {
    case PayMethod::esewa:
        return QStringLiteral("eSewa");
    case PayMethod::khalti:
        return QStringLiteral("Khalti");
    case PayMethod::manual:
        break;
    }
    return QStringLiteral("Bank or wallet transfer");
}

std::optional<PayMethod> parse(const std::optional<QString> &code)
{
    if (!code) {
        return std::nullopt;
    }
    // Compares against gateway(), so each code is spelled once, but a new method must join this
    // list to be found. The match is case-sensitive: "khalti" is found, "Khalti" is not.
    for (PayMethod method : {PayMethod::esewa, PayMethod::khalti, PayMethod::manual}) {
        if (gateway(method) == *code) {
            return method;
        }
    }
    return std::nullopt;
}

} // namespace pay_method

OrderInfo OrderInfo::fromJson(const Json &json)
{
    const JsonFields f(json, "OrderInfo");
    OrderInfo order;
    order.publicId = f.text("public_id");
    (void)f.whole("post_id");
    (void)f.optText("post_name");
    order.summary = f.text("summary");
    order.amountNpr = f.whole("amount_npr");
    order.status = f.text("status");
    order.gateway = f.optText("gateway");
    order.note = f.optText("note");
    (void)f.optTime("created_at");
    (void)f.optTime("paid_at");
    return order;
}

bool OrderInfo::isSettled() const
{
    // Any other status, an unknown one included, counts as not settled.
    return status == QStringLiteral("paid") || status == QStringLiteral("cancelled") ||
           status == QStringLiteral("rejected");
}

PayStart PayStart::fromJson(const Json &json)
{
    const JsonFields f(json, "PayStart");
    PayStart start;
    (void)f.text("gateway");
    start.payUrl = f.optText("pay_url");
    start.order = f.nested<OrderInfo>("order");
    return start;
}

ManualPayInfo ManualPayInfo::fromJson(const Json &json)
{
    const JsonFields f(json, "ManualPayInfo");
    ManualPayInfo info;
    info.note = f.textOr("note", QString());
    info.qr = f.listOr("qr", [](const Json &entry) {
        const JsonFields q(entry, "ManualPayInfo.qr");
        // Label first, then url: both are QString, so a swap would still compile.
        return std::pair<QString, QString>{q.text("label"), q.text("url")};
    });
    return info;
}

PaymentNotice PaymentNotice::fromJson(const Json &json)
{
    const JsonFields f(json, "PaymentNotice");
    PaymentNotice notice;
    notice.publicId = f.text("public_id");
    notice.status = f.text("status");
    // Summary and amount have fallbacks here, unlike in OrderInfo, so an amount of 0 can also mean
    // that none was sent.
    notice.summary = f.textOr("summary", QString());
    notice.amountNpr = f.wholeOr("amount_npr", 0);
    (void)f.optText("post_name");
    notice.note = f.optText("note");
    notice.when = f.optTime("when");
    return notice;
}

} // namespace zp
