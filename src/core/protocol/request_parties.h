#pragma once
// The two sides of a request as the envelope code sees them: who signs it
// (participant id and Ed25519 keys) and where it goes (URL, host and the key
// its answers are checked with). The profile's accounts and servers are both.

#include "core/crypt/my_ec_crypt.h"

#include <QString>

#include <optional>

class RequestSigner {
public:
    virtual ~RequestSigner() = default;

    // The participant id; without one a request goes unsigned and without "From".
    [[nodiscard]] virtual std::optional<QString> senderId() const = 0;
    // The pair that signs; null when there is none.
    [[nodiscard]] virtual const KeyPairEd* signingKeyPair() const = 0;
    // The "Public-Key" text of a signed request.
    [[nodiscard]] virtual QString publicKeysConcat() const = 0;

protected:
    RequestSigner() = default;
    RequestSigner(const RequestSigner&) = default;
    RequestSigner& operator=(const RequestSigner&) = default;
};

class ServerAddress {
public:
    virtual ~ServerAddress() = default;

    [[nodiscard]] virtual QString requestUrl() const = 0;
    // The lower-case host name, which "To" and "From" carry.
    [[nodiscard]] virtual QString host() const = 0;
    // The key the server signs its answers with; none until it is known.
    [[nodiscard]] virtual std::optional<PublicKeyEd> serverKey() const = 0;

protected:
    ServerAddress() = default;
    ServerAddress(const ServerAddress&) = default;
    ServerAddress& operator=(const ServerAddress&) = default;
};
