// This PC's certificate with the system's own crypto (CryptoAPI): an RSA 2048 key pair
// and CertCreateSelfSignCertificate. RSA here: the TLS backend of the Windows build
// (schannel) takes an RSA key from PEM most surely.
#include "self_signed.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <windows.h>

#include <wincrypt.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

namespace {

// The key container: released, then deleted with its key.
struct Provider {
    explicit Provider(std::wstring name) : container(std::move(name)) {}
    Provider(const Provider &) = delete;
    Provider &operator=(const Provider &) = delete;
    ~Provider()
    {
        // A handle of 0 means no container was opened, so there is none to delete.
        if (!handle)
            return;
        CryptReleaseContext(handle, 0);
        HCRYPTPROV gone = 0;
        // Deleting goes by name and gives back no usable handle, so gone needs no release.
        CryptAcquireContextW(&gone, container.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_DELETEKEYSET);
    }
    std::wstring container;
    HCRYPTPROV handle = 0;
};

// Owns a key handle. It must be destroyed before the provider it came from is released, which
// declaring it after the Provider ensures.
struct CryptKey {
    CryptKey() = default;
    CryptKey(const CryptKey &) = delete;
    CryptKey &operator=(const CryptKey &) = delete;
    ~CryptKey()
    {
        if (handle)
            CryptDestroyKey(handle);
    }
    HCRYPTKEY handle = 0;
};

// Owns memory that crypt32 allocated with LocalAlloc, as encode() asks it to. Copying is off, as
// two owners would free it twice.
struct LocalBlob {
    BYTE *data = nullptr;
    DWORD size = 0;
    LocalBlob() = default;
    LocalBlob(const LocalBlob &) = delete;
    LocalBlob &operator=(const LocalBlob &) = delete;
    ~LocalBlob()
    {
        if (data)
            LocalFree(data);
    }
};

QString failure(const char *what, long code)
{
    // The cast to 32 unsigned bits keeps codes with the top bit set from printing as negative;
    // error 5 reads 0x00000005.
    return QStringLiteral("%1 failed (0x%2)").arg(QLatin1String(what)).arg(quint32(code), 8, 16, QLatin1Char('0'));
}

QByteArray pem(const char *label, const BYTE *der, DWORD size)
{
    const QByteArray base64 = QByteArray(reinterpret_cast<const char *>(der), qsizetype(size)).toBase64();
    QByteArray out = QByteArray("-----BEGIN ") + label + "-----\n";
    // PEM wants lines of 64 characters: 100 bytes of DER give 136 characters, written as 64, 64
    // and 8. mid() stops at the end by itself.
    for (qsizetype at = 0; at < base64.size(); at += 64)
        out += base64.mid(at, 64) + '\n';
    return out + "-----END " + label + "-----\n";
}

SYSTEMTIME systemTime(const QDateTime &when)
{
    // The certificate's validity is given in UTC, so a local time is converted before it is taken
    // apart. Milliseconds stay zero.
    const QDateTime utc = when.toUTC();
    SYSTEMTIME t{};
    t.wYear = WORD(utc.date().year());
    t.wMonth = WORD(utc.date().month());
    t.wDay = WORD(utc.date().day());
    t.wHour = WORD(utc.time().hour());
    t.wMinute = WORD(utc.time().minute());
    t.wSecond = WORD(utc.time().second());
    return t;
}

bool encode(LPCSTR type, const void *value, LocalBlob &out)
{
    // With the allocate flag the function wants the address of a pointer, not a buffer, and sets
    // it to new memory. So out must come in empty, or its former block would be lost.
    return CryptEncodeObjectEx(X509_ASN_ENCODING, type, value, CRYPT_ENCODE_ALLOC_FLAG, nullptr, &out.data, &out.size);
}

// DER, for the one structure written by hand: an RSAPrivateKey (PKCS #1).
QByteArray derLength(qsizetype n)
{
    // Lengths below 128 are one byte. Longer ones start with 0x80 plus the number of length bytes,
    // then the length, highest byte first: 500 is 0x01F4 and becomes 82 01 F4.
    if (n < 0x80)
        return QByteArray(1, char(n));
    QByteArray bytes;
    for (; n > 0; n >>= 8)
        bytes.prepend(char(n & 0xff));
    return char(0x80 | bytes.size()) + bytes;
}

// An unsigned integer given little-endian, as CryptoAPI's key blobs hold them.
QByteArray derInteger(const BYTE *littleEndian, DWORD size)
{
    QByteArray big;
    for (DWORD i = size; i-- > 0;)
        big.append(char(littleEndian[i]));
    // DER wants the shortest form, so leading zeros go, but one byte stays for the value zero. The
    // exponent 65537 comes in as 01 00 01 00, is turned to 00 01 00 01 and ends as 02 03 01 00 01.
    while (big.size() > 1 && big[0] == 0)
        big.remove(0, 1);
    // DER integers are signed: a set top bit would read as negative, so a zero byte goes in front.
    // A 256-byte modulus with that bit set is thus 257 bytes long, with the length 82 01 01.
    if (big.isEmpty() || (quint8(big[0]) & 0x80))
        big.prepend('\0');
    return '\x02' + derLength(big.size()) + big;
}

// PRIVATEKEYBLOB: BLOBHEADER, RSAPUBKEY, then modulus, prime1, prime2, exponent1,
// exponent2, coefficient and private exponent, little-endian, of bit length / 8 or / 16.
std::optional<QByteArray> rsaPrivateKey(const std::vector<BYTE> &blob)
{
    // The fixed headers must be there before bitlen can be read; the second check then covers the
    // numbers whose sizes follow from it.
    if (blob.size() < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY))
        return std::nullopt;
    RSAPUBKEY header;
    std::memcpy(&header, blob.data() + sizeof(BLOBHEADER), sizeof header);
    // For 2048 bits, full is 256 and half is 128, so the numbers take 2 * 256 + 5 * 128 = 1152
    // bytes after the headers.
    const DWORD full = header.bitlen / 8;
    const DWORD half = header.bitlen / 16;
    if (blob.size() < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + 2 * full + 5 * half)
        return std::nullopt;
    const BYTE *at = blob.data() + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
    // Moves through the blob by each field's size, so the calls below must stay in the blob's
    // order. The pointers lead into blob and hold only while it lives.
    const auto take = [&at](DWORD size) {
        const BYTE *here = at;
        at += size;
        return here;
    };
    const BYTE *modulus = take(full);
    const BYTE *prime1 = take(half);
    const BYTE *prime2 = take(half);
    const BYTE *exponent1 = take(half);
    const BYTE *exponent2 = take(half);
    const BYTE *coefficient = take(half);
    const BYTE *privateExponent = take(full);
    BYTE publicExponent[4];
    std::memcpy(publicExponent, &header.pubexp, 4);
    // PKCS #1 has its own order: version 0, modulus, public exponent, private exponent, then
    // primes, exponents and coefficient. The private exponent, last in the blob, therefore moves
    // forward. The version's length is given explicitly because its bytes contain a zero.
    const QByteArray body = QByteArray("\x02\x01\x00", 3) + derInteger(modulus, full) + derInteger(publicExponent, 4)
                            + derInteger(privateExponent, full) + derInteger(prime1, half)
                            + derInteger(prime2, half) + derInteger(exponent1, half) + derInteger(exponent2, half)
                            + derInteger(coefficient, half);
    return '\x30' + derLength(body.size()) + body;
}

} // namespace

std::optional<SelfSignedPem> makeSelfSigned(const SelfSignedRequest &request, QString *error)
{
    // The code is an argument so that GetLastError() is read at the failing call, before the
    // destructors run by the return can change it.
    const auto fail = [error](const char *what, long code) -> std::optional<SelfSignedPem> {
        if (error)
            *error = failure(what, code);
        return std::nullopt;
    };

    // A key container of its own for the moment of signing, removed again at once: the
    // key is kept in the file beside the settings, not in the user's key store.
    const std::wstring container =
        L"Corvane certificate " + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdWString();
    Provider provider(container);
    if (!CryptAcquireContextW(&provider.handle, container.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_NEWKEYSET))
        return fail("opening a key container", long(GetLastError()));
    CryptKey key;
    // The upper 16 bits of the flags hold the key length in bits. Without the exportable flag,
    // CryptExportKey below could not hand out the private key.
    if (!CryptGenKey(provider.handle, AT_SIGNATURE, (2048u << 16) | CRYPT_EXPORTABLE, &key.handle))
        return fail("making the key pair", long(GetLastError()));

    // The subject, as one common name; a quote inside is doubled, as X.500 strings want it.
    QString common = request.commonName;
    // The quotes around the name also keep a comma from starting a new part. A name like Lab "A",
    // East becomes CN="Lab ""A"", East".
    common.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const std::wstring subjectText = L"CN=\"" + common.toStdWString() + L"\"";
    DWORD subjectSize = 0;
    // The first call only asks for the size, the second fills the buffer. subjectBlob then points
    // into subject, which must stay unchanged until the certificate is signed.
    if (!CertStrToNameW(X509_ASN_ENCODING, subjectText.c_str(), CERT_X500_NAME_STR, nullptr, nullptr, &subjectSize,
                        nullptr))
        return fail("naming the certificate", long(GetLastError()));
    std::vector<BYTE> subject(subjectSize);
    if (!CertStrToNameW(X509_ASN_ENCODING, subjectText.c_str(), CERT_X500_NAME_STR, nullptr, subject.data(),
                        &subjectSize, nullptr))
        return fail("naming the certificate", long(GetLastError()));
    CERT_NAME_BLOB subjectBlob{subjectSize, subject.data()};

    // Addresses as raw bytes, and localhost.
    std::vector<std::vector<BYTE>> raw;
    // The entries hold pointers, not copies: raw and localhost must outlive the encoding. An
    // address that is neither IPv4 nor IPv6 gets no entry and is no error.
    std::vector<CERT_ALT_NAME_ENTRY> names;
    static wchar_t localhost[] = L"localhost";
    CERT_ALT_NAME_ENTRY dns{};
    dns.dwAltNameChoice = CERT_ALT_NAME_DNS_NAME;
    dns.pwszDNSName = localhost;
    names.push_back(dns);
    for (const QHostAddress &address : request.addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            const quint32 v4 = address.toIPv4Address();
            raw.push_back({BYTE(v4 >> 24), BYTE(v4 >> 16), BYTE(v4 >> 8), BYTE(v4)});
        } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            const Q_IPV6ADDR v6 = address.toIPv6Address();
            raw.emplace_back(v6.c, v6.c + 16);
        }
    }
    for (std::vector<BYTE> &bytes : raw) {
        CERT_ALT_NAME_ENTRY ip{};
        ip.dwAltNameChoice = CERT_ALT_NAME_IP_ADDRESS;
        ip.IPAddress = CRYPT_DATA_BLOB{DWORD(bytes.size()), bytes.data()};
        names.push_back(ip);
    }
    CERT_ALT_NAME_INFO altNames{DWORD(names.size()), names.data()};
    // RSA key exchange in TLS before 1.3 encrypts to the certificate's key, which needs key
    // encipherment; the other handshakes need the signature bit.
    BYTE usageBits = CERT_DIGITAL_SIGNATURE_KEY_USAGE | CERT_KEY_ENCIPHERMENT_KEY_USAGE;
    CRYPT_BIT_BLOB usage{1, &usageBits, 0};
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR purposes[] = {serverAuth};
    CERT_ENHKEY_USAGE extended{1, purposes};
    CERT_BASIC_CONSTRAINTS2_INFO constraints{FALSE, FALSE, 0};

    // The extension list below points into these four blobs, so they stay in scope until the
    // signing call has used them.
    LocalBlob altBlob;
    LocalBlob usageBlob;
    LocalBlob extendedBlob;
    LocalBlob constraintsBlob;
    if (!encode(X509_ALTERNATE_NAME, &altNames, altBlob) || !encode(X509_KEY_USAGE, &usage, usageBlob)
        || !encode(X509_ENHANCED_KEY_USAGE, &extended, extendedBlob)
        || !encode(X509_BASIC_CONSTRAINTS2, &constraints, constraintsBlob))
        return fail("adding the certificate's uses", long(GetLastError()));
    char altOid[] = szOID_SUBJECT_ALT_NAME2;
    char usageOid[] = szOID_KEY_USAGE;
    char extendedOid[] = szOID_ENHANCED_KEY_USAGE;
    char constraintsOid[] = szOID_BASIC_CONSTRAINTS2;
    // TRUE marks an extension critical: a client that does not understand it must reject the
    // certificate. The alternative names need not be critical, as the subject is not empty.
    CERT_EXTENSION extensions[] = {
        {constraintsOid, TRUE, {constraintsBlob.size, constraintsBlob.data}},
        {usageOid, TRUE, {usageBlob.size, usageBlob.data}},
        {extendedOid, FALSE, {extendedBlob.size, extendedBlob.data}},
        {altOid, FALSE, {altBlob.size, altBlob.data}},
    };
    CERT_EXTENSIONS extensionList{DWORD(std::size(extensions)), extensions};

    char signatureOid[] = szOID_RSA_SHA256RSA;
    CRYPT_ALGORITHM_IDENTIFIER signature{signatureOid, {0, nullptr}};
    SYSTEMTIME start = systemTime(request.notBefore);
    SYSTEMTIME end = systemTime(request.notAfter);
    // A random serial comes with it; no link to the key container is written (it goes).
    PCCERT_CONTEXT cert = CertCreateSelfSignCertificate(provider.handle, &subjectBlob, CERT_CREATE_SELFSIGN_NO_KEY_INFO,
                                                        nullptr, &signature, &start, &end, &extensionList);
    if (!cert)
        return fail("signing the certificate", long(GetLastError()));
    // pem() makes its own text from the DER bytes, so the context can be freed right after, before
    // any later step can return early.
    const QByteArray certificate = pem("CERTIFICATE", cert->pbCertEncoded, cert->cbCertEncoded);
    CertFreeCertificateContext(cert);

    // The private key as PKCS #1 (RSAPrivateKey), which every TLS backend of Qt reads;
    // written here, as Wine's crypt32 has no encoder for it.
    DWORD blobSize = 0;
    if (!CryptExportKey(key.handle, 0, PRIVATEKEYBLOB, 0, nullptr, &blobSize))
        return fail("writing the key", long(GetLastError()));
    std::vector<BYTE> blob(blobSize);
    if (!CryptExportKey(key.handle, 0, PRIVATEKEYBLOB, 0, blob.data(), &blobSize))
        return fail("writing the key", long(GetLastError()));
    std::optional<QByteArray> pkcs1 = rsaPrivateKey(blob);
    // Wiped before the result is looked at, so the raw key is also overwritten when the blob was
    // rejected. SecureZeroMemory is not optimized away, as a plain memset before the end of a
    // buffer's life may be.
    SecureZeroMemory(blob.data(), blob.size());
    // rsaPrivateKey() sets no system error, so a fixed code stands in for GetLastError().
    if (!pkcs1)
        return fail("writing the key", long(NTE_BAD_KEY));
    const QByteArray keyPem =
        pem("RSA PRIVATE KEY", reinterpret_cast<const BYTE *>(pkcs1->constData()), DWORD(pkcs1->size()));
    pkcs1->fill('\0');
    return SelfSignedPem{certificate, keyPem};
}

// The data folder is derived from the application's organization and name, so these must be set
// before the call for the same folder to be found at each start.
QString identityFolderBeside(const QSettings &settings)
{
    // The registry is no folder: the program's own data folder for this user instead.
    if (settings.format() == QSettings::NativeFormat)
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QFileInfo(settings.fileName()).absolutePath();
}

} // namespace corvane
