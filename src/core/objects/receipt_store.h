#pragma once
// The receipts of the ballots a profile's votings accepted: found per voting,
// kept after each accepted ballot, and the lines that tell the user when a
// ballot was accepted and which one a new ballot replaced.

#include "core/objects/ballot_receipt.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ApiServer;
class UserBox;
class Voting;
class VotingEvent;

class ReceiptStore {
public:
    // Without a store (no profile unlocked) nothing is found and nothing kept.
    // The current profile's: ReceiptStore(context.userBox()).
    explicit ReceiptStore(std::shared_ptr<UserBox> box) : box_(std::move(box)) {}

    // Every readable receipt, oldest first.
    [[nodiscard]] std::vector<BallotReceipt> all() const;
    // The voting's receipts on that server, oldest first.
    [[nodiscard]] std::vector<BallotReceipt> forVoting(const QString& serverUrl,
                                                       const QString& eventId,
                                                       const QString& votingId) const;
    // Stores the receipt. A failure is only logged: the ballot was accepted
    // all the same.
    void keep(const BallotReceipt& receipt) const;

    // The receipt of an answer the server just accepted.
    [[nodiscard]] static BallotReceipt receiptOf(const ApiServer& server, const VotingEvent& event,
                                                 const Voting& voting, QString sentBallot,
                                                 QString answer, QDateTime acceptedAt);

    // "Stimmzettel angenommen am 16.12.2026 um 18:04", in local time.
    [[nodiscard]] static QString acceptedLine(const QDateTime& acceptedAt);
    // "Ein neuer Stimmzettel ersetzt den am 16.12.2026 um 18:04 angenommenen."
    [[nodiscard]] static QString replacedLine(const QDateTime& earlierAcceptedAt);
    // What the ballot screen says for a voting's receipts: nothing, the
    // accepted line, or after a new ballot the replaced line and then the
    // accepted line.
    [[nodiscard]] static QStringList lines(const std::vector<BallotReceipt>& receipts);

    // A receipt's verdict, one line per check: "Signatur des Servers gültig",
    // for a kept ballot "Signatur des Stimmzettels gültig", then what the
    // answer names ("Die Antwort nennt diese Abstimmung") and, when the kept
    // ballot names another voting, "Der Stimmzettel widerspricht dieser Abstimmung".
    [[nodiscard]] static QStringList verdictLines(const ReceiptVerdict& verdict);
    // "gültig" or "ungültig".
    [[nodiscard]] static QString validWord(bool valid);
    // "nennt diese Abstimmung", "nennt die Abstimmung nicht" or
    // "widerspricht dieser Abstimmung".
    [[nodiscard]] static QString namingPhrase(ReceiptVerdict::Naming naming);

private:
    std::shared_ptr<UserBox> box_;
};
