#pragma once
// The proof that a server accepted a ballot: the exact signed ballot text the
// client sent, the server's exact signed answer, and where and when. Kept in
// the profile's own store; exported without the ballot, so that a receipt
// shows that a ballot was accepted but not how the voter voted.

#include "core/utils/result.h"

#include <QDateTime>
#include <QString>

#include <optional>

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

    // Whether the answer carries a valid signature of the kept server key and
    // names this receipt's event and voting (and, when it names one, the
    // ballot's digest); a kept ballot must carry its sender's valid signature
    // and name the same event and voting.
    [[nodiscard]] bool verify() const;

private:
    [[nodiscard]] QString _toText(bool withBallot) const;

    QString exportedSha256_;
};
