/*
 * Hands out one-time credentials and exchanges each for a public key. createForEvent() or
 * issueCredential() stores the digest and returns the plain credential, which cannot be read back
 * later; submitKeys() compares digests, then clears the stored one. A participant without a digest
 * therefore has no submission open, and that state survives toJson() and fromJson().
 */
#include "participant_registry.h"

#include "core/crypt/my_ec_crypt.h"
#include "core/crypt/primitives.h"
#include "core/crypt/s_util.h"

namespace {

QString digest(const QString& credential) {
    return MyEcCrypt::hashSha256AsB64(credential.toUtf8());
}

// Digits only, often with a leading zero: a credential that a careless reader
// would take for a number.
QString newCredential() {
    const QByteArray bytes = primitives::randomBytes(16);
    QString credential;
    for (const char byte : bytes) {
        // The cast matters where char is signed: byte 0xC7 is 199 and gives the digit 9, while a
        // negative remainder would land below '0'. Sixteen bytes make sixteen digits.
        credential.append(QChar(u'0' + quint8(byte) % 10));
    }
    return credential;
}

std::optional<QString> optionalText(const Value& map, const char* key) {
    // A missing key and a value of another type both count as absent, so a text is read only where
    // there is one.
    if (!map.contains(key) || !map[key].is_string()) {
        return std::nullopt;
    }
    return toQString(map[key]);
}

}  // namespace

ParticipantRegistry::Issued ParticipantRegistry::createForEvent(const QString& eventId) {
    Issued issued{SUtil::createUuid(), newCredential()};
    participants_[issued.participantId] =
        Participant{issued.participantId, eventId, digest(issued.credential), std::nullopt};
    return issued;
}

QString ParticipantRegistry::issueCredential(const QString& participantId) {
    const QString credential = newCredential();
    // The index operator creates a missing participant with an empty event id, which marks it as
    // server-wide. A known participant keeps its event and its earlier public key until new keys
    // arrive.
    Participant& participant = participants_[participantId];
    participant.id = participantId;
    participant.credentialDigest = digest(credential);
    return credential;
}

std::optional<Rejection> ParticipantRegistry::submitKeys(const QString& participantId,
                                                         const QString& eventId,
                                                         const QString& credential,
                                                         const QString& publicKey) {
    const auto found = participants_.find(participantId);
    if (found == participants_.end()) {
        return Rejections::kUnknownParticipant;
    }
    Participant& participant = found->second;
    // A participant of another event gets the same rejection as a wrong credential.
    if (participant.eventId != eventId) {
        return Rejections::kCredentialInvalid;
    }
    const QString offered = digest(credential);
    // The digest is tested first because the comparison dereferences it; it is absent once the
    // credential has been used.
    if (!participant.credentialDigest ||
        !primitives::constantTimeEquals(participant.credentialDigest->toLatin1(),
                                        offered.toLatin1())) {
        return Rejections::kCredentialInvalid;
    }
    // Reached only after every check, so a refused attempt leaves the credential usable. A second
    // submission with it ends in kCredentialInvalid.
    participant.credentialDigest.reset();
    participant.publicKey = publicKey;
    return std::nullopt;
}

bool ParticipantRegistry::credentialPending(const QString& participantId,
                                            const QString& credential) const {
    const Participant* participant = find(participantId);
    // An absent digest compares unequal to any text, so a used credential is not pending.
    return participant != nullptr && participant->credentialDigest == digest(credential);
}

const Participant* ParticipantRegistry::find(const QString& participantId) const {
    const auto found = participants_.find(participantId);
    return found == participants_.end() ? nullptr : &found->second;
}

int ParticipantRegistry::keysSubmitted(const QString& eventId) const {
    int count = 0;
    for (const auto& [id, participant] : participants_) {
        count += participant.eventId == eventId && participant.publicKey ? 1 : 0;
    }
    return count;
}

Value ParticipantRegistry::toJson() const {
    Value json = Value::array();
    for (const auto& [id, participant] : participants_) {
        Value entry = {{"id", id.toStdString()}, {"event_id", participant.eventId.toStdString()}};
        // Absent values are left out instead of written as null; fromJson() reads the missing key
        // back as absent.
        if (participant.credentialDigest) {
            entry["credential_digest"] = participant.credentialDigest->toStdString();
        }
        if (participant.publicKey) {
            entry["public_key"] = participant.publicKey->toStdString();
        }
        json.push_back(std::move(entry));
    }
    return json;
}

void ParticipantRegistry::fromJson(const Value& json) {
    if (!json.is_array()) {
        return;
    }
    for (const Value& entry : json) {
        const QString id = optionalText(entry, "id").value_or(QString());
        // An entry without a usable id is skipped, and the rest still load.
        if (id.isEmpty()) {
            continue;
        }
        participants_[id] = Participant{id, optionalText(entry, "event_id").value_or(QString()),
                                        optionalText(entry, "credential_digest"),
                                        optionalText(entry, "public_key")};
    }
}
