/*
 * Creates a CA and a server certificate, writes the CA to a file for clients that load it by path,
 * and parses the PEM data. Any failure returns early with valid_ still false, so check isValid()
 * first.
 */
#include "support/test_certificates.h"

#include "certificate_authority.h"

#include <QFile>

TestCertificates::TestCertificates(const QString& caName) {
    if (!dir_.isValid()) {
        return;
    }
    const Result<CertificateSet> set = CertificateAuthority::create(caName, 7);
    if (!set) {
        return;
    }
    QFile caOut(caFile());
    if (!caOut.open(QIODevice::WriteOnly) || caOut.write(set->caPem) != set->caPem.size()) {
        return;
    }
    caOut.close();
    caCertificate_ = QSslCertificate(set->caPem, QSsl::Pem);
    serverCertificate_ = QSslCertificate(set->serverPem, QSsl::Pem);
    serverKey_ = QSslKey(set->serverKeyPem, QSsl::Ec, QSsl::Pem);
    valid_ = !caCertificate_.isNull() && !serverCertificate_.isNull() && !serverKey_.isNull();
}
