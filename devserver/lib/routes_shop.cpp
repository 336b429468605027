/*
 * Sells a post's plan and credits, serves the browser pages that pay for them and lets an admin
 * decide on transfers. An order is priced once, when it is created; from then on its status
 * decides what each route may do with it. The pay route sets the gateway and returns a page
 * address holding the order's secret, and the forms on that page post back to routes that find the
 * order by the same address. A gateway order goes from pending to paid or failed, a manual one
 * through awaiting_payment and awaiting_review to a verdict.
 */
#include "multipart.h"
#include "office_files.h"
#include "route_helpers.h"
#include "routes.h"

#include <QCryptographicHash>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace dev {

namespace {

QString postName(const SeedStore &store, qint64 postId)
{
    const Json *post = store.catalog.post(postId);
    return post ? QString::fromStdString(post->at("name").get<std::string>()) : QString();
}

// The order as the app sees it. The pay token is left out; it travels only in page addresses, such
// as the pay_url of the pay route.
Json orderJson(const SeedStore &store, const SeedOrder &o)
{
    return Json{{"public_id", o.publicId.toStdString()},
                {"post_id", o.postId},
                {"post_name", postName(store, o.postId).toStdString()},
                {"summary", o.summary.toStdString()},
                {"amount_npr", o.amountNpr},
                {"status", o.status.toStdString()},
                {"gateway", textOrNull(o.gateway)},
                {"note", textOrNull(o.note)},
                {"created_at", o.createdAt.toStdString()},
                {"paid_at", textOrNull(o.paidAt)}};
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
    // Fills in only what the body and the prices decide; the route adds the owner, id, time and
    // token. Each refusal throws before the caller has stored anything.
    SeedOrder o;
    o.postId = body::requiredInt(body, "post_id");
    o.planId = body::optionalInt(body, "plan_id");
    o.practical = body::requiredInt(body, "practical");
    o.discussion = body::requiredInt(body, "discussion");
    o.interview = body::requiredInt(body, "interview");
    const Json *post = store.catalog.post(o.postId);
    if (!post)
        throw HttpError(404, QStringLiteral("Post not found"));
    // Holds one phrase for each thing bought. It also tells an empty order apart below, which a
    // zero amount could not do if something were sold for free.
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
        // Refused first, as a negative count would lower the price of the rest of the order.
        if (c.qty < 0)
            throw HttpError(422, QStringLiteral("Credit counts cannot be negative"));
        // Skipped before the offer is looked up, so a post that sells no interviews still accepts
        // an order with interview 0.
        if (c.qty == 0)
            continue;
        const Json *offer = topup(*post, c.kind);
        if (!offer)
            throw HttpError(422, QStringLiteral("These credits are not sold for the post"));
        // The minimum holds for each kind by itself and is 1 when the offer names none. With
        // min_qty 3, a count of 2 is refused.
        if (c.qty < offer->value("min_qty", qint64(1)))
            throw HttpError(422, QStringLiteral("Buy at least the smallest number offered"));
        // With a plan at 500 and 3 practical sets at 100 each, 500 and then 300 are added, and the
        // summary ends in "plan, 3 practical sets".
        o.amountNpr += c.qty * offer->at("price_npr").get<qint64>();
        parts.append(QString::number(c.qty) + QLatin1Char(' ') +
                     QString::fromLatin1(c.qty == 1 ? c.singular : c.plural));
    }
    if (parts.isEmpty())
        throw HttpError(422, QStringLiteral("The order buys nothing"));
    o.summary = postName(store, o.postId) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    return o;
}

// Payable again: new, given up at the gateway, or a transfer still without a receipt.
bool payable(const SeedOrder &o)
{
    // A rejected transfer is not payable again; it goes on through its receipt page, which still
    // takes a new file.
    return o.status == QStringLiteral("pending") || o.status == QStringLiteral("failed") ||
           o.status == QStringLiteral("awaiting_payment");
}

// The page's address without the host, such as /pay/khalti/ORD-7?t= and the token. The gateway
// must be set first, since pageOrder compares that part with the order.
QString pagePath(const SeedOrder &o)
{
    return QStringLiteral("/pay/") + o.gateway.value_or(QString()) + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(o.publicId)) + QStringLiteral("?t=") +
           o.payToken;
}

// The order of a payment page whose address holds its gateway and secret; none otherwise.
SeedOrder *pageOrder(SeedStore &store, const Request &request)
{
    SeedOrder *o = store.catalog.order(request.params.value(QStringLiteral("publicId")));
    const QString token = request.query.queryItemValue(QStringLiteral("t"));
    // A missing t reads as an empty string, so the check for an empty token keeps an order without
    // one from matching. An order that has not been through the pay route has no gateway and so no
    // page, and choosing another gateway makes the earlier address stop working.
    if (!o || o->payToken.isEmpty() || token != o->payToken ||
        o->gateway != request.params.value(QStringLiteral("gateway")))
        return nullptr;
    return o;
}

// Escapes the title but puts the body in as it is, so the caller must escape each piece of text
// inside it.
Response page(int status, const QString &title, const QString &body)
{
    const QString html =
        QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>") +
        title.toHtmlEscaped() +
        QStringLiteral("</title><style>body{font-family:sans-serif;background:#f1f5f9;"
                       "color:#0f172a;margin:0}main{max-width:440px;margin:48px auto;"
                       "background:#fff;border-radius:12px;padding:28px;box-shadow:0 2px 8px "
                       "#0002}h1{font-size:22px;margin:0 0 12px}.amount{font-size:28px;"
                       "font-weight:700;margin:8px 0 20px}form{display:inline-block;margin:0 "
                       "8px 8px 0}button{font-size:16px;padding:10px 22px;border-radius:8px;"
                       "border:1px solid #334155;background:#fff;cursor:pointer}"
                       "button.pay{background:#16a34a;border-color:#16a34a;color:#fff}"
                       ".done{color:#15803d}.problem{color:#b91c1c}.muted{color:#475569}"
                       "</style></head><body><main>") +
        body + QStringLiteral("</main></body></html>");
    return Response::raw(status, html.toUtf8(), "text/html; charset=utf-8");
}

// Puts the step before the query: /pay/khalti/ORD-7?t=abc with "confirm" becomes
// /pay/khalti/ORD-7/confirm?t=abc, so the form's post carries the token along. The result is
// already escaped for an HTML attribute and must not be escaped again.
QString formAction(const SeedOrder &o, const char *step)
{
    const QString base = pagePath(o);
    const qsizetype query = base.indexOf(u'?');
    const QString action = base.left(query) + u'/' + QString::fromLatin1(step) + base.mid(query);
    return action.toHtmlEscaped();
}

// The transfer instructions' codes, as the receipt page shows them beside its form.
QString qrImages(const SeedStore &store)
{
    QString html;
    for (const Json &code : store.catalog.manualPayment.value("qr", Json::array())) {
        const QString label = QString::fromStdString(code.value("label", std::string()));
        const QString url = QString::fromStdString(code.value("url", std::string()));
        html += QStringLiteral("<figure style=\"display:inline-block;margin:0 12px 12px 0\">"
                               "<img width=\"150\" height=\"150\" src=\"") +
                url.toHtmlEscaped() + QStringLiteral("\" alt=\"\"><figcaption class=\"muted\">") +
                label.toHtmlEscaped() + QStringLiteral("</figcaption></figure>");
    }
    return html;
}

// The page of the order as it stands: a gateway's Pay and Cancel, or the transfer's receipt form.
Response paymentPage(const SeedStore &store, const SeedOrder &o, int status = 200,
                     const QString &problem = {})
{
    const bool manual = o.gateway == QStringLiteral("manual");
    const QString gateway = o.gateway.value_or(QString());
    // Only manual and esewa are told apart; a further gateway would get the Khalti title until it
    // has a case here.
    const QString name = manual ? QStringLiteral("Bank or wallet transfer")
                         : gateway == QStringLiteral("esewa") ? QStringLiteral("eSewa")
                                                              : QStringLiteral("Khalti");
    // The English locale groups the digits, so 1500 is shown as NPR 1,500.
    QString body = QStringLiteral("<h1>") + name.toHtmlEscaped() + QStringLiteral("</h1>") +
                   QStringLiteral("<p id=\"summary\">") + o.summary.toHtmlEscaped() +
                   QStringLiteral("</p><p class=\"amount\" id=\"amount\">NPR ") +
                   QLocale(QLocale::English).toString(o.amountNpr) + QStringLiteral("</p>");
    if (!problem.isEmpty())
        body += QStringLiteral("<p class=\"problem\" id=\"problem\">") + problem.toHtmlEscaped() +
                QStringLiteral("</p>");
    QString state;
    // The states that show no form come first and apply to both kinds of order. What falls through
    // is a transfer still open to receipts, or a gateway order waiting for Pay or Cancel.
    if (o.status == QStringLiteral("paid")) {
        state = QStringLiteral("<p class=\"done\" id=\"status\">Payment received. You can "
                               "close this page and go back to the app.</p>");
    } else if (o.status == QStringLiteral("cancelled")) {
        state = QStringLiteral("<p class=\"problem\" id=\"status\">This order was cancelled.</p>");
    } else if (o.status == QStringLiteral("failed")) {
        state = QStringLiteral("<p class=\"problem\" id=\"status\">The payment was cancelled. "
                               "Nothing was charged.</p>");
    } else if (manual) {
        // These three states all keep the receipt form below and match the ones the receipt route
        // accepts. The last branch is a transfer with no receipt yet, the only one to show the
        // note and the codes.
        if (o.status == QStringLiteral("awaiting_review"))
            state = QStringLiteral("<p class=\"done\" id=\"status\">We have your receipt and "
                                   "check it soon. You can send another one.</p>");
        else if (o.status == QStringLiteral("rejected"))
            state = QStringLiteral("<p class=\"problem\" id=\"status\">The receipt was not "
                                   "accepted: ") +
                    o.note.value_or(QString()).toHtmlEscaped() + QStringLiteral("</p>");
        else
            state = QStringLiteral("<p class=\"muted\" id=\"status\">") +
                    QString::fromStdString(store.catalog.manualPayment.value("note", std::string()))
                        .toHtmlEscaped() +
                    QStringLiteral("</p>") + qrImages(store);
        state += QStringLiteral("<form id=\"receipt\" method=\"post\" "
                                "enctype=\"multipart/form-data\" action=\"") +
                 formAction(o, "receipt") +
                 QStringLiteral("\"><p><input type=\"file\" name=\"receipt\" "
                                "accept=\"image/*,application/pdf\"></p><button "
                                "class=\"pay\" type=\"submit\">Send the "
                                "receipt</button></form>");
    } else {
        state = QStringLiteral("<form id=\"pay\" method=\"post\" action=\"") +
                formAction(o, "confirm") +
                QStringLiteral("\"><button class=\"pay\" type=\"submit\">Pay</button></form>"
                               "<form id=\"cancel\" method=\"post\" action=\"") +
                formAction(o, "cancel") +
                QStringLiteral("\"><button type=\"submit\">Cancel</button></form>");
    }
    return page(status, name, body + state);
}

// Adds one PNG chunk: length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data together. The type must be four characters.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const auto be32 = [](quint32 v) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return out;
    };
    const QByteArray typed = QByteArray(type) + data;
    png += be32(quint32(data.size())) + typed + be32(crc32Of(typed));
}

// A picture in the look of a QR code: the three corner squares and a pattern from the name. It
// stands for the real codes the desk would print; it encodes nothing.
QByteArray qrPicture(const QByteArray &name)
{
    // 25 modules with 2 blank ones on either side, at 6 pixels each, make (25 + 4) * 6 = 174
    // pixels a side.
    constexpr int kModules = 25;
    constexpr int kQuiet = 2;
    constexpr int kScale = 6;
    constexpr int kSide = (kModules + 2 * kQuiet) * kScale;
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256);
    const auto finder = [](int x, int y) -> std::optional<bool> {
        for (const auto &[ox, oy] : {std::pair{0, 0}, {kModules - 7, 0}, {0, kModules - 7}}) {
            const int dx = x - ox;
            const int dy = y - oy;
            // The square is 7 modules wide; the range reaches one further on each side for the
            // light border that separates it from the pattern.
            if (dx >= -1 && dx <= 7 && dy >= -1 && dy <= 7) {
                if (dx < 0 || dx > 6 || dy < 0 || dy > 6)
                    return false;
                // Distance to the nearest edge of the square: 0 is the dark frame, 1 the light
                // gap, 2 and 3 the dark centre. At dx 1 and dy 3 it is 1, so the module is light.
                const int ring = std::min({dx, dy, 6 - dx, 6 - dy});
                return ring != 1;
            }
        }
        return std::nullopt;
    };
    const auto dark = [&](int x, int y) {
        if (const auto f = finder(x, y))
            return *f;
        // Picks one of the hash's 256 bits by position. Module (10, 10) gives 580 % 256 = 68,
        // which is bit 4 of byte 8. The same name gives the same picture each time.
        const int bit = (x * 31 + y * 17 + x * y) % (hash.size() * 8);
        return ((quint8(hash[bit / 8]) >> (bit % 8)) & 1) != 0;
    };
    QByteArray raw;
    raw.reserve((kSide + 1) * kSide);
    for (int py = 0; py < kSide; ++py) {
        raw += '\0'; // no filter
        for (int px = 0; px < kSide; ++px) {
            // Turns pixels into modules, with 0 as the first one inside the margin. Pixels 0 to 11
            // give -2 and -1 and stay white; pixel 12 is module 0.
            const int x = px / kScale - kQuiet;
            const int y = py / kScale - kQuiet;
            // Tested before dark is called, since a position outside the grid could give a
            // negative index into the hash.
            const bool inside = x >= 0 && y >= 0 && x < kModules && y < kModules;
            raw += char(inside && dark(x, y) ? 0x00 : 0xFF);
        }
    }
    // Width and height fill the first eight bytes. The last three stay zero for the compression
    // method, the filter method and no interlacing.
    QByteArray header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = char((kSide >> (24 - 8 * i)) & 0xFF);
        header[4 + i] = char((kSide >> (24 - 8 * i)) & 0xFF);
    }
    header[8] = 8; // bit depth
    header[9] = 0; // greyscale
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", qCompress(raw).mid(4)); // qCompress puts the length first
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

// The handlers keep a reference to the store, so it must live as long as the server can still call
// them. The page and picture routes work without a signed-in user; the others authenticate first.
void installShopRoutes(DevServer &server, SeedStore &store)
{
    server.on("POST", QStringLiteral("/orders"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        SeedOrder o = priced(store, body::object(request));
        o.userId = user.id;
        // The number is taken after pricing has succeeded, so a refused body leaves no gap. With
        // nextOrder at 7 this order is ORD-7 and the next one ORD-8.
        o.publicId = QStringLiteral("ORD-%1").arg(store.catalog.nextOrder++);
        o.createdAt = timeText(store.now());
        o.payToken = QString::fromLatin1(SeedStore::randomToken(12));
        store.catalog.orders.push_back(o);
        return Response::json(orderJson(store, o));
    });

    server.on("GET", QStringLiteral("/orders/{publicId}"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        return Response::json(orderJson(store, ownOrder(store, request, user.id)));
    });

    // Only what nobody has paid for: a settled order stays as it is, and a receipt under
    // review may be money already sent, so the desk decides on it.
    server.on("POST", QStringLiteral("/orders/{publicId}/cancel"),
              [&store](const Request &request) {
                  const SeedUser &user = store.authenticate(request);
                  SeedOrder &o = ownOrder(store, request, user.id);
                  if (!payable(o))
                      throw HttpError(409, QStringLiteral("Only an unpaid order can be cancelled"));
                  // The gateway and token stay, so a payment page still open in the browser can
                  // show the cancellation, and its buttons no longer change the order.
                  o.status = QStringLiteral("cancelled");
                  return Response::json(orderJson(store, o));
              });

    // A gateway answers with its payment page; a transfer with the page its receipt goes to.
    server.on("POST", QStringLiteral("/orders/{publicId}/pay"), [&store](const Request &request) {
        const SeedUser &user = store.authenticate(request);
        SeedOrder &o = ownOrder(store, request, user.id);
        const QString gateway = body::requiredText(body::object(request), "gateway");
        const Json *post = store.catalog.post(o.postId);
        const Json &gateways = post->at("gateways");
        if (std::find(gateways.begin(), gateways.end(), Json(gateway.toStdString())) ==
            gateways.end())
            throw HttpError(422, QStringLiteral("This way of paying is not offered"));
        if (!payable(o))
            throw HttpError(409, QStringLiteral("This order can no longer be paid"));
        // A failed order or a transfer without a receipt can switch gateway here. From now on only
        // the address with the new one finds the order.
        o.gateway = gateway;
        o.note.reset();
        // The status has to fit the routes behind the page: confirm and cancel act only on
        // pending, and the receipt route does not accept it. A failed gateway order becomes
        // pending again here.
        o.status = gateway == QStringLiteral("manual") ? QStringLiteral("awaiting_payment")
                                                       : QStringLiteral("pending");
        // Built after the gateway is set, as pagePath reads it. The host is the one the client
        // called, so the address keeps the same name and port.
        const QByteArray payUrl = "http://" + request.header("Host") + pagePath(o).toUtf8();
        return Response::json(Json{{"gateway", gateway.toStdString()},
                                   {"pay_url", payUrl.toStdString()},
                                   {"order", orderJson(store, o)}});
    });

    // What a gateway or the transfer desk shows in the browser. The order is found by the
    // address alone (a browser has no session), so the address carries the order's secret.
    server.on("GET", QStringLiteral("/pay/{gateway}/{publicId}"), [&store](const Request &request) {
        SeedOrder *o = pageOrder(store, request);
        // Returns a page instead of throwing, as a person reads it in a browser. A wrong id,
        // gateway or token gives the same answer.
        if (!o)
            return page(404, QStringLiteral("Nothing to pay"),
                        QStringLiteral("<p>This payment page does not exist.</p>"));
        return paymentPage(store, *o);
    });

    // Pay and Cancel differ only in the outcome they record, so one handler is registered twice.
    // The flag is captured by value because the loop variable is gone when a request comes.
    for (const bool pays : {true, false}) {
        const QString path = pays ? QStringLiteral("/pay/{gateway}/{publicId}/confirm")
                                  : QStringLiteral("/pay/{gateway}/{publicId}/cancel");
        server.on("POST", path, [&store, pays](const Request &request) {
            SeedOrder *o = pageOrder(store, request);
            if (!o || o->gateway == QStringLiteral("manual"))
                return page(404, QStringLiteral("Nothing to pay"),
                            QStringLiteral("<p>This payment page does not exist.</p>"));
            // Only a pending order moves. A second press of Pay shows the page as it stands with
            // 409 and leaves the first paidAt alone.
            if (o->status != QStringLiteral("pending"))
                return paymentPage(store, *o, 409);
            if (pays) {
                o->status = QStringLiteral("paid");
                o->paidAt = timeText(store.now());
            } else {
                // Set to failed and not cancelled, so the order stays payable and the app can call
                // the pay route again.
                o->status = QStringLiteral("failed");
            }
            return paymentPage(store, *o);
        });
    }

    // A photo or screenshot of the transfer's receipt, for the desk to review.
    server.on("POST", QStringLiteral("/pay/{gateway}/{publicId}/receipt"),
              [&store](const Request &request) {
                  SeedOrder *o = pageOrder(store, request);
                  if (!o || o->gateway != QStringLiteral("manual"))
                      return page(404, QStringLiteral("Nothing to pay"),
                                  QStringLiteral("<p>This receipt page does not exist.</p>"));
                  // A refused receipt can be followed by a better one.
                  if (o->status != QStringLiteral("awaiting_payment") &&
                      o->status != QStringLiteral("awaiting_review") &&
                      o->status != QStringLiteral("rejected"))
                      return paymentPage(store, *o, 409);
                  // Stays 0 when no file was chosen, because a browser then sends the field with
                  // an empty filename. An empty file is refused the same way. If several parts are
                  // named receipt, the last one counts.
                  qint64 bytes = 0;
                  for (const FormPart &part : parseMultipart(request)) {
                      if (part.name == "receipt" && !part.filename.isEmpty())
                          bytes = part.size;
                  }
                  if (bytes <= 0)
                      return paymentPage(store, *o, 422,
                                         QStringLiteral("Choose a photo or a screenshot of the "
                                                        "receipt first."));
                  o->receiptBytes = bytes;
                  o->status = QStringLiteral("awaiting_review");
                  o->note.reset();
                  // A new receipt starts a new round of notices, even if the one about an earlier
                  // refusal was already seen.
                  o->noticeSeen = false;
                  return paymentPage(store, *o);
              });

    // The transfer instructions' QR codes: public pictures.
    server.on("GET", QStringLiteral("/static/qr/{name}"), [](const Request &request) {
        const QString name = request.params.value(QStringLiteral("name"));
        // The name itself seeds the pattern, so the two pictures differ and no image files are
        // needed.
        if (name != QStringLiteral("wallet.png") && name != QStringLiteral("bank.png"))
            throw HttpError(404, QStringLiteral("Not Found"));
        return Response::raw(200, qrPicture(name.toUtf8()), "image/png");
    });

    // The reviewer's verdict on a manual transfer, for admins only.
    for (const bool approve : {true, false}) {
        const QString path = approve ? QStringLiteral("/admin/orders/{publicId}/approve")
                                     : QStringLiteral("/admin/orders/{publicId}/reject");
        server.on("POST", path, [&store, approve](const Request &request) {
            if (store.authenticate(request).role != QStringLiteral("admin"))
                throw HttpError(403, QStringLiteral("Admins only"));
            // The body may be left out altogether, and is parsed only when there is one.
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
            // Tells about a receipt under review and about the verdict on a transfer. An order
            // paid at a gateway is left out, as its page has already shown the result.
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
                                {"note", textOrNull(o.note)},
                                {"when", (o.paidAt ? *o.paidAt : o.createdAt).toStdString()}});
        }
        return Response::json(list);
    });

    // Hides the order's notice until the receipt route clears the flag again. A repeated call
    // changes nothing more.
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
