// This PC's certificate with the system's own crypto: a CNG key pair and
// CertCreateSelfSignCertificate. RSA 2048 here: the TLS backend of the Windows build
// (schannel) takes an RSA key from PEM most surely.
#include "self_signed.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <windows.h>

#include <ncrypt.h>
#include <wincrypt.h>

#include <memory>
#include <vector>

namespace corvane {

namespace {

struct NcryptObject {
    NCRYPT_HANDLE handle = 0;
    NcryptObject() = default;
    NcryptObject(const NcryptObject &) = delete;
    NcryptObject &operator=(const NcryptObject &) = delete;
    ~NcryptObject()
    {
        if (handle)
            NCryptFreeObject(handle);
    }
};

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
    return QStringLiteral("%1 failed (0x%2)").arg(QLatin1String(what)).arg(quint32(code), 8, 16, QLatin1Char('0'));
}

QByteArray pem(const char *label, const BYTE *der, DWORD size)
{
    const QByteArray base64 = QByteArray(reinterpret_cast<const char *>(der), qsizetype(size)).toBase64();
    QByteArray out = QByteArray("-----BEGIN ") + label + "-----\n";
    for (qsizetype at = 0; at < base64.size(); at += 64)
        out += base64.mid(at, 64) + '\n';
    return out + "-----END " + label + "-----\n";
}

SYSTEMTIME systemTime(const QDateTime &when)
{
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
    return CryptEncodeObjectEx(X509_ASN_ENCODING, type, value, CRYPT_ENCODE_ALLOC_FLAG, nullptr, &out.data, &out.size);
}

} // namespace

std::optional<SelfSignedPem> makeSelfSigned(const SelfSignedRequest &request, QString *error)
{
    const auto fail = [error](const char *what, long code) -> std::optional<SelfSignedPem> {
        if (error)
            *error = failure(what, code);
        return std::nullopt;
    };

    NcryptObject provider;
    NcryptObject key;
    SECURITY_STATUS status = NCryptOpenStorageProvider(&provider.handle, MS_KEY_STORAGE_PROVIDER, 0);
    if (status != ERROR_SUCCESS)
        return fail("opening the key storage provider", status);
    // No name: the key lives in this process only; it is kept in the file beside the settings.
    status = NCryptCreatePersistedKey(provider.handle, &key.handle, BCRYPT_RSA_ALGORITHM, nullptr, 0, 0);
    if (status != ERROR_SUCCESS)
        return fail("making the key pair", status);
    DWORD length = 2048;
    DWORD policy = NCRYPT_ALLOW_EXPORT_FLAG | NCRYPT_ALLOW_PLAINTEXT_EXPORT_FLAG;
    status = NCryptSetProperty(key.handle, NCRYPT_LENGTH_PROPERTY, reinterpret_cast<PBYTE>(&length), sizeof length, 0);
    if (status == ERROR_SUCCESS)
        status = NCryptSetProperty(key.handle, NCRYPT_EXPORT_POLICY_PROPERTY, reinterpret_cast<PBYTE>(&policy),
                                   sizeof policy, 0);
    if (status == ERROR_SUCCESS)
        status = NCryptFinalizeKey(key.handle, 0);
    if (status != ERROR_SUCCESS)
        return fail("making the key pair", status);

    // The subject, as one common name; a quote inside is doubled, as X.500 strings want it.
    QString common = request.commonName;
    common.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const std::wstring subjectText = L"CN=\"" + common.toStdWString() + L"\"";
    DWORD subjectSize = 0;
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
    BYTE usageBits = CERT_DIGITAL_SIGNATURE_KEY_USAGE | CERT_KEY_ENCIPHERMENT_KEY_USAGE;
    CRYPT_BIT_BLOB usage{1, &usageBits, 0};
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR purposes[] = {serverAuth};
    CERT_ENHKEY_USAGE extended{1, purposes};
    CERT_BASIC_CONSTRAINTS2_INFO constraints{FALSE, FALSE, 0};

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
    // A random serial comes with it; no link to a key container is written (the key has none).
    PCCERT_CONTEXT cert = CertCreateSelfSignCertificate(key.handle, &subjectBlob, CERT_CREATE_SELFSIGN_NO_KEY_INFO,
                                                        nullptr, &signature, &start, &end, &extensionList);
    if (!cert)
        return fail("signing the certificate", long(GetLastError()));
    const QByteArray certificate = pem("CERTIFICATE", cert->pbCertEncoded, cert->cbCertEncoded);
    CertFreeCertificateContext(cert);

    DWORD keySize = 0;
    status = NCryptExportKey(key.handle, 0, NCRYPT_PKCS8_PRIVATE_KEY_BLOB, nullptr, nullptr, 0, &keySize, 0);
    if (status != ERROR_SUCCESS)
        return fail("writing the key", status);
    std::vector<BYTE> pkcs8(keySize);
    status = NCryptExportKey(key.handle, 0, NCRYPT_PKCS8_PRIVATE_KEY_BLOB, nullptr, pkcs8.data(), keySize, &keySize, 0);
    if (status != ERROR_SUCCESS)
        return fail("writing the key", status);
    const QByteArray keyPem = pem("PRIVATE KEY", pkcs8.data(), keySize);
    SecureZeroMemory(pkcs8.data(), pkcs8.size());
    return SelfSignedPem{certificate, keyPem};
}

QString identityFolderBeside(const QSettings &settings)
{
    // The registry is no folder: the program's own data folder for this user instead.
    if (settings.format() == QSettings::NativeFormat)
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QFileInfo(settings.fileName()).absolutePath();
}

} // namespace corvane
