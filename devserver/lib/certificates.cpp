/*
 * Makes keys and X.509 certificates in memory with OpenSSL and hands them to Qt as PEM. server()
 * turns the requested fault into a changed Spec or another issuer, make() builds and signs the
 * leaf, and the toQt() overloads convert the results. The authorities are function statics, so
 * leaves from separate calls chain to the same root, while each call to server() makes a fresh key
 * and leaf.
 */
#include "certificates.h"

#include <QSslKey>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace dev::certificates {

namespace {

constexpr long kDay = 24 * 60 * 60;

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

Key ecKey()
{
    return Key(EVP_EC_gen("P-256"));
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    // Without an issuer the certificate stands as its own, which is what self-signing needs.
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext() stores a copy, so the extension is still ours to free; -1 appends it after
    // those already there.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The defaults describe a good leaf, so a fault changes only the fields it is about. Both times
// are offsets in seconds from now.
struct Spec {
    const char *commonName = "127.0.0.1";
    const char *alternativeNames = "IP:127.0.0.1,DNS:localhost"; // nullptr: none
    // Valid since yesterday, so a peer whose clock runs a few hours behind still accepts it.
    long notBefore = -kDay;
    long notAfter = 3650 * kDay;
    bool authority = false;
};

// A certificate for the key, signed by the issuer (itself when none).
Cert make(const Spec &spec, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey)
{
    // Shared by all certificates of the process, so two from the same issuer do not carry the same
    // serial number.
    static long serial = 1;
    Cert cert(X509_new());
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), spec.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), spec.notAfter);
    X509_set_pubkey(cert.get(), key);
    // This points into the certificate, so the entries below edit its subject in place and the
    // name must not be freed.
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Development backend"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(spec.commonName), -1, -1, 0);
    // Copies the name, so for a self-signed certificate it has to come after both entries are
    // added; otherwise issuer and subject would differ.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    if (spec.authority) {
        addExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), issuer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
        if (spec.alternativeNames)
            addExtension(cert.get(), issuer, NID_subject_alt_name, spec.alternativeNames);
    }
    // The identifier is a hash of the public key, so the key must already be set.
    addExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers everything set above.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

QSslCertificate toQt(X509 *cert)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO; QByteArray copies it, so the BIO can be freed afterwards.
    QSslCertificate out(QByteArray(data, int(size)), QSsl::Pem);
    BIO_free(bio);
    return out;
}

QSslKey toQt(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // Written without a cipher, so Qt can read it without a passphrase. The QSsl::Ec below has to
    // match the kind of key ecKey() makes.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QSslKey out(QByteArray(data, int(size)), QSsl::Ec, QSsl::Pem);
    BIO_free(bio);
    return out;
}

struct Authority {
    // Declared before the certificate so that it exists when the constructor signs with it.
    Key key = ecKey();
    Cert cert;
    explicit Authority(const char *name)
    {
        Spec spec;
        spec.commonName = name;
        spec.authority = true;
        cert = make(spec, key.get(), nullptr, nullptr);
    }
};

Authority &development()
{
    // Made at the first call and kept until exit, so authority() returns the very root that
    // server() signs with.
    static Authority authority("Development authority");
    return authority;
}

} // namespace

QSslCertificate authority()
{
    return toQt(development().cert.get());
}

QSslConfiguration server(Fault fault)
{
    Spec spec;
    Key key = ecKey();
    X509 *issuer = development().cert.get();
    EVP_PKEY *issuerKey = development().key.get();
    // Built at the first call of server(), whatever the fault, and never returned by authority().
    static Authority stranger("Unknown authority");
    switch (fault) {
    case Fault::none:
        break;
    case Fault::expired:
        // The validity ran from 30 days ago until yesterday.
        spec.notBefore = -30 * kDay;
        spec.notAfter = -kDay;
        break;
    case Fault::notYetValid:
        spec.notBefore = kDay;
        spec.notAfter = 30 * kDay;
        break;
    case Fault::otherHost:
        spec.commonName = "other.example";
        spec.alternativeNames = "DNS:other.example";
        break;
    case Fault::selfSigned:
        // With both null, make() falls back to the leaf's own name and key.
        issuer = nullptr;
        issuerKey = nullptr;
        break;
    case Fault::unknownAuthority:
        issuer = stranger.cert.get();
        issuerKey = stranger.key.get();
        break;
    case Fault::commonNameOnly:
        spec.alternativeNames = nullptr;
        break;
    }
    const Cert cert = make(spec, key.get(), issuer, issuerKey);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(toQt(cert.get()));
    configuration.setPrivateKey(toQt(key.get()));
    // Only means that the server asks clients for no certificate; clients still check the
    // server's.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace dev::certificates
