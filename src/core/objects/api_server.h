#pragma once
// A voting server as the client knows it: the address every request is posted
// to and, once fetched, the key its answers are signed with.

#include "crypt/my_ec_crypt.h"

#include <QString>

#include <optional>
#include <utility>

class ApiServer {
public:
    explicit ApiServer(QString url) : url(std::move(url)) {}

    QString url;
    std::optional<PublicKeyEd> publicKeyEd;

    // The lower-case host name of `url`, without scheme, port or path.
    [[nodiscard]] QString host() const;
};
