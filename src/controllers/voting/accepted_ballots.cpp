/*
 * Stores receipts of accepted ballots in the profile store and turns them into the German lines
 * shown for a voting. Receipts are kept as text: keep writes one, all parses them back, and
 * forVoting narrows them to one voting. receiptOf fills a receipt from the sent ballot and the
 * server's answer. The functions for display need no store and work on the receipts or the verdict
 * passed to them.
 */
#include "controllers/voting/accepted_ballots.h"

#include "core/objects/api_server.h"
#include "core/objects/voting.h"
#include "core/objects/voting_event.h"
#include "core/storage/user_box.h"
#include "core/utils/log.h"

namespace {

const QString kTag = QStringLiteral("AcceptedBallots");

// "am 16.12.2026 um 18:04" in local time.
QString atLocalTime(const QDateTime& time) {
    // Receipts carry UTC, so the conversion belongs here, at display: 17:04 UTC on 16.12.2026
    // reads 18:04 on a machine set to German time.
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("am ") + local.toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral(" um ") + local.toString(QStringLiteral("HH:mm"));
}

}  // namespace

std::vector<BallotReceipt> AcceptedBallots::all() const {
    std::vector<BallotReceipt> receipts;
    // Without a profile store the list is empty, which a caller cannot tell from a profile that
    // has no receipts.
    if (!box_) {
        return receipts;
    }
    for (const QString& text : box_->ballotReceipts()) {
        Result<BallotReceipt> read = BallotReceipt::fromText(text);
        // One unreadable text is logged and skipped, so the remaining receipts still reach the
        // caller.
        if (!read) {
            Log::w(kTag, QStringLiteral("all: ") + read.error());
            continue;
        }
        receipts.push_back(std::move(read).value());
    }
    return receipts;
}

std::vector<BallotReceipt> AcceptedBallots::forVoting(const QString& serverUrl,
                                                      const QString& eventId,
                                                      const QString& votingId) const {
    std::vector<BallotReceipt> found;
    for (BallotReceipt& receipt : all()) {
        // Server, event and voting must all match exactly. Matches keep the order of the store,
        // which lines() depends on.
        if (receipt.serverUrl == serverUrl && receipt.eventId == eventId &&
            receipt.votingId == votingId) {
            found.push_back(std::move(receipt));
        }
    }
    return found;
}

void AcceptedBallots::keep(const BallotReceipt& receipt) const {
    if (!box_) {
        Log::w(kTag, QStringLiteral("keep: no profile store, the receipt is not kept"));
        return;
    }
    // A failed write is only logged; keep returns nothing, so the caller goes on as if the receipt
    // were stored.
    if (Status kept = box_->addBallotReceipt(receipt.toStoredText()); !kept) {
        Log::e(kTag, QStringLiteral("keep: ") + kept.error());
    }
}

BallotReceipt AcceptedBallots::receiptOf(const ApiServer& server, const VotingEvent& event,
                                         const Voting& voting, QString sentBallot, QString answer,
                                         QDateTime acceptedAt) {
    BallotReceipt receipt;
    receipt.serverUrl = server.url;
    // A server without a known key leaves an empty string in the receipt.
    receipt.serverKey = server.publicKeyConcatB64.value_or(QString());
    receipt.eventId = event.id;
    receipt.votingId = voting.id;
    receipt.votingTitle = voting.title;
    receipt.acceptedAt = acceptedAt.toUTC();
    receipt.ballot = std::move(sentBallot);
    receipt.answer = std::move(answer);
    return receipt;
}

QString AcceptedBallots::acceptedLine(const QDateTime& acceptedAt) {
    return QStringLiteral("Stimmzettel angenommen ") + atLocalTime(acceptedAt);
}

QString AcceptedBallots::replacedLine(const QDateTime& earlierAcceptedAt) {
    return QStringLiteral("Ein neuer Stimmzettel ersetzt den ") + atLocalTime(earlierAcceptedAt) +
           QStringLiteral(" angenommenen.");
}

QStringList AcceptedBallots::lines(const std::vector<BallotReceipt>& receipts) {
    if (receipts.empty()) {
        return {};
    }
    QStringList shown;
    // The last entry counts as the current ballot and the one before it as the replaced one. With
    // receipts from 10:00, 11:00 and 12:00, the lines name 11:00 as replaced and 12:00 as
    // accepted, and 10:00 is not mentioned. The size check also keeps the unsigned subtraction
    // from wrapping around.
    if (receipts.size() >= 2) {
        shown << replacedLine(receipts[receipts.size() - 2].acceptedAt);
    }
    shown << acceptedLine(receipts.back().acceptedAt);
    return shown;
}

QStringList AcceptedBallots::verdictLines(const ReceiptVerdict& verdict) {
    QStringList shown{QStringLiteral("Signatur des Servers ") + validWord(verdict.signatureValid)};
    // The ballot part of a verdict is optional: without it two lines result, with it three, and a
    // fourth when the ballot contradicts the voting.
    if (verdict.ballot) {
        shown << QStringLiteral("Signatur des Stimmzettels ") +
                     validWord(verdict.ballot->signatureValid);
    }
    shown << QStringLiteral("Die Antwort ") + namingPhrase(verdict.naming);
    if (verdict.ballot && verdict.ballot->contradicts) {
        shown << QStringLiteral("Der Stimmzettel ") +
                     namingPhrase(ReceiptVerdict::Naming::contradicts);
    }
    return shown;
}

QString AcceptedBallots::validWord(bool valid) {
    return valid ? QStringLiteral("gültig") : QStringLiteral("ungültig");
}

QString AcceptedBallots::namingPhrase(ReceiptVerdict::Naming naming) {
    switch (naming) {
        case ReceiptVerdict::Naming::names:
            return QStringLiteral("nennt diese Abstimmung");
        case ReceiptVerdict::Naming::namesNothing:
            return QStringLiteral("nennt die Abstimmung nicht");
        case ReceiptVerdict::Naming::contradicts:
            // Leaves the switch for the shared return below, which also gives the function a
            // result for a value outside the enumerators.
            break;
    }
    return QStringLiteral("widerspricht dieser Abstimmung");
}
