#pragma once
// How an event's participation codes look: their characters, check length
// and the input mask of the code field.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QString>

class LotCodeRules {
public:
    static inline const QString kDefaultCharList =
        QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789");

    QString charList = kDefaultCharList;
    qint64 crcLength = 1;
    QString pattern;

    // Members of the wrong kind fail the read.
    [[nodiscard]] static Result<LotCodeRules> fromMap(const Value& map);
    // Whether the characters are all digits, so a numeric keyboard suits the code.
    [[nodiscard]] bool isNumeric() const;
};
