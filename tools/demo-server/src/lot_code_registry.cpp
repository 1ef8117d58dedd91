/*
 * Keeps the issued codes per event in plain text and the redeemed ones as digests in one table
 * shared by all events. An event has to be added before codes can be issued for it, and check() is
 * meant to pass before redeem(), which looks at nothing itself. The saved JSON holds the redeemed
 * digests alone, so after a restart the codes have to be issued again before check() can recognise
 * them.
 */
#include "lot_code_registry.h"

#include "core/crypt/my_ec_crypt.h"

void LotCodeRegistry::addEvent(const QString& eventId, const Value& lotCodeRules) {
    // emplace leaves an existing entry alone, so adding the same id again keeps the first rules
    // and the codes issued so far.
    events_.emplace(eventId, EventCodes{LotCodeFormat(lotCodeRules), {}});
}

QStringList LotCodeRegistry::issue(const QString& eventId, int count,
                                   const std::function<quint8()>& nextByte) {
    const auto event = events_.find(eventId);
    if (event == events_.end()) {
        return {};
    }
    QStringList issued;
    for (int i = 0; i < count; ++i) {
        const QString code = event->second.format.make(nextByte);
        // An empty code ends the run early; the caller then gets fewer than `count` codes, and
        // those already made stay issued.
        if (code.isEmpty()) {
            break;
        }
        event->second.codes.append(code);
        issued.append(code);
    }
    return issued;
}

std::optional<Rejection> LotCodeRegistry::check(const QString& eventId, const QString& code) const {
    const auto event = events_.find(eventId);
    if (event == events_.end()) {
        return Rejections::kUnknownEvent;
    }
    const std::optional<QString> owner = _eventOf(code);
    if (owner == eventId) {
        return redeemedBy_.contains(_digest(code)) ? std::optional(Rejections::kLotCodeRedeemed)
                                                   : std::nullopt;
    }
    if (owner) {
        return Rejections::kLotCodeOfOtherEvent;
    }
    // No event issued this code, so the format serves only to pick the most helpful reason.
    switch (event->second.format.check(code)) {
        case LotCodeFormat::Check::malformed:
            return Rejections::kLotCodeMalformed;
        case LotCodeFormat::Check::checkDigitWrong:
            return Rejections::kCheckDigitWrong;
        case LotCodeFormat::Check::ok:
            break;
    }
    return Rejections::kUnknownLotCode;
}

void LotCodeRegistry::redeem(const QString& code, const QString& participantId) {
    redeemedBy_.insert(_digest(code), participantId);
}

int LotCodeRegistry::issuedCount(const QString& eventId) const {
    const auto event = events_.find(eventId);
    return event == events_.end() ? 0 : int(event->second.codes.size());
}

int LotCodeRegistry::redeemedCount(const QString& eventId) const {
    const auto event = events_.find(eventId);
    if (event == events_.end()) {
        return 0;
    }
    int count = 0;
    // A digest does not tell its event, so the count starts from the event's own codes.
    for (const QString& code : event->second.codes) {
        count += redeemedBy_.contains(_digest(code)) ? 1 : 0;
    }
    return count;
}

Value LotCodeRegistry::toJson() const {
    Value json = Value::object();
    for (auto it = redeemedBy_.cbegin(); it != redeemedBy_.cend(); ++it) {
        json[it.key().toStdString()] = it.value().toStdString();
    }
    return json;
}

void LotCodeRegistry::fromJson(const Value& json) {
    if (!json.is_object()) {
        return;
    }
    for (const auto& [digest, participant] : json.items()) {
        // Restored entries are merged into the table; an entry with the same digest is
        // overwritten.
        redeemedBy_.insert(QString::fromStdString(digest), toQString(participant));
    }
}

QString LotCodeRegistry::_digest(const QString& code) {
    return MyEcCrypt::hashSha256AsB64(code.toUtf8());
}

std::optional<QString> LotCodeRegistry::_eventOf(const QString& code) const {
    for (const auto& [eventId, event] : events_) {
        if (event.codes.contains(code)) {
            return eventId;
        }
    }
    return std::nullopt;
}
