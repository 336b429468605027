#include "route_helpers.h"
#include "routes.h"

namespace dev {

namespace {

Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

QString postName(const SeedStore &store, qint64 postId)
{
    const Json *post = store.catalog.post(postId);
    return post ? QString::fromStdString(post->at("name").get<std::string>()) : QString();
}

Json orderJson(const SeedStore &store, const SeedOrder &o)
{
    return Json{{"public_id", o.publicId.toStdString()},
                {"post_id", o.postId},
                {"post_name", postName(store, o.postId).toStdString()},
                {"summary", o.summary.toStdString()},
                {"amount_npr", o.amountNpr},
                {"status", o.status.toStdString()},
                {"gateway", optionalText(o.gateway)},
                {"note", optionalText(o.note)},
                {"created_at", o.createdAt.toStdString()},
                {"paid_at", optionalText(o.paidAt)}};
}

// The candidate's own order; someone else's is as unknown as a missing one.
SeedOrder &ownOrder(SeedStore &store, const Request &request, qint64 userId)
{
    SeedOrder *o = store.catalog.order(request.params.value(QStringLiteral("publicId")));
    if (!o || o->userId != userId)
        throw HttpError(404, QStringLiteral("Order not found"));
    return *o;
}

const Json *findById(const Json &list, qint64 id)
{
    for (const Json &entry : list) {
        if (entry.at("id").get<qint64>() == id)
            return &entry;
    }
    return nullptr;
}

const Json *topup(const Json &post, const char *kind)
{
    for (const Json &t : post.at("topups")) {
        if (t.at("kind").get<std::string>() == kind)
            return &t;
    }
    return nullptr;
}

// Prices the order from the post's plan and top-ups; 422 for what the post does not sell.
SeedOrder priced(const SeedStore &store, const Json &body)
{
    SeedOrder o;
    o.postId = body::requiredInt(body, "post_id");
    o.planId = body::optionalInt(body, "plan_id");
    o.practical = body::requiredInt(body, "practical");
    o.discussion = body::requiredInt(body, "discussion");
    o.interview = body::requiredInt(body, "interview");
    const Json *post = store.catalog.post(o.postId);
    if (!post)
        throw HttpError(404, QStringLiteral("Post not found"));
    QStringList parts;
    if (o.planId) {
        const Json *plan = findById(post->at("plans"), *o.planId);
        if (!plan)
            throw HttpError(422, QStringLiteral("This plan is not offered for the post"));
        o.amountNpr += plan->at("price_npr").get<qint64>();
        parts.append(QString::fromStdString(plan->at("name").get<std::string>()) +
                     QStringLiteral(" plan"));
    }
    const struct {
        const char *kind;
        qint64 qty;
        const char *singular;
        const char *plural;
    } credits[] = {{"practical", o.practical, "practical set", "practical sets"},
                   {"discussion", o.discussion, "group discussion", "group discussions"},
                   {"interview", o.interview, "mock interview", "mock interviews"}};
    for (const auto &c : credits) {
        if (c.qty < 0)
            throw HttpError(422, QStringLiteral("Credit counts cannot be negative"));
        if (c.qty == 0)
            continue;
        const Json *offer = topup(*post, c.kind);
        if (!offer)
            throw HttpError(422, QStringLiteral("These credits are not sold for the post"));
        if (c.qty < offer->value("min_qty", qint64(1)))
            throw HttpError(422, QStringLiteral("Buy at least the smallest number offered"));
        o.amountNpr += c.qty * offer->at("price_npr").get<qint64>();
        parts.append(QString::number(c.qty) + QLatin1Char(' ') +
                     QString::fromLatin1(c.qty == 1 ? c.singular : c.plural));
    }
    if (parts.isEmpty())
        throw HttpError(422, QStringLiteral("The order buys nothing"));
    o.summary = postName(store, o.postId) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    return o;
}

} // namespace

void installShopRoutes(DevServer &server, SeedStore &store)
{
    server.on("POST", QStringLiteral("/orders"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        SeedOrder o = priced(store, body::object(request));
        o.userId = user.id;
        o.publicId = QStringLiteral("ORD-%1").arg(store.catalog.nextOrder++);
        o.createdAt = nowText();
        store.catalog.orders.push_back(o);
        return Response::json(orderJson(store, o));
    });

    server.on("GET", QStringLiteral("/orders/{publicId}"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        return Response::json(orderJson(store, ownOrder(store, request, user.id)));
    });

    server.on("POST", QStringLiteral("/orders/{publicId}/cancel"),
              [&store](const Request &request) {
                  const SeedUser &user = store.authenticate(request);
                  SeedOrder &o = ownOrder(store, request, user.id);
                  if (o.status != QStringLiteral("pending"))
                      throw HttpError(409, QStringLiteral("Only an unpaid order can be cancelled"));
                  o.status = QStringLiteral("cancelled");
                  return Response::json(orderJson(store, o));
              });

    // A gateway answers with its page; a manual transfer waits for an admin's review.
    server.on("POST", QStringLiteral("/orders/{publicId}/pay"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        SeedOrder &o = ownOrder(store, request, user.id);
        const QString gateway = body::requiredText(body::object(request), "gateway");
        const Json *post = store.catalog.post(o.postId);
        const Json &gateways = post->at("gateways");
        if (std::find(gateways.begin(), gateways.end(), Json(gateway.toStdString())) ==
            gateways.end())
            throw HttpError(422, QStringLiteral("This way of paying is not offered"));
        if (o.status != QStringLiteral("pending"))
            throw HttpError(409, QStringLiteral("This order can no longer be paid"));
        o.gateway = gateway;
        Json payUrl = nullptr;
        if (gateway == QStringLiteral("manual")) {
            o.status = QStringLiteral("awaiting_review");
            o.noticeSeen = false;
        } else {
            payUrl = QByteArray("http://" + request.header("Host") + "/pay/" + gateway.toUtf8() +
                                "/" + QUrl::toPercentEncoding(o.publicId))
                         .toStdString();
        }
        return Response::json(Json{{"gateway", gateway.toStdString()},
                                   {"pay_url", payUrl},
                                   {"order", orderJson(store, o)}});
    });

    // The gateway's page: opening it completes the payment.
    server.on("GET", QStringLiteral("/pay/{gateway}/{publicId}"), [&store](const Request &request) {
        SeedOrder *o = store.catalog.order(request.params.value(QStringLiteral("publicId")));
        if (!o || o->status != QStringLiteral("pending") ||
            o->gateway != request.params.value(QStringLiteral("gateway")))
            throw HttpError(404, QStringLiteral("Nothing to pay"));
        o->status = QStringLiteral("paid");
        o->paidAt = nowText();
        return Response::raw(200,
                             "<html><body><p>Payment received. You can close this page.</p>"
                             "</body></html>",
                             "text/html; charset=utf-8");
    });

    // The reviewer's verdict on a manual transfer, for admins only.
    for (const bool approve : {true, false}) {
        const QString path = approve ? QStringLiteral("/admin/orders/{publicId}/approve")
                                     : QStringLiteral("/admin/orders/{publicId}/reject");
        server.on("POST", path, [&store, approve](const Request &request) {
            if (store.authenticate(request).role != QStringLiteral("admin"))
                throw HttpError(403, QStringLiteral("Admins only"));
            std::optional<QString> note;
            if (!request.body.isEmpty())
                note = body::optionalText(body::object(request), "note");
            const QString id = request.params.value(QStringLiteral("publicId"));
            if (!store.catalog.review(id, approve, note))
                throw HttpError(409, QStringLiteral("The order is not waiting for review"));
            return Response::json(orderJson(store, *store.catalog.order(id)));
        });
    }

    server.on("GET", QStringLiteral("/me/payment-notices"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        Json list = Json::array();
        for (const SeedOrder &o : store.catalog.orders) {
            const bool worthTelling =
                o.status == QStringLiteral("awaiting_review") ||
                (o.gateway == QStringLiteral("manual") &&
                 (o.status == QStringLiteral("paid") || o.status == QStringLiteral("rejected")));
            if (o.userId != user.id || o.noticeSeen || !worthTelling)
                continue;
            list.push_back(Json{{"public_id", o.publicId.toStdString()},
                                {"status", o.status.toStdString()},
                                {"summary", o.summary.toStdString()},
                                {"amount_npr", o.amountNpr},
                                {"post_name", postName(store, o.postId).toStdString()},
                                {"note", optionalText(o.note)},
                                {"when", (o.paidAt ? *o.paidAt : o.createdAt).toStdString()}});
        }
        return Response::json(list);
    });

    server.on("POST", QStringLiteral("/orders/{publicId}/notice-seen"),
              [&store](const Request &request) {
                  const SeedUser &user = store.authenticate(request);
                  ownOrder(store, request, user.id).noticeSeen = true;
                  return Response::json(Json{{"ok", true}});
              });

    server.on("GET", QStringLiteral("/payments/manual"), [&store](const Request &request) {
        (void)store.authenticate(request);
        return Response::json(store.catalog.manualPayment);
    });
}

} // namespace dev
