#pragma once
// The demo server's own certificate authority: a CA certificate and a server
// certificate signed by it for localhost and 127.0.0.1 (EC P-256). The server
// keeps them in its state folder so that a client trusts the same CA file
// across restarts; tests make throw-away sets.

#include "core/utils/result.h"

#include <QByteArray>
#include <QString>

struct CertificateSet {
    QByteArray caPem;
    QByteArray serverPem;
    QByteArray serverKeyPem;
};

class CertificateAuthority {
public:
    // A new CA named `caName` and a server certificate it signed, valid from
    // an hour ago for `validDays`. The CA's private key is dropped once it has
    // signed: nothing else can ever be issued under a CA that clients trust.
    [[nodiscard]] static Result<CertificateSet> create(const QString& caName, int validDays);

    // The set kept in `dir`; made and stored anew when a file is missing or
    // the server certificate expires within a day.
    [[nodiscard]] static Result<CertificateSet> loadOrCreate(const QString& dir);

    // Where the CA certificate of the set in `dir` lies (for TRELVO_CA_FILE).
    [[nodiscard]] static QString caFile(const QString& dir);
};
