#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace zp {

// A payment or receipt page from the backend, as the browser may be given it: an absolute https
// address with a host and no user info, or http on the backend's own origin when that origin is
// this computer (the development backend). None for anything else: a file:, a custom scheme or a
// mistyped address must never reach the system's URL handler.
[[nodiscard]] std::optional<QUrl> paymentPageAddress(const QString &address,
                                                     const QString &backendOrigin);

// A QR image of the transfer instructions: a path on the backend's origin ("/static/qr/a.png").
// None for anything that would leave that origin ("//other.host/x", "@other.host", a full URL).
[[nodiscard]] std::optional<QUrl> qrImageAddress(const QString &path, const QString &backendOrigin);

} // namespace zp
