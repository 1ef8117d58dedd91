/*
 * Fills an event from server answers and keeps its votings, their order and their counts per
 * status in step. A details answer passes from sEventDetailsRequest to _readDetails, which reads
 * it into a copy through fromMap, counts the listed votings, takes the copy over and sorts. A list
 * request only replaces the votings and leaves counts and sort order alone. Parse errors are
 * logged and put into the returned response, so callers find network and reading failures in one
 * place.
 */
#include "core/objects/voting_event.h"

#include "core/objects/credential_rules.h"
#include "core/objects/event_details_request.h"
#include "core/objects/map_kinds.h"
#include "core/objects/naming_rules.h"
#include "core/protocol/http_controller.h"
#include "core/protocol/message_type/voting_list_request.h"
#include "core/protocol/s_utils.h"
#include "core/utils/log.h"

#include <algorithm>
#include <iterator>

namespace {

const QString kTag = QStringLiteral("VotingEvent");

// The map under `key` read by `read`; an empty map when the key is missing.
template <typename T>
Result<T> readMember(const Value& map, std::string_view key, Result<T> (*read)(const Value&)) {
    auto member = SUtils::mapValueMap(map, key);
    if (!member) {
        return Result<T>::failure(member.error());
    }
    return read(*member);
}

// One voting that cannot be read fails the whole list, unlike a broken option inside a voting,
// which is skipped. Callers make sure that `list` is an array.
Result<std::vector<std::shared_ptr<Voting>>> readVotings(const Value& list) {
    using R = Result<std::vector<std::shared_ptr<Voting>>>;
    std::vector<std::shared_ptr<Voting>> votings;
    votings.reserve(list.size());
    for (const Value& element : list) {
        auto voting = Voting::fromMap(element);
        if (!voting) {
            return R::failure(voting.error());
        }
        votings.push_back(std::move(voting).value());
    }
    return votings;
}

}  // namespace

VotingEvent::VotingEvent(QString id) : id(std::move(id)), date(QDateTime::currentDateTime()) {}

Result<std::shared_ptr<VotingEvent>> VotingEvent::fromMap(const Value& map,
                                                          std::shared_ptr<VotingEvent> event) {
    using R = Result<std::shared_ptr<VotingEvent>>;
    if (!map.is_object()) {
        return R::failure(QStringLiteral("the event is not a map"));
    }
    // Only a new event needs its id read up front, for the constructor; a given event skips this
    // check.
    if (!event) {
        auto id = SUtils::mapValueText(map, "id");
        if (!id) {
            return R::failure(id.error());
        }
        event = std::make_shared<VotingEvent>(*id);
    }
    // Checked for their kind only; the event does not store these values.
    if (auto checked = checkMapKinds(map, {{"estimated_turnout", MapKind::Integer},
                                           {"created_on", MapKind::Time},
                                           {"modified_on", MapKind::Time}});
        !checked) {
        return R::failure(checked.error());
    }
    auto date = SUtils::mapParseDateTime(map, "date");
    if (!date) {
        return R::failure(date.error());
    }
    auto lotCodeRules = readMember<LotCodeRules>(map, "lot_code_rules", &LotCodeRules::fromMap);
    if (!lotCodeRules) {
        return R::failure(lotCodeRules.error());
    }
    // Naming and credential rules are read just to see that they can be: the results are dropped,
    // but an error still fails the event.
    if (auto naming = readMember<NamingRules>(map, "naming_rules", &NamingRules::fromMap);
        !naming) {
        return R::failure(naming.error());
    }
    if (auto credential =
            readMember<CredentialRules>(map, "credential_rules", &CredentialRules::fromMap);
        !credential) {
        return R::failure(credential.error());
    }
    auto votingCount = readMember<VotingCount>(map, "voting_count", &VotingCount::fromMap);
    if (!votingCount) {
        return R::failure(votingCount.error());
    }
    // Collected apart from the event, so that a failure further down has not yet added anything to
    // it.
    std::vector<std::shared_ptr<Voting>> openVotings;
    if (const Value* list = memberOf(map, "open_votings"); list && list->is_array()) {
        Log::d(kTag, QStringLiteral("openVotings: ") + SUtils::textForm(*list));
        auto read = readVotings(*list);
        if (!read) {
            return R::failure(read.error());
        }
        openVotings = std::move(read).value();
    }
    auto clientData = ClientData::fromYaml(SUtils::mapValue(map, "client_data"));
    // The one failure that does not end the read: it is logged here, and the event gets empty
    // client data at the end.
    if (!clientData) {
        Log::w(kTag, QStringLiteral("fromMap; error: ") + clientData.error() +
                         QStringLiteral(" => Setting clientData = ClientData()"));
    }

    // Everything has been read: only now is the event changed, so a map that
    // cannot be read leaves it as it was.
    event->id = SUtils::mapValueTextForm(map, "id");
    event->name = SUtils::mapValueTextForm(map, "name");
    event->lotCodeDeposited = SUtils::mapValueBool(map, "lot_code_deposited");
    // A date that reads without error but is not valid is stored as none, so a set date is a valid
    // one.
    event->date = date->isValid() ? std::optional<QDateTime>(*date) : std::nullopt;
    event->lotCodeRules = std::move(lotCodeRules).value();
    event->votingCount = *votingCount;
    // Appends to whatever votings the given event already holds; clearing or replacing them is up
    // to the caller, as _readDetails does.
    for (auto& voting : openVotings) {
        event->votings.push_back(std::move(voting));
    }
    event->clientData = clientData ? std::move(clientData).value() : ClientData{};
    return event;
}

QCoro::Task<ServerResponse> VotingEvent::sEventDetailsRequest(std::shared_ptr<ApiServer> server,
                                                              std::shared_ptr<Account> account) {
    // Keeps an event owned by a shared_ptr alive until the answer is read.
    const auto self = weak_from_this().lock();
    HttpController controller;
    ServerResponse response =
        co_await controller.serverRequest(eventDetailsRequest(*this), account, server);
    // The body is dereferenced only after this check has passed.
    if (!response.isOk(QStringLiteral("sEventDetailsRequest"))) {
        co_return response;
    }
    const Value& body = *response.bodyMap;
    const auto eventData = body.find("Event-Data");
    if (eventData == body.end()) {
        Log::e(kTag, QStringLiteral("sEventDetailsRequest -> Missing Key 'Event-Data'"));
        // Setting the message turns an answer that arrived well but lacks its data into one the
        // caller sees as an error.
        response.setErrorMessage(
            QStringLiteral("Missing Key 'Event-Data' in serverResponse.bodyMap"));
        co_return response;
    }
    // On failure the event still has its former content, and the response carries the reason.
    if (Status read = _readDetails(body); !read) {
        Log::e(kTag, QStringLiteral("sEventDetailsRequest: ") + read.error());
        response.setErrorMessage(read.error());
    }
    co_return response;
}

// Works in three stages: check the answer's parts, fill a copy, then move the copy into this
// event. The move does not touch the ownership behind weak_from_this, so shared pointers to this
// event stay valid and see the new content.
Status VotingEvent::_readDetails(const Value& body) {
    const Value* eventData = memberOf(body, "Event-Data");
    if (eventData == nullptr) {
        return Status::failure(
            QStringLiteral("Missing Key 'Event-Data' in serverResponse.bodyMap"));
    }
    auto participants = SUtils::mapValueMap(body, "Participants");
    if (!participants) {
        return Status::failure(participants.error());
    }
    // The participant figures are checked but not kept; a wrong kind among them rejects the whole
    // answer.
    if (auto checked = checkMapKinds(*participants, {{"lots_created", MapKind::Integer},
                                                     {"lots_redeemed", MapKind::Integer},
                                                     {"keys_submitted", MapKind::Integer}});
        !checked) {
        return checked;
    }
    const Value* list = memberOf(body, "Votings");
    // A missing list is read as an empty one, so such an answer leaves the event without votings;
    // a member of another kind is an error.
    if (list != nullptr && !list->is_array()) {
        return Status::failure(QStringLiteral("Votings is not a list"));
    }
    auto read = readVotings(list ? *list : Value::array());
    if (!read) {
        return Status::failure(read.error());
    }
    // The event is read into a copy so that an answer that cannot be read
    // leaves this event as it was.
    auto next = std::make_shared<VotingEvent>(*this);
    // fromMap also appends the event data's "open_votings" to the copied votings. That has no
    // lasting effect, as the list read above replaces them all.
    if (auto filled = fromMap(*eventData, next); !filled) {
        return Status::failure(filled.error());
    }
    Log::d(kTag, QStringLiteral("sEventDetailsRequest: votings: %1").arg(read->size()));
    next->votings = std::move(read).value();
    // A listed voting is what the user sees, so the list's statuses are the
    // counts; an answer that lists none keeps the counts of the event data.
    if (!next->votings.empty()) {
        // Starts again from zero so the counts of the event data are not added to. A list with the
        // statuses open, open and closed gives open 2, closed 1 and 0 for the others.
        next->votingCount = VotingCount{};
        for (const auto& voting : next->votings) {
            next->_countStatus(voting->status);
        }
    }
    *this = std::move(*next);
    // Must come after the move, since it sorts this event's votings by the sort order that arrived
    // with the new client data.
    _sortVotingList();
    return success();
}

// A status outside these four is not counted, so the sum of the counts can be smaller than the
// number of votings.
void VotingEvent::_countStatus(const QString& status) {
    if (status == QStringLiteral("open")) {
        ++votingCount.open;
    } else if (status == QStringLiteral("idle")) {
        ++votingCount.idle;
    } else if (status == QStringLiteral("closed")) {
        ++votingCount.closed;
    } else if (status == QStringLiteral("finished")) {
        ++votingCount.finished;
    }
}

QCoro::Task<ServerResponse> VotingEvent::sVotingListRequest(std::shared_ptr<ApiServer> server,
                                                            std::shared_ptr<Account> account) {
    const auto self = weak_from_this().lock();
    // Emptied before the request goes out, so the event has no votings while it waits, and none
    // after an answer that fails.
    votings.clear();
    HttpController controller;
    ServerResponse response =
        co_await controller.serverRequest(votingListRequest(id), account, server);
    // An answer without "Votings" is returned as it came, with no error set.
    if (!response.isOk(QStringLiteral("sVotingListRequest")) ||
        !response.bodyMap->contains("Votings")) {
        co_return response;
    }
    const Value* list = memberOf(*response.bodyMap, "Votings");
    auto read = !list || list->is_array() ? readVotings(list ? *list : Value::array())
                                          : Result<std::vector<std::shared_ptr<Voting>>>::failure(
                                                QStringLiteral("Votings is not a list"));
    if (!read) {
        Log::e(kTag, QStringLiteral("sVotingListRequest: ") + read.error());
        response.setErrorMessage(read.error());
        co_return response;
    }
    Log::d(kTag, QStringLiteral("sVotingListRequest; _votingsList: %1").arg(read->size()));
    for (auto& voting : *read) {
        votings.push_back(std::move(voting));
    }
    co_return response;
}

void VotingEvent::_sortVotingList() {
    // Without votings the stored order is kept; going on would let updateClientDataVotingOrder
    // erase it.
    if (votings.empty()) {
        return;
    }
    // The votings the order names come first, in its order; entries that name
    // no voting take no place, and the others keep their order behind them.
    auto unplaced = votings.begin();
    for (const QString& id : clientData.votingSortOrder) {
        // The search starts behind the placed votings, so an id repeated in the order does not
        // move its voting a second time.
        const auto found = std::find_if(unplaced, votings.end(),
                                        [&id](const auto& voting) { return voting->id == id; });
        if (found == votings.end()) {
            continue;
        }
        // Rotating moves the found voting forward and shifts those between by one; a swap would
        // break the order of the unnamed ones.
        std::rotate(unplaced, found, std::next(found));
        ++unplaced;
    }
    // Has to wait until the loop ends, because it clears the very list the loop walks through.
    // Afterwards the order names each voting present and no id without one.
    updateClientDataVotingOrder();
}

// Makes the stored order mirror the votings vector; call it after moving votings by hand, or the
// next sort brings back the former order.
void VotingEvent::updateClientDataVotingOrder() {
    clientData.votingSortOrder.clear();
    for (const auto& voting : votings) {
        clientData.votingSortOrder.append(voting->id);
    }
}
