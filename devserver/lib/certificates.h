#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>

namespace dev {

// Certificates made on the spot for a TLS development backend on 127.0.0.1: a leaf signed by the
// development authority, or one with a single fault a hostile or misconfigured server shows.
// Nothing is kept on disk; a test that trusts authority() sees only the faults it asks for.
namespace certificates {

enum class Fault {
    none,
    expired,
    notYetValid,
    otherHost,        // made for another name than the server's
    selfSigned,       // signed by its own key
    unknownAuthority, // signed by an authority no one trusts
    commonNameOnly,   // the host in the subject's common name, no subject alternative name
};

// The authority that signs every leaf but the faulty ones; made once per process.
[[nodiscard]] QSslCertificate authority();

// A server configuration holding a leaf for 127.0.0.1 with that fault, and its key.
[[nodiscard]] QSslConfiguration server(Fault fault);

} // namespace certificates

} // namespace dev
