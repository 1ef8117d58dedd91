/*
 * Writes ballot receipts as JSON, reads them back and checks them. Reading refuses a text at the
 * first thing that does not fit, so a receipt it returns has server, event, voting, time, answer
 * and digest. Checking instead runs its tests independently and collects them in one verdict: the
 * answer's signature against the kept key, what the answer names and, if a ballot is kept, that
 * ballot's own signature and ids. The digest ties the exported form, which lacks the ballot, to
 * the ballot that was sent.
 */
#include "core/objects/ballot_receipt.h"

#include "core/crypt/primitives.h"
#include "core/objects/api_server.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/json_reader.h"
#include "core/protocol/s_utils.h"
#include "core/protocol/value.h"
#include "core/protocol/yaml_converter.h"
#include "core/utils/log.h"

#include <QRegularExpression>

namespace {

const QString kTag = QStringLiteral("BallotReceipt");
constexpr const char* kFormat = "trelvo-ballot-receipt";
constexpr int kVersion = 1;

// Signatures and digest cover the exact text, so ballot and answer are stored as Base64 of their
// UTF-8 bytes, which leaves line breaks and quotes untouched.
QString base64(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

std::optional<QString> fromBase64(const Value& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    // Without the abort option Qt skips invalid characters and decodes the rest, and a damaged
    // text would pass as a different one.
    const auto decoded = QByteArray::fromBase64Encoding(toQString(value).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return QString::fromUtf8(decoded.decoded);
}

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(primitives::sha256(text.toUtf8()).toByteArray().toHex());
}

// Upper-case digits are refused, since the digest is later compared as text with the lower-case
// output of sha256Hex.
bool isSha256Hex(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The text of a field of a signed message; empty when it is missing.
QString field(const Value& map, const char* name) {
    if (!map.is_object()) {
        return {};
    }
    const auto found = map.find(name);
    return found == map.end() || found->is_null() ? QString() : SUtils::textForm(*found).trimmed();
}

// A server need not repeat anything of the ballot in its answer: only a
// field that is there and differs contradicts the receipt.
ReceiptVerdict::Naming namingOf(const Value& answer, const BallotReceipt& receipt) {
    using Naming = ReceiptVerdict::Naming;
    const QString event = field(answer, "Event-Id");
    const QString voting = field(answer, "Voting-Id");
    const QString digest = field(answer, "Ballot-SHA256").toLower();
    // A contradiction is looked for first, so one differing field decides even when the others are
    // missing or match.
    if ((!event.isEmpty() && event != receipt.eventId) ||
        (!voting.isEmpty() && voting != receipt.votingId) ||
        (!digest.isEmpty() && digest != receipt.ballotSha256())) {
        Log::w(kTag, QStringLiteral("verify: the answer names another event, voting or ballot"));
        return Naming::contradicts;
    }
    // Both ids are needed to count as naming: an answer with the right Event-Id but no Voting-Id
    // yields namesNothing. A missing digest makes no difference.
    return event.isEmpty() || voting.isEmpty() ? Naming::namesNothing : Naming::names;
}

// The kept ballot is the client's own text, which always names its event and voting.
ReceiptVerdict::KeptBallot checkKept(const QString& ballot, const BallotReceipt& receipt) {
    ReceiptVerdict::KeptBallot kept;
    // It must still be the one its sender signed, with the key it carries.
    kept.signatureValid =
        HttpController::_verifyResponseSignature(ApiServer(receipt.serverUrl), ballot, true);
    if (!kept.signatureValid) {
        Log::w(kTag, QStringLiteral("verify: the kept ballot is not the signed one"));
    }
    const Value map = YamlConverter::toMap(ballot);
    // A missing field reads as empty and so differs from the receipt's id; unlike in namingOf,
    // absence counts as a contradiction here.
    kept.contradicts =
        field(map, "Event-Id") != receipt.eventId || field(map, "Voting-Id") != receipt.votingId;
    if (kept.contradicts) {
        Log::w(kTag, QStringLiteral("verify: the kept ballot names another event or voting"));
    }
    return kept;
}

}  // namespace

// Computed anew from the ballot on each call, so it follows a changed ballot; the stored digest is
// used only when there is none.
QString BallotReceipt::ballotSha256() const {
    return ballot ? sha256Hex(*ballot) : exportedSha256_;
}

QString BallotReceipt::toStoredText() const {
    return _toText(true);
}

QString BallotReceipt::toExportText() const {
    return _toText(false);
}

QString BallotReceipt::_toText(bool withBallot) const {
    Value map{{"Format", kFormat},
              {"Version", kVersion},
              {"Server-Url", toValue(serverUrl)},
              {"Server-Key", toValue(serverKey)},
              {"Event-Id", toValue(eventId)},
              {"Voting-Id", toValue(votingId)},
              {"Voting-Title", toValue(votingTitle)},
              {"Accepted-At", toValue(acceptedAt.toUTC().toString(Qt::ISODateWithMs))},
              {"Ballot-SHA256", toValue(ballotSha256())},
              {"Answer", toValue(base64(answer))}};
    // A receipt that was read from an export has no ballot, so its stored form also carries the
    // digest alone.
    if (withBallot && ballot) {
        map["Ballot"] = toValue(base64(*ballot));
    }
    return QString::fromStdString(jsonText(map, 2)) + u'\n';
}

Result<BallotReceipt> BallotReceipt::fromText(const QString& text) {
    const auto failure = [](const char* why) {
        return Result<BallotReceipt>::failure(QStringLiteral("Not a ballot receipt: ") +
                                              QString::fromLatin1(why));
    };
    const Result<Value> read = JsonReader::read(text.toUtf8());
    if (!read) {
        return failure("no JSON document");
    }
    const Value& map = *read;
    // A missing key reads as null, which equals neither constant, so it is refused like a wrong
    // format or version.
    if (!map.is_object() || map.value("Format", Value()) != kFormat ||
        map.value("Version", Value()) != kVersion) {
        return failure("unknown format");
    }
    BallotReceipt receipt;
    receipt.serverUrl = field(map, "Server-Url");
    receipt.serverKey = field(map, "Server-Key");
    receipt.eventId = field(map, "Event-Id");
    receipt.votingId = field(map, "Voting-Id");
    receipt.votingTitle = toQString(map.value("Voting-Title", Value()));
    receipt.acceptedAt = QDateTime::fromString(field(map, "Accepted-At"), Qt::ISODateWithMs);
    if (!receipt.acceptedAt.isValid()) {
        return failure("no valid time");
    }
    // A time written with an offset is brought to UTC: 12:00 at +02:00 becomes 10:00.
    receipt.acceptedAt = receipt.acceptedAt.toUTC();
    const std::optional<QString> answer = fromBase64(map.value("Answer", Value()));
    if (!answer) {
        return failure("no answer");
    }
    receipt.answer = *answer;
    // The digest is required in both forms, also when the ballot is there to compute it from.
    const QString digest = field(map, "Ballot-SHA256");
    if (!isSha256Hex(digest)) {
        return failure("no ballot digest");
    }
    if (map.contains("Ballot")) {
        receipt.ballot = fromBase64(map.at("Ballot"));
        // The ballot is tested before the digest, because without a ballot ballotSha256 would
        // return the exported digest, which is not set on this path.
        if (!receipt.ballot || receipt.ballotSha256() != digest) {
            return failure("the ballot does not match its digest");
        }
    } else {
        receipt.exportedSha256_ = digest;
    }
    if (receipt.serverUrl.isEmpty() || receipt.eventId.isEmpty() || receipt.votingId.isEmpty()) {
        return failure("server, event or voting missing");
    }
    return receipt;
}

// Uses the server key kept in the receipt and not the profile's current one, so a later change of
// key there does not alter the verdict.
ReceiptVerdict BallotReceipt::verify() const {
    ReceiptVerdict verdict;
    ApiServer server(serverUrl);
    server.publicKeyConcatB64 = serverKey;
    // Must come before the signature check, as it fills the server's key fields from the text. If
    // it fails, signatureValid stays false and the remaining checks still run.
    if (server.createPublicKeysFromConcat()) {
        verdict.signatureValid = HttpController::_verifyResponseSignature(server, answer);
    } else {
        Log::w(kTag, QStringLiteral("verify: the kept server key is not usable"));
    }
    verdict.naming = namingOf(YamlConverter::toMap(answer), *this);
    if (ballot) {
        verdict.ballot = checkKept(*ballot, *this);
    }
    return verdict;
}
