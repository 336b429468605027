#pragma once

#include "dev_server.h"

#include <QByteArray>
#include <QList>

namespace dev {

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray name;
    QByteArray filename;
    QByteArray contentType;
    QByteArray body;   // empty for a part too large to hold: read it from the request
    qint64 offset = 0; // where the part's bytes start in the request's body
    qint64 size = 0;
};

// The parts of a multipart/form-data request, in order; HttpError 422 when it is not one.
[[nodiscard]] QList<FormPart> parseMultipart(const Request &request);

} // namespace dev
