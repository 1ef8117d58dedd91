#pragma once
// Why a voting server refuses a request: the code and the reason that its
// rejection notice carries. Every cause has its own code, so that a client
// (and a test) can tell them apart.

#include <QString>

#include <variant>

struct Rejection {
    int code = 0;
    QString reason;
};

// The outcome of a step that either yields a value or refuses the request.
template <typename T>
using OrRejection = std::variant<T, Rejection>;

namespace Rejections {

// The envelope.
inline const Rejection kMalformedMessage{1, QStringLiteral("Malformed message")};
inline const Rejection kUnknownMessageType{2, QStringLiteral("Unknown message type")};
inline const Rejection kSignatureInvalid{3, QStringLiteral("Signature invalid")};
inline const Rejection kForeignPublicKey{
    4, QStringLiteral("Public key does not belong to the sender")};
inline const Rejection kWrongAddress{5, QStringLiteral("Sender or receiver wrong")};
inline const Rejection kSignatureRequired{6, QStringLiteral("Signed message required")};
inline const Rejection kUnknownParticipant{7, QStringLiteral("Unknown participant")};
inline const Rejection kPublicKeyMalformed{8, QStringLiteral("Public key malformed")};

// The directory.
inline const Rejection kUnknownGroup{10, QStringLiteral("Unknown group")};
inline const Rejection kUnknownEvent{11, QStringLiteral("Unknown event")};
inline const Rejection kUnknownVoting{12, QStringLiteral("Unknown voting")};

// Participation codes.
inline const Rejection kUndecryptable{20, QStringLiteral("Encrypted field cannot be decrypted")};
inline const Rejection kCheckDigitWrong{21, QStringLiteral("Lot code check digit wrong")};
inline const Rejection kLotCodeMalformed{22, QStringLiteral("Lot code malformed")};
inline const Rejection kLotCodeOfOtherEvent{23,
                                            QStringLiteral("Lot code belongs to another event")};
inline const Rejection kUnknownLotCode{24, QStringLiteral("Unknown lot code")};
inline const Rejection kLotCodeRedeemed{25, QStringLiteral("Lot code already redeemed")};

// Key submission and deposits.
inline const Rejection kCredentialInvalid{30, QStringLiteral("Credential invalid")};
inline const Rejection kNoVerificationService{
    31, QStringLiteral("This server registers participants by participation codes only")};
inline const Rejection kNoDeposit{40, QStringLiteral("No lot code deposited")};

// Ballots.
inline const Rejection kVotingNotOpen{50, QStringLiteral("Voting is not open")};
inline const Rejection kNotAParticipant{51, QStringLiteral("Not a participant of this event")};
inline const Rejection kVoteValueInvalid{52, QStringLiteral("Vote value not allowed")};
inline const Rejection kUnknownOption{53, QStringLiteral("Unknown option")};
inline const Rejection kTooManyChoices{54, QStringLiteral("Too many options chosen")};
inline const Rejection kCommentNotAccepted{55, QStringLiteral("Comment not accepted")};
inline const Rejection kCommentTooLong{56, QStringLiteral("Comment too long")};
// Names the option, so that the voter knows which comment is missing.
inline Rejection commentRequired(const QString& optionName) {
    return {57, QStringLiteral("Kommentar erforderlich für die Option „") + optionName +
                    QStringLiteral("“")};
}
inline const Rejection kOptionTwice{58, QStringLiteral("Option voted twice")};
inline const Rejection kVotesMissing{59, QStringLiteral("Votes missing")};

}  // namespace Rejections
