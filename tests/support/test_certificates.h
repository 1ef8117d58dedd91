#pragma once
// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, made fresh at test time (EC P-256), so that TLS
// tests run against a real chain without files in the repository.

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

class TestCertificates {
public:
    explicit TestCertificates(const QString& caName = QStringLiteral("Trelvo Test CA"));

    [[nodiscard]] bool isValid() const { return valid_; }
    // The PEM file of the CA certificate, for TRELVO_CA_FILE.
    [[nodiscard]] QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }

    [[nodiscard]] const QSslCertificate& caCertificate() const { return caCertificate_; }
    [[nodiscard]] const QSslCertificate& serverCertificate() const { return serverCertificate_; }
    [[nodiscard]] const QSslKey& serverKey() const { return serverKey_; }

private:
    QTemporaryDir dir_;
    QSslCertificate caCertificate_;
    QSslCertificate serverCertificate_;
    QSslKey serverKey_;
    bool valid_ = false;
};
