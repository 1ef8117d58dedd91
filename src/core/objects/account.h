#pragma once
// One identity of the user towards a voting server: its signing and
// key-agreement pairs and, once the server knows it, its participant id.

#include "crypt/my_ec_crypt.h"

#include <QString>

#include <optional>

class Account {
public:
    std::optional<QString> userId;
    std::optional<KeyPairEd> keyPairEd;
    std::optional<KeyPairX> keyPairX;

    // The public key pair text carried in messages; empty while a pair is missing.
    [[nodiscard]] QString publicKeysConcat() const;
};
