/*
 * Makes a small certificate chain with OpenSSL and keeps it as three PEM files in one folder.
 * loadOrCreate reads the files and lets usable decide whether they still serve; if not, create
 * builds a new set and writeFile stores each part. Within create the CA comes first, because the
 * server certificate takes its issuer name and key identifier from it and is signed with its key.
 * Failures travel back as a Result or Status with a message, while the OpenSSL objects are freed
 * by their smart pointers on each way out.
 */
#include "certificate_authority.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSslCertificate>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// loadOrCreate and caFile share these names. Changing one makes existing folders look incomplete,
// so a new CA would be made that clients do not trust yet.
const QString kCaFile = QStringLiteral("ca.pem");
const QString kServerFile = QStringLiteral("server.pem");
const QString kServerKeyFile = QStringLiteral("server-key.pem");
// Applies to both certificates of a stored set, so they run out practically together and usable
// can judge by the server's expiry alone.
constexpr int kValidDays = 825;

// The free function is a template argument, so the deleter holds no data. unique_ptr does not call
// it for a null pointer.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

KeyPtr newKey() {
    // Gives null when OpenSSL fails; create checks both keys before using them.
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// `issuer` and `issuerKey` are null for the self-signed CA.
CertPtr newCertificate(const QByteArray& commonName, EVP_PKEY* key, X509* issuer,
                       EVP_PKEY* issuerKey, int validDays,
                       const std::vector<std::pair<int, const char*>>& extensions) {
    CertPtr cert(X509_new());
    if (!cert) {
        return nullptr;
    }
    // Versions count from zero, so 2 means X.509 v3, the version that allows the extensions added
    // below.
    X509_set_version(cert.get(), 2);
    // The shift clears the top bit of the 64 random ones, which leaves 0 to 2^63 - 1: never
    // negative and at most eight bytes when encoded.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()),
                            QRandomGenerator::system()->generate64() >> 1);
    // Starting an hour back lets a client whose clock runs somewhat behind accept a certificate
    // made just now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // 825 days are 71,280,000 seconds. Where long has 32 bits, the product fits up to 24,855 days.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    // The name still belongs to the certificate: entries added to it change the certificate
    // directly, and it must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1,
                               -1, 0);
    // Without an issuer the certificate signs itself, so its own subject is copied as the issuer.
    // That is why the subject has to be filled in before this.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    X509V3_CTX context;
    // The context tells the extension code where to look: "hash" is computed from the public key
    // of this certificate, and "keyid" is copied from the signer's key identifier. So the key must
    // be set by now, and the CA needs its identifier before it can issue the server certificate.
    X509V3_set_ctx(&context, signer, cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        const ExtPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
        // X509_add_ext stores a copy at the end of the list, so the local extension is still freed
        // after each round.
        if (!extension || X509_add_ext(cert.get(), extension.get(), -1) != 1) {
            return nullptr;
        }
    }
    // Signing comes last because the signature covers everything set above. X509_sign returns the
    // signature's length, or 0 on failure.
    if (X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) <= 0) {
        return nullptr;
    }
    return cert;
}

QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer; QByteArray copies the bytes, so they outlive
    // the BIO freed by the caller.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

QByteArray certificatePem(X509* cert) {
    const BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert);
    return bioBytes(bio.get());
}

QByteArray keyPem(EVP_PKEY* key) {
    const BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written unencrypted, and loadOrCreate therefore
    // stores it with owner-only permissions.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioBytes(bio.get());
}

Status writeFile(const QString& path, const QByteArray& bytes, bool secret) {
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // earlier file as it was. It does not create folders: the directory must exist.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Status::failure(QStringLiteral("cannot write ") + path);
    }
    if (secret) {
        // Set before the first byte is written, so the key's contents do not pass through a file
        // with wider permissions.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    file.write(bytes);
    // commit also fails after an earlier write error, which is why the result of write is not
    // checked by itself.
    if (!file.commit()) {
        return Status::failure(QStringLiteral("cannot write ") + path);
    }
    return success();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing file and an empty one look the same to the caller, and usable refuses both.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool usable(const CertificateSet& set) {
    // Text that does not parse as PEM gives a null certificate. A server certificate with 23 hours
    // left counts as expired, so a server does not start on one about to run out.
    const QSslCertificate server(set.serverPem, QSsl::Pem);
    return !QSslCertificate(set.caPem, QSsl::Pem).isNull() && !server.isNull() &&
           !set.serverKeyPem.isEmpty() &&
           server.expiryDate() > QDateTime::currentDateTimeUtc().addDays(1);
}

}  // namespace

Result<CertificateSet> CertificateAuthority::create(const QString& caName, int validDays) {
    const KeyPtr caKey = newKey();
    const KeyPtr serverKey = newKey();
    if (!caKey || !serverKey) {
        return Result<CertificateSet>::failure(QStringLiteral("cannot make EC keys"));
    }
    const CertPtr ca = newCertificate(caName.toUtf8(), caKey.get(), nullptr, nullptr, validDays,
                                      {{NID_basic_constraints, "critical,CA:TRUE"},
                                       {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                       {NID_subject_key_identifier, "hash"}});
    if (!ca) {
        return Result<CertificateSet>::failure(QStringLiteral("cannot make the CA certificate"));
    }
    const CertPtr server = newCertificate(QByteArrayLiteral("localhost"), serverKey.get(), ca.get(),
                                          caKey.get(), validDays,
                                          {{NID_basic_constraints, "critical,CA:FALSE"},
                                           {NID_key_usage, "critical,digitalSignature"},
                                           {NID_ext_key_usage, "serverAuth"},
                                           {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                           {NID_authority_key_identifier, "keyid"}});
    if (!server) {
        return Result<CertificateSet>::failure(
            QStringLiteral("cannot make the server certificate"));
    }
    return CertificateSet{certificatePem(ca.get()), certificatePem(server.get()),
                          keyPem(serverKey.get())};
}

Result<CertificateSet> CertificateAuthority::loadOrCreate(const QString& dir) {
    const QDir folder(dir);
    const CertificateSet stored{readFile(folder.filePath(kCaFile)),
                                readFile(folder.filePath(kServerFile)),
                                readFile(folder.filePath(kServerKeyFile))};
    if (usable(stored)) {
        return stored;
    }
    Result<CertificateSet> made =
        create(QStringLiteral("Trelvo Demo Server CA (%1)").arg(folder.absolutePath()), kValidDays);
    if (!made) {
        return made;
    }
    // In a folder without an earlier set, the CA file appears last: if writing stops halfway, a
    // file is missing and the next start makes a whole new set. An error returns at once and
    // leaves the files written so far.
    for (const auto& [name, bytes, secret] : {std::tuple{kServerKeyFile, made->serverKeyPem, true},
                                              std::tuple{kServerFile, made->serverPem, false},
                                              std::tuple{kCaFile, made->caPem, false}}) {
        if (const Status written = writeFile(folder.filePath(name), bytes, secret); !written) {
            return Result<CertificateSet>::failure(written.error());
        }
    }
    return made;
}

QString CertificateAuthority::caFile(const QString& dir) {
    // Only builds the path and does not look whether the file exists; loadOrCreate has to run
    // first for that.
    return QDir(dir).absoluteFilePath(kCaFile);
}
