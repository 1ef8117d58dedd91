#pragma once
// The message envelope as the server side reads and writes it. A request is
// read into its map; a signed one (a "Signature" line first) is checked
// against the public key pair it carries and must name a sender on the host
// it is addressed to. Answers are written with the same YAML writer and
// signed with the voting server's key, the signature line first.

#include "core/crypt/my_ec_crypt.h"
#include "core/protocol/value.h"
#include "core/utils/result.h"
#include "rejection.h"

#include <QString>

#include <optional>

struct IncomingMessage {
    Value map;
    QString type;
    bool isSigned = false;
    // The participant id of "From" (before the "@"). Only a signed message
    // proves it; an unsigned one merely names it.
    std::optional<QString> senderId;
    // The keys of "Public-Key" of a signed message, and their text.
    std::optional<PublicKeyPair> senderKeys;
    QString senderKeyText;
};

class Envelope {
public:
    // Reads a request posted to `host` (the host name the client addressed,
    // without port).
    [[nodiscard]] static OrRejection<IncomingMessage> read(const QString& text,
                                                           const QString& host);

    // The signed answer text for `map`; "Date" is added when it is missing.
    // `extraLines` (YAML lines a map cannot hold, for faults) are appended
    // before the text is signed.
    [[nodiscard]] static Result<QString> write(Value map, const KeyPairEd& key,
                                               const QString& extraLines = {});
    // The signed answer as a second server might write it: the YAML of the
    // strict profile, no "Date" added, the signature unquoted and every line
    // ended by CR LF.
    [[nodiscard]] static Result<QString> writeStrict(const Value& map, const KeyPairEd& key);
    // The same answer with a signature that does not verify (for tests of the
    // client's check): the text is signed, then changed.
    [[nodiscard]] static Result<QString> writeWithBadSignature(Value map, const KeyPairEd& key);
    // The answer under the signature line of another text: a well-formed
    // signature by the right key, made over a different answer.
    [[nodiscard]] static Result<QString> writeWithForeignSignature(Value map, const KeyPairEd& key);
};
