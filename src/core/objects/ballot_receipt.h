#pragma once
// The proof that a server accepted a ballot: the exact signed ballot text the
// client sent, the server's exact signed answer, and where and when. Kept in
// the profile's own store; exported without the ballot, so that a receipt
// shows that a ballot was accepted but not how the voter voted.

#include "core/utils/result.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What checking a receipt found, one check apiece.
struct ReceiptVerdict {
    // What a text says of the receipt's event, voting and ballot digest. A
    // missing one is no contradiction; only one that is there and differs.
    enum class Naming { names, namesNothing, contradicts };

    // The answer carries a valid signature of the kept server key.
    bool signatureValid = false;
    // The answer names this event and voting (and, when it names one, this
    // ballot's digest), names nothing of them, or names another.
    Naming naming = Naming::namesNothing;
    // The kept ballot still carries its sender's valid signature and names
    // this event and voting; none when no ballot is kept (an export).
    struct KeptBallot {
        bool signatureValid = false;
        bool contradicts = false;
    };
    std::optional<KeptBallot> ballot;

    // The answer's and the kept ballot's signatures, as far as there is a ballot.
    [[nodiscard]] bool signaturesValid() const {
        return signatureValid && (!ballot || ballot->signatureValid);
    }
    // The answer or the kept ballot names another event, voting or ballot.
    [[nodiscard]] bool contradicts() const {
        return naming == Naming::contradicts || (ballot && ballot->contradicts);
    }
    // Valid signatures and no contradiction: an answer that names nothing is
    // still the server's acceptance of the ballot it was sent with.
    [[nodiscard]] bool valid() const { return signaturesValid() && !contradicts(); }
};

class BallotReceipt {
public:
    QString serverUrl;
    // The server's key text as the profile keeps it (X25519 and Ed25519 key, Base64).
    QString serverKey;
    QString eventId;
    QString votingId;
    QString votingTitle;
    // When the answer arrived, in UTC.
    QDateTime acceptedAt;
    // The signed ballot exactly as sent; none in an exported receipt.
    std::optional<QString> ballot;
    // The server's signed answer exactly as received.
    QString answer;

    // Lower-case hex SHA-256 of the UTF-8 ballot text (of the ballot when there
    // is one, else the digest read from the exported text).
    [[nodiscard]] QString ballotSha256() const;

    // The stored form holds the ballot; the exported form holds its digest only.
    [[nodiscard]] QString toStoredText() const;
    [[nodiscard]] QString toExportText() const;
    // Reads either form; a text with a ballot whose digest does not match the
    // digest it names is refused.
    [[nodiscard]] static Result<BallotReceipt> fromText(const QString& text);

    // Checks the answer's signature against the kept server key, what the
    // answer names, and a kept ballot's own signature and naming.
    [[nodiscard]] ReceiptVerdict verify() const;

private:
    [[nodiscard]] QString _toText(bool withBallot) const;

    QString exportedSha256_;
};
