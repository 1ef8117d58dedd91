#pragma once
// The key pairs of the demo server's parties: each voting server, the event
// organiser who deposits participation codes, and an outsider for whose key a
// deposit is made that no profile can decrypt. They are kept in a file of the
// state folder, so a server keeps its identity across restarts.

#include "core/crypt/my_ec_crypt.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

#include <map>

struct PartyKeys {
    KeyPairEd ed;
    KeyPairX x;

    // The public key pair text that messages carry.
    [[nodiscard]] QString publicKeysConcat() const {
        return MyEcCrypt::concatPublicKeys(ed.publicKey(), x.publicKey());
    }
};

class KeyStore {
public:
    // The store kept in `file`; an absent file starts an empty store.
    [[nodiscard]] static Result<KeyStore> open(const QString& file);

    // The pairs of `party`, made and stored on first use.
    [[nodiscard]] Result<PartyKeys> keys(const QString& party);

private:
    explicit KeyStore(QString file, Value stored)
        : file_(std::move(file)), stored_(std::move(stored)) {}
    [[nodiscard]] Status _save() const;

    QString file_;
    Value stored_;
    std::map<QString, PartyKeys> cache_;
};
