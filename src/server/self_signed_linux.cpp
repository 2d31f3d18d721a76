/*
 * Makes an EC key pair and a certificate signed with that same key through OpenSSL, and tells
 * which folder such a pair is kept in. The certificate is built in memory step by step: serial,
 * validity, names and public key, extensions, and the signature last, since it covers what was set
 * before it. The key, the certificate and the output buffers sit in owning pointers, so an early
 * return frees what was made so far. A failing step ends in a text taken from OpenSSL's error
 * queue, and no partial result is handed out.
 */
#include "self_signed.h"

#include <QFileInfo>
#include <QSettings>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace corvane {

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter at compile time; it has no state, and
// the call operator deduces the pointer's type.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Names = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

QString lastError(const char *what)
{
    // The oldest entry of this thread's error queue is taken and the rest is cleared below, so a
    // later failure is not explained with leftovers. With an empty queue the text is just the
    // step, as in "making the key pair failed".
    const unsigned long code = ERR_get_error();
    char text[256] = {};
    if (code)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return QStringLiteral("%1 failed%2").arg(QLatin1String(what), code ? QStringLiteral(": ") + QLatin1String(text) : QString());
}

QByteArray pem(BIO *bio)
{
    // The pointer leads into the BIO's own buffer, so the bytes are copied before the caller's BIO
    // is freed.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// Raw address bytes, never text, go into the names: nothing of them is parsed again.
bool addAddress(GENERAL_NAMES *names, const QHostAddress &address)
{
    QByteArray raw;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v4 = address.toIPv4Address();
        const char bytes[4] = {char(v4 >> 24), char(v4 >> 16), char(v4 >> 8), char(v4)};
        raw = QByteArray(bytes, 4);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        raw = QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    } else {
        return true; // not an address: left out
    }
    ASN1_OCTET_STRING *octets = ASN1_OCTET_STRING_new();
    GENERAL_NAME *name = GENERAL_NAME_new();
    if (!octets || !name || !ASN1_OCTET_STRING_set(octets, reinterpret_cast<const unsigned char *>(raw.constData()), int(raw.size()))) {
        ASN1_OCTET_STRING_free(octets);
        GENERAL_NAME_free(name);
        return false;
    }
    // From here the name owns the octets, and after the push the list owns the name. So a failed
    // push frees the name alone, while a failure before this line frees both; the free functions
    // accept null.
    GENERAL_NAME_set0_value(name, GEN_IPADD, octets);
    if (!sk_GENERAL_NAME_push(names, name)) {
        GENERAL_NAME_free(name);
        return false;
    }
    return true;
}

bool addLocalhost(GENERAL_NAMES *names)
{
    ASN1_IA5STRING *text = ASN1_IA5STRING_new();
    GENERAL_NAME *name = GENERAL_NAME_new();
    if (!text || !name || !ASN1_STRING_set(text, "localhost", -1)) {
        ASN1_IA5STRING_free(text);
        GENERAL_NAME_free(name);
        return false;
    }
    GENERAL_NAME_set0_value(name, GEN_DNS, text);
    if (!sk_GENERAL_NAME_push(names, name)) {
        GENERAL_NAME_free(name);
        return false;
    }
    return true;
}

bool addExtension(X509 *cert, X509V3_CTX *ctx, int nid, const char *value)
{
    // X509_add_ext stores a copy, so this one is still ours and is freed on return.
    const Ext ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1);
}

} // namespace

std::optional<SelfSignedPem> makeSelfSigned(const SelfSignedRequest &request, QString *error)
{
    const auto fail = [error](const char *what) -> std::optional<SelfSignedPem> {
        if (error)
            *error = lastError(what);
        return std::nullopt;
    };
    const Key key(EVP_EC_gen("P-256"));
    if (!key)
        return fail("making the key pair");
    const Cert cert(X509_new());
    if (!cert || !X509_set_version(cert.get(), X509_VERSION_3))
        return fail("making the certificate");

    // A random positive 127-bit serial: browsers refuse two certificates from one issuer
    // with the same serial, and every renewal makes a new one.
    unsigned char serialBytes[16];
    if (RAND_bytes(serialBytes, sizeof serialBytes) != 1)
        return fail("drawing the serial number");
    // Keeps the DER integer within 16 bytes: 0x9C becomes 0x1C, where a set top bit would need a
    // zero byte in front.
    serialBytes[0] &= 0x7f;
    const Bignum serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
    if (!serial || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        return fail("setting the serial number");

    if (!ASN1_TIME_set(X509_getm_notBefore(cert.get()), time_t(request.notBefore.toSecsSinceEpoch()))
        || !ASN1_TIME_set(X509_getm_notAfter(cert.get()), time_t(request.notAfter.toSecsSinceEpoch())))
        return fail("setting the validity");

    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray common = request.commonName.toUtf8();
    if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(common.constData()),
                                    int(common.size()), -1, 0)
        || !X509_set_issuer_name(cert.get(), name) || !X509_set_pubkey(cert.get(), key.get()))
        return fail("naming the certificate");

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate. The "hash" value below is computed from the
    // subject's public key, so the key must already be set on it.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    if (!addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE")
        || !addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature")
        || !addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth")
        || !addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash"))
        return fail("adding the certificate's uses");

    const Names names(sk_GENERAL_NAME_new_null());
    if (!names || !addLocalhost(names.get()))
        return fail("naming the addresses");
    for (const QHostAddress &address : request.addresses)
        if (!addAddress(names.get(), address))
            return fail("naming the addresses");
    // The list is encoded into the certificate, not taken over; names still frees it.
    if (!X509_add1_ext_i2d(cert.get(), NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT))
        return fail("naming the addresses");

    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        return fail("signing the certificate");

    const Bio certOut(BIO_new(BIO_s_mem()));
    const Bio keyOut(BIO_new(BIO_s_mem()));
    if (!certOut || !keyOut || !PEM_write_bio_X509(certOut.get(), cert.get())
        || !PEM_write_bio_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        return fail("writing the certificate");
    return SelfSignedPem{pem(certOut.get()), pem(keyOut.get())};
}

QString identityFolderBeside(const QSettings &settings)
{
    // For example, settings in /home/u/.config/app/app.conf give /home/u/.config/app.
    return QFileInfo(settings.fileName()).absolutePath();
}

} // namespace corvane
