#pragma once
// The participation codes of one voting server: the codes each event issued
// (derived from the seed, made at start, deposited for a participant) and
// which of them were redeemed. Redeemed codes are remembered by their SHA-256
// digest only.

#include "core/protocol/value.h"
#include "lot_code_format.h"
#include "rejection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class LotCodeRegistry {
public:
    void addEvent(const QString& eventId, const Value& lotCodeRules);

    // Issues `count` new codes for the event, drawn from `nextByte`.
    QStringList issue(const QString& eventId, int count, const std::function<quint8()>& nextByte);

    // Whether `code` may be redeemed for `eventId`, and why not. The checks
    // run from the most specific cause to the least: an issued code that was
    // redeemed, a code of another event, a code of the wrong shape, a wrong
    // check digit, a well-formed code that was never issued.
    [[nodiscard]] std::optional<Rejection> check(const QString& eventId, const QString& code) const;
    // Marks an issued code as redeemed by `participantId`.
    void redeem(const QString& code, const QString& participantId);

    [[nodiscard]] int issuedCount(const QString& eventId) const;
    [[nodiscard]] int redeemedCount(const QString& eventId) const;

    [[nodiscard]] Value toJson() const;
    void fromJson(const Value& json);

private:
    struct EventCodes {
        LotCodeFormat format;
        QStringList codes;
    };
    [[nodiscard]] static QString _digest(const QString& code);
    [[nodiscard]] std::optional<QString> _eventOf(const QString& code) const;

    std::map<QString, EventCodes> events_;
    QHash<QString, QString> redeemedBy_;  // code digest -> participant id
};
