/*
 * Answers the messages of a demo voting server from a catalogue of groups, events and votings,
 * together with registries for lot codes, participants and ballots. The constructor sets up the
 * optional verification service and issues the start codes; handle() then checks signature and
 * sender key and passes each message to the handler for its type. A participant trades a lot code
 * for a credential, submits keys with it and can then vote, each step relying on what the one
 * before stored. The answer profile changes how replies are worded, not which checks run. toJson()
 * and fromJson() carry the changing state over a restart.
 */
#include "voting_server.h"

#include "catalogue_maps.h"
#include "core/crypt/my_aes_crypt.h"
#include "core/crypt/primitives.h"
#include "core/protocol/message_type/message_date.h"
#include "core/protocol/s_utils.h"
#include "strict_yaml.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

const QString kKeySubmission = QStringLiteral("key-submission");
// This is the AES block size in bytes, which is the length of the IV.
constexpr int kDepositIvLength = 16;
// When the organiser deposited the codes (shown by the client as their date).
const char* const kDepositDate = "2025-05-02T09:30:00+02:00";

// Several handlers of these types use senderId or senderKeys without a check. They rely on this
// list and on a signed message having both, so a new handler that does the same needs its type
// added here.
const QSet<QString>& signedOnly() {
    static const QSet<QString> types{
        QStringLiteral("participant-details-request"), QStringLiteral("lot-request"),
        QStringLiteral("lot-code-request"), kKeySubmission, QStringLiteral("ballot")};
    return types;
}

QString textOf(const Value& map, const char* key) {
    return SUtils::mapValueTextForm(map, key);
}

// Bytes from the secure source, one at a time, for the codes made at start.
quint8 secureByte() {
    return quint8(primitives::randomBytes(1).at(0));
}

// Serves two purposes: _votingList takes any other word as "no filter", while setVotingStatus and
// fromJson refuse to store it.
bool knownStatus(const QString& status) {
    return status == u"idle" || status == u"open" || status == u"closed" || status == u"finished";
}

}  // namespace

// The verification service gets a copy of the users but a reference to participants_, so
// credentials issued after a web login are the ones that _keySubmission checks.
VotingServer::VotingServer(DemoServerData data, Setup setup)
    : data_(std::move(data)), setup_(std::move(setup)) {
    if (data_.verification) {
        verification_ = std::make_unique<VerificationService>(
            data_.users, url() + QStringLiteral("/verify"), name(), participants_, setup_.changed);
    }
    _issueStartCodes();
}

// The authority includes a port if there is one: host "demo" with port 8080 and path "a" gives
// "demo:8080/a".
QString VotingServer::name() const {
    return QUrl(setup_.baseUrl).authority() + u'/' + data_.path;
}

Value VotingServer::serverListEntry(AnswerProfile profile) const {
    Value entry{{"name", name().toStdString()}, {"short_code", data_.shortCode.toStdString()}};
    if (profile == AnswerProfile::full) {
        entry["description"] = data_.description.toStdString();
    }
    // The address is sent in both profiles, since a client needs it to find the registration;
    // without the service the member is absent.
    if (verification_) {
        entry["key_manager"] = verification_->startUrl().toStdString();
    }
    return entry;
}

void VotingServer::_issueStartCodes() {
    for (const DemoGroup& group : data_.groups) {
        for (const DemoEvent& event : group.events) {
            // The event and its code rules are made known before any code is issued for it.
            lotCodes_.addEvent(event.id, event.lotCodeRules);
            // Each event has its own byte sequence, seeded with its path and id. Changing the
            // number of codes of one event therefore does not shift the codes of another.
            SeededBytes derived(setup_.seed, (data_.path + u'/' + event.id).toUtf8());
            // The second member is the part of the id after the last slash, so "org/2025/spring"
            // gives "spring". _event accepts the same short form after a "#".
            EventCodes codes{event.id, event.id.section(u'/', -1), {}, {}};
            codes.derived =
                lotCodes_.issue(event.id, event.lotCodes, [&derived] { return derived.next(); });
            // These codes come from the random source and so differ at each start, unlike the
            // derived ones.
            codes.fresh = lotCodes_.issue(event.id, setup_.freshCodesPerEvent, secureByte);
            readyCodes_.append(std::move(codes));
        }
    }
    // Deposits come after the loop above because their events must already be known to lotCodes_.
    // The seed text holds participant and event, which keeps each deposited code the same from
    // start to start.
    for (const DemoDeposit& deposit : data_.deposits) {
        SeededBytes derived(setup_.seed, (data_.path + QStringLiteral("/deposit/") +
                                          deposit.participantId + u'/' + deposit.eventId)
                                             .toUtf8());
        const QStringList code =
            lotCodes_.issue(deposit.eventId, 1, [&derived] { return derived.next(); });
        // If no code could be issued, the deposit is left out, and a request for it is answered
        // like one for a deposit that does not exist.
        if (!code.isEmpty()) {
            deposits_.append(
                {deposit.participantId, deposit.eventId, code.first(), deposit.wrongKey});
        }
    }
}

// The checks that hold for all types come first, then the type picks the handler. A message that
// needs a signature and has none is turned away before its content is looked at; a type that no
// branch knows ends in a rejection.
OrRejection<Value> VotingServer::handle(const IncomingMessage& message, AnswerProfile profile) {
    const QString& type = message.type;
    if (signedOnly().contains(type) && !message.isSigned) {
        return Rejections::kSignatureRequired;
    }
    // Whoever holds registered keys speaks with them; a key submission is the
    // one message that may bring new keys, on the strength of its credential.
    if (message.isSigned && type != kKeySubmission) {
        const Participant* sender = participants_.find(*message.senderId);
        // A sender who is unknown or has no key yet passes here; whether that is acceptable is
        // left to the handler. Once a key is stored, a message signed with another key is refused.
        if (sender != nullptr && sender->publicKey && *sender->publicKey != message.senderKeyText) {
            return Rejections::kForeignPublicKey;
        }
    }
    if (type == u"server-details-request") {
        return _serverDetails(profile);
    }
    if (type == u"group-list-request") {
        return _groupList(profile);
    }
    if (type == u"event-list-request") {
        return _eventList(message, profile);
    }
    if (type == u"event-details-request") {
        return _eventDetails(message, profile);
    }
    if (type == u"voting-list-request") {
        return _votingList(message, profile);
    }
    if (type == u"voting-details-request") {
        return _votingDetails(message, profile);
    }
    if (type == u"participant-details-request") {
        return _participantDetails(message, profile);
    }
    if (type == u"lot-request") {
        return _lot(message, profile);
    }
    if (type == u"lot-code-request") {
        return _lotCode(message, profile);
    }
    if (type == kKeySubmission) {
        return _keySubmission(message, profile);
    }
    if (type == u"ballot") {
        return _ballot(message, profile);
    }
    return Rejections::kUnknownMessageType;
}

OrRejection<Value> VotingServer::_serverDetails(AnswerProfile profile) const {
    // A client reads the community and the verification service from the
    // server data; only the latter decides anything.
    Value serverData = Value::object();
    if (profile == AnswerProfile::full) {
        serverData =
            Value{{"name", name().toStdString()}, {"community", data_.community.toStdString()}};
    }
    if (verification_) {
        serverData["key_manager"] = verification_->startUrl().toStdString();
    }
    return Value{{"Message-Type", "server-details"},
                 {"Public-Key", setup_.keys.publicKeysConcat().toStdString()},
                 {"Server-Data", std::move(serverData)},
                 {"Groups", _groups(profile)}};
}

OrRejection<Value> VotingServer::_groupList(AnswerProfile profile) const {
    return Value{{"Message-Type", "group-list"}, {"Groups", _groups(profile)}};
}

Value VotingServer::_groups(AnswerProfile profile) const {
    // Starting from an empty array makes a catalogue without groups come out as [] and not as
    // null.
    Value groups = Value::array();
    for (const DemoGroup& group : data_.groups) {
        groups.push_back(CatalogueMaps::groupMap(group, profile));
    }
    return groups;
}

// The group id must match exactly. The two Include flags are taken from the request and decide
// what eventMap adds to each event, while the deposit flag depends on who is asking.
OrRejection<Value> VotingServer::_eventList(const IncomingMessage& message,
                                            AnswerProfile profile) const {
    const QString groupId = textOf(message.map, "Group-Id");
    for (const DemoGroup& group : data_.groups) {
        if (group.id != groupId) {
            continue;
        }
        Value events = Value::array();
        for (const DemoEvent& event : group.events) {
            events.push_back(
                CatalogueMaps::eventMap(event,
                                        {SUtils::mapValueBool(message.map, "Include-Voting-Count"),
                                         SUtils::mapValueBool(message.map, "Include-Open-Votings"),
                                         _depositFlag(event.id, message.senderId), profile},
                                        ballots_));
        }
        if (profile == AnswerProfile::strict) {
            return Value{{"Message-Type", "event-list"}, {"Events", std::move(events)}};
        }
        return Value{{"Message-Type", "event-list"},
                     {"Group-Id", groupId.toStdString()},
                     {"Events", std::move(events)}};
    }
    return Rejections::kUnknownGroup;
}

OrRejection<Value> VotingServer::_eventDetails(const IncomingMessage& message,
                                               AnswerProfile profile) const {
    // The reference may be a short one such as "#spring", so the code after this uses event->id
    // and not the text of the request.
    const DemoEvent* event = _event(textOf(message.map, "Event-Id"));
    if (event == nullptr) {
        return Rejections::kUnknownEvent;
    }
    // The first two values stand where _eventList passes the request's Include flags: here the
    // voting count is always on and the open votings are off.
    const Value eventData = CatalogueMaps::eventMap(
        *event, {true, false, _depositFlag(event->id, message.senderId), profile}, ballots_);
    if (profile == AnswerProfile::strict) {
        // The counts of the event data say what a client shows; the votings
        // themselves come with the voting list.
        return Value{{"Message-Type", "event-details"}, {"Event-Data", eventData}};
    }
    Value votings = Value::array();
    for (const DemoVoting& voting : event->votings) {
        votings.push_back(CatalogueMaps::votingMap(*event, voting, ballots_, profile));
    }
    return Value{{"Message-Type", "event-details"},
                 {"Event-Data", eventData},
                 {"Participants",
                  {{"lots_created", lotCodes_.issuedCount(event->id)},
                   {"lots_redeemed", lotCodes_.redeemedCount(event->id)},
                   {"keys_submitted", participants_.keysSubmitted(event->id)}}},
                 {"Votings", std::move(votings)}};
}

OrRejection<Value> VotingServer::_votingList(const IncomingMessage& message,
                                             AnswerProfile profile) const {
    const DemoEvent* event = _event(textOf(message.map, "Event-Id"));
    if (event == nullptr) {
        return Rejections::kUnknownEvent;
    }
    const QString status = textOf(message.map, "Voting-Status");
    Value votings = Value::array();
    for (const DemoVoting& voting : event->votings) {
        // A missing or unknown status does not filter: "open" keeps only the open votings, while
        // an empty text or "foo" returns them all.
        if (!knownStatus(status) || voting.status == status) {
            votings.push_back(CatalogueMaps::votingMap(*event, voting, ballots_, profile));
        }
    }
    if (profile == AnswerProfile::strict) {
        // The strict profile sends the same votings from last to first.
        std::reverse(votings.begin(), votings.end());
        return Value{{"Message-Type", "voting-list"}, {"Votings", std::move(votings)}};
    }
    return Value{{"Message-Type", "voting-list"},
                 {"Event-Id", event->id.toStdString()},
                 {"Votings", std::move(votings)}};
}

OrRejection<Value> VotingServer::_votingDetails(const IncomingMessage& message,
                                                AnswerProfile profile) const {
    const DemoEvent* event = _event(textOf(message.map, "Event-Id"));
    if (event == nullptr) {
        return Rejections::kUnknownEvent;
    }
    const DemoVoting* voting = _voting(*event, textOf(message.map, "Voting-Id"));
    if (voting == nullptr) {
        return Rejections::kUnknownVoting;
    }
    // The strict answer holds nothing but the options; the other data of the voting reach such a
    // client through the voting list.
    if (profile == AnswerProfile::strict) {
        return Value{{"Message-Type", "voting-details"},
                     {"Voting-Data", {{"options", CatalogueMaps::optionList(*voting, profile)}}}};
    }
    return Value{{"Message-Type", "voting-details"},
                 {"Event-Id", event->id.toStdString()},
                 {"Voting-Data", CatalogueMaps::votingMap(*event, *voting, ballots_, profile,
                                                          CatalogueMaps::Use::details)}};
}

// Members without a value are left out instead of being sent empty. In the strict profile only the
// key can remain, so a participant without a key gets an empty object.
OrRejection<Value> VotingServer::_participantDetails(const IncomingMessage& message,
                                                     AnswerProfile profile) const {
    const Participant* participant = participants_.find(textOf(message.map, "Participant-Id"));
    if (participant == nullptr) {
        return Rejections::kUnknownParticipant;
    }
    Value data = Value::object();
    if (profile == AnswerProfile::full) {
        data["participant_id"] = participant->id.toStdString();
    }
    if (!participant->eventId.isEmpty() && profile == AnswerProfile::full) {
        data["event_id"] = participant->eventId.toStdString();
    }
    if (participant->publicKey) {
        data["public_key"] = participant->publicKey->toStdString();
    }
    return Value{{"Message-Type", "participant-details"}, {"Participant-Data", std::move(data)}};
}

// Turns a lot code into a new participant with a credential. The code is checked before the
// participant is created, so a refused code leaves nothing behind, and it is redeemed afterwards
// because redeeming needs the new participant's id.
OrRejection<Value> VotingServer::_lot(const IncomingMessage& message, AnswerProfile profile) {
    const DemoEvent* event = _event(textOf(message.map, "Event-Id"));
    if (event == nullptr) {
        return Rejections::kUnknownEvent;
    }
    OrRejection<QString> code = _decrypt(message, "Lot-Code~");
    if (const auto* rejection = std::get_if<Rejection>(&code)) {
        return *rejection;
    }
    // Blanks or line ends around the decrypted code are dropped, so they do not make a valid code
    // fail.
    const QString lotCode = std::get<QString>(code).trimmed();
    if (const std::optional<Rejection> refused = lotCodes_.check(event->id, lotCode)) {
        return *refused;
    }
    const ParticipantRegistry::Issued issued = participants_.createForEvent(event->id);
    lotCodes_.redeem(lotCode, issued.participantId);
    // Reported once both the new participant and the redeemed code are in place, so that what gets
    // saved holds the two together.
    setup_.changed();
    // Plain scalars: the client reads the credential as text by putting a
    // letter in front of it, which a quoted value would not survive.
    const QString content =
        profile == AnswerProfile::strict
            ? StrictYaml::write(Value{{"credential", issued.credential.toStdString()},
                                      {"participant_id", issued.participantId.toStdString()}},
                                true)
            : QStringLiteral("participant_id: ") + issued.participantId +
                  QStringLiteral("\ncredential: ") + issued.credential;
    // senderKeys can be used unchecked here, since _decrypt has already rejected a message without
    // them.
    Result<QString> encrypted =
        MyAesCrypt::encryptMessage(setup_.keys.x, content, message.senderKeys->x);
    if (!encrypted) {
        return Rejections::kUndecryptable;
    }
    if (profile == AnswerProfile::strict) {
        return Value{{"Message-Type", "lot"}, {"Lot-Content~", encrypted->toStdString()}};
    }
    return Value{{"Message-Type", "lot"},
                 {"Event-Id", event->id.toStdString()},
                 {"Lot-Content~", encrypted->toStdString()}};
}

OrRejection<Value> VotingServer::_lotCode(const IncomingMessage& message,
                                          AnswerProfile profile) const {
    const Participant* participant = participants_.find(*message.senderId);
    // Deposits are for participants who belong to no single event and have already submitted keys.
    // One created from a lot code has an event id and is refused here.
    if (participant == nullptr || !participant->eventId.isEmpty() || !participant->publicKey) {
        return Rejections::kUnknownParticipant;
    }
    const DemoEvent* event = _event(textOf(message.map, "Event-Id"));
    if (event == nullptr) {
        return Rejections::kUnknownEvent;
    }
    for (const Deposit& deposit : deposits_) {
        if (deposit.participantId != participant->id || deposit.eventId != event->id) {
            continue;
        }
        // A deposit marked wrongKey is encrypted to a key that is not the sender's, which gives
        // the client a text it cannot open. The IV below is derived for the same recipient, so it
        // has to be chosen first.
        const PublicKeyX recipient = deposit.wrongKey ? setup_.outsiderKey : message.senderKeys->x;
        Result<QString> encrypted = MyAesCrypt::encryptMessageWithIv(
            _depositIv(deposit, recipient), setup_.organiserKeys.x, deposit.code, recipient);
        if (!encrypted) {
            return Rejections::kUndecryptable;
        }
        if (profile == AnswerProfile::strict) {
            // Without a date the client takes the time of its request.
            return Value{
                {"Message-Type", "lot-code"},
                {"Lot-Code~", encrypted->toStdString()},
                {"Original-Sender", "organiser-" + data_.path.toStdString()},
                {"Original-Public-Key", setup_.organiserKeys.publicKeysConcat().toStdString()}};
        }
        return Value{{"Message-Type", "lot-code"},
                     {"Event-Id", event->id.toStdString()},
                     {"Lot-Code~", encrypted->toStdString()},
                     {"Original-Sender", "organiser-" + data_.path.toStdString()},
                     {"Original-Public-Key", setup_.organiserKeys.publicKeysConcat().toStdString()},
                     {"Date", kDepositDate}};
    }
    return Rejections::kNoDeposit;
}

// Binds the sender's keys to a participant on the strength of a credential. With an Event-Id the
// participant belongs to that event; without one it must come from the verification service, so a
// server that has none rejects the message.
OrRejection<Value> VotingServer::_keySubmission(const IncomingMessage& message,
                                                AnswerProfile profile) {
    OrRejection<QString> credential = _decrypt(message, "Credential~");
    if (const auto* rejection = std::get_if<Rejection>(&credential)) {
        return *rejection;
    }
    QString eventId;
    if (message.map.contains("Event-Id")) {
        const DemoEvent* event = _event(textOf(message.map, "Event-Id"));
        if (event == nullptr) {
            return Rejections::kUnknownEvent;
        }
        // The full id is taken from the catalogue, because the request may have used the short
        // form and submitKeys gets this text.
        eventId = event->id;
    } else if (!verification_) {
        return Rejections::kNoVerificationService;
    }
    // The stored text is the same senderKeyText that handle() compares on later messages, so from
    // then on the participant has to use these keys.
    if (const std::optional<Rejection> refused = participants_.submitKeys(
            *message.senderId, eventId, std::get<QString>(credential).trimmed(),
            message.senderKeyText)) {
        return *refused;
    }
    setup_.changed();
    if (profile == AnswerProfile::strict) {
        return Value{{"Message-Type", "key-submission-receipt"}};
    }
    Value answer{{"Message-Type", "key-submission-receipt"},
                 {"Participant-Id", message.senderId->toStdString()}};
    if (!eventId.isEmpty()) {
        answer["Event-Id"] = eventId.toStdString();
    }
    return answer;
}

// The checks run from the event to the voting, the participant, the voting's status and at last
// the content. Someone who does not belong to the event is therefore refused as such even if the
// voting is closed.
OrRejection<Value> VotingServer::_ballot(const IncomingMessage& message, AnswerProfile profile) {
    const DemoEvent* event = _event(textOf(message.map, "Event-Id"));
    if (event == nullptr) {
        return Rejections::kUnknownEvent;
    }
    const DemoVoting* voting = _voting(*event, textOf(message.map, "Voting-Id"));
    if (voting == nullptr) {
        return Rejections::kUnknownVoting;
    }
    const Participant* participant = participants_.find(*message.senderId);
    // The participant must belong to this very event. One from the verification service has no
    // event id and so cannot vote until a lot code has made it a participant of the event.
    if (participant == nullptr || participant->eventId != event->id || !participant->publicKey) {
        return Rejections::kNotAParticipant;
    }
    if (voting->status != u"open") {
        return Rejections::kVotingNotOpen;
    }
    // contains() is asked first because reading a missing key from a const map is not allowed. A
    // missing member becomes null, and validate() decides whether that is acceptable.
    const Value votes = message.map.contains("Votes") ? message.map["Votes"] : Value();
    const Value comment = message.map.contains("Comment") ? message.map["Comment"] : Value();
    if (const std::optional<Rejection> refused = BallotBox::validate(*voting, votes, comment)) {
        return *refused;
    }
    StoredBallot ballot{event->id, voting->id,   participant->id,
                        votes,     std::nullopt, toQString(messageDate())};
    // A comment that is missing and one sent as null are treated alike: the ballot is stored
    // without a comment.
    if (!comment.is_null()) {
        ballot.comment = SUtils::textForm(comment).trimmed();
    }
    // store() tells whether an earlier ballot was replaced, which the full receipt passes on to
    // the client.
    const bool replaced = ballots_.store(std::move(ballot));
    setup_.changed();
    if (profile == AnswerProfile::strict) {
        return Value{{"Message-Type", "ballot-receipt"}};
    }
    return Value{{"Message-Type", "ballot-receipt"},
                 {"Event-Id", event->id.toStdString()},
                 {"Voting-Id", voting->id.toStdString()},
                 {"Replaced", replaced}};
}

DemoEvent* VotingServer::_event(const QString& reference) {
    // as_const picks the const overload; without it the method would call itself forever. Casting
    // the const away again is allowed because data_ itself is not const in this method.
    return const_cast<DemoEvent*>(std::as_const(*this)._event(reference));
}

// Example: "'#Spring'" loses its quotes, then the "#", and "Spring" matches the event
// "org/spring", since short names ignore case. Without "#" the whole id must match exactly. The
// first match in catalogue order wins, and nullptr means there is none.
const DemoEvent* VotingServer::_event(const QString& reference) const {
    // A short code's event part arrives as "#name"; a writer that quotes the
    // client's "'#name'" hands over the single quotes too.
    QString unquoted = reference.trimmed();
    // A lone quote is both the first and the last character; the size check keeps it from being
    // taken for a pair.
    if (unquoted.size() >= 2 && unquoted.startsWith(u'\'') && unquoted.endsWith(u'\'')) {
        unquoted = unquoted.mid(1, unquoted.size() - 2);
    }
    const bool shortReference = unquoted.startsWith(u'#');
    const QString wanted = shortReference ? unquoted.mid(1) : unquoted;
    for (const DemoGroup& group : data_.groups) {
        for (const DemoEvent& event : group.events) {
            if (shortReference
                    ? event.id.section(u'/', -1).compare(wanted, Qt::CaseInsensitive) == 0
                    : event.id == wanted) {
                return &event;
            }
        }
    }
    return nullptr;
}

// Voting ids are looked up within one event only, so two events may use the same id. The pointer
// refers into the event that was passed in and is valid only as long as its list is unchanged.
const DemoVoting* VotingServer::_voting(const DemoEvent& event, const QString& id) {
    for (const DemoVoting& voting : event.votings) {
        if (voting.id == id) {
            return &voting;
        }
    }
    return nullptr;
}

// The recipient's key is part of the seed text, so a participant who submits new keys gets a
// different IV, while the same key gives the same one each time. 16 bytes make 24 Base64
// characters.
QString VotingServer::_depositIv(const Deposit& deposit, const PublicKeyX& recipient) const {
    // The organiser encrypts a deposited code once, and the server hands out
    // that very text on every request: a client recognises a deposit it
    // cannot decrypt by its text. The IV is derived like the codes, so the
    // text is also the same after a restart.
    SeededBytes derived(
        setup_.seed, (data_.path + QStringLiteral("/deposit-iv/") + deposit.participantId + u'/' +
                      deposit.eventId + u'/' + QString::fromLatin1(recipient.bytes.toBase64()))
                         .toUtf8());
    QByteArray iv;
    for (int i = 0; i < kDepositIvLength; ++i) {
        iv.append(char(derived.next()));
    }
    return QString::fromLatin1(iv.toBase64());
}

// If an event has one deposit, for p1, then p1 gets true and another known participant p2 gets
// false, while an unknown sender or a request without one gets true.
bool VotingServer::_depositFlag(const QString& eventId,
                                const std::optional<QString>& participantId) const {
    // A sender that names a known participant learns about its own deposits;
    // without one the flag tells whether the event has deposits at all.
    const bool known = participantId && participants_.find(*participantId) != nullptr;
    for (const Deposit& deposit : deposits_) {
        if (deposit.eventId == eventId && (!known || deposit.participantId == *participantId)) {
            return true;
        }
    }
    return false;
}

// Missing keys, a missing member and a failed decryption all give the same rejection. When a text
// is returned, the message is certain to have senderKeys, which _lot relies on.
OrRejection<QString> VotingServer::_decrypt(const IncomingMessage& message, const char* key) const {
    if (!message.senderKeys || !message.map.contains(key)) {
        return Rejections::kUndecryptable;
    }
    Result<QString> clear = MyAesCrypt::decryptMessage(
        setup_.keys.x, toQString(message.map[key]).trimmed(), message.senderKeys->x);
    if (!clear) {
        return Rejections::kUndecryptable;
    }
    return *clear;
}

// The status is changed in the catalogue itself, so the next request sees it. An unknown event,
// voting or status changes nothing and gives false; setting the status a voting already has still
// counts as a change.
bool VotingServer::setVotingStatus(const QString& eventId, const QString& votingId,
                                   const QString& status) {
    DemoEvent* event = _event(eventId);
    if (event == nullptr || !knownStatus(status)) {
        return false;
    }
    for (DemoVoting& voting : event->votings) {
        if (voting.id == votingId) {
            voting.status = status;
            setup_.changed();
            return true;
        }
    }
    return false;
}

bool VotingServer::setListedOptions(const QString& eventId, const QString& votingId, bool listed) {
    DemoEvent* event = _event(eventId);
    if (event == nullptr) {
        return false;
    }
    for (DemoVoting& voting : event->votings) {
        if (voting.id == votingId) {
            // The stored flag has the opposite sense: listed = false sets it to true. It is not
            // part of toJson(), so no change is reported and the setting lasts until the server
            // restarts.
            voting.listedWithoutOptions = !listed;
            return true;
        }
    }
    return false;
}

// These codes are random like the fresh ones at the start. An unknown event gives an empty list,
// so the caller cannot tell it from an event for which no code was issued.
QStringList VotingServer::issueCodes(const QString& eventId, int count) {
    const DemoEvent* event = _event(eventId);
    return event == nullptr ? QStringList() : lotCodes_.issue(event->id, count, secureByte);
}

Value VotingServer::toJson() const {
    Value statuses = Value::object();
    for (const DemoGroup& group : data_.groups) {
        for (const DemoEvent& event : group.events) {
            for (const DemoVoting& voting : event.votings) {
                // The key joins both ids, for example "org/spring|v1", because a voting id alone
                // need not be unique across events. fromJson must build it in the same way.
                statuses[(event.id + u'|' + voting.id).toStdString()] = voting.status.toStdString();
            }
        }
    }
    Value json{{"participants", participants_.toJson()},
               {"redeemed_codes", lotCodes_.toJson()},
               {"ballots", ballots_.toJson()},
               {"voting_status", std::move(statuses)}};
    if (verification_) {
        json["verification"] = verification_->toJson();
    }
    return json;
}

void VotingServer::fromJson(const Value& json) {
    if (!json.is_object()) {
        return;
    }
    // A missing part is passed on as null, so state saved without it can still be loaded.
    participants_.fromJson(json.value("participants", Value()));
    lotCodes_.fromJson(json.value("redeemed_codes", Value()));
    ballots_.fromJson(json.value("ballots", Value()));
    if (verification_) {
        verification_->fromJson(json.value("verification", Value()));
    }
    const Value statuses = json.value("voting_status", Value());
    if (!statuses.is_object()) {
        return;
    }
    // The catalogue leads the loop: a saved status whose voting no longer exists is ignored, and a
    // voting without a saved or known status keeps the one from the catalogue.
    for (DemoGroup& group : data_.groups) {
        for (DemoEvent& event : group.events) {
            for (DemoVoting& voting : event.votings) {
                const std::string key = (event.id + u'|' + voting.id).toStdString();
                if (statuses.contains(key) && knownStatus(toQString(statuses[key]))) {
                    voting.status = toQString(statuses[key]);
                }
            }
        }
    }
}
