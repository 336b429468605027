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
    QByteArray body;
};

// The parts of a multipart/form-data request, in order; HttpError 422 when it is not one.
[[nodiscard]] QList<FormPart> parseMultipart(const Request &request);

} // namespace dev
