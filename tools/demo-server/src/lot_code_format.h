#pragma once
// The shape of an event's participation codes, from its lot code rules: a
// pattern of placeholders ("#" any character of the list, "0" a digit) and
// separators, ending in check digits. Makes codes and tells what is wrong
// with a typed one.
//
// The check digits are the ones the client tests: the last digits of the
// CRC-32 over every character but the last. With more than one check digit
// the first ones are covered by the CRC themselves; codes are made so that
// they pass exactly this test.

#include "core/protocol/value.h"

#include <QByteArray>
#include <QString>

#include <functional>

class LotCodeFormat {
public:
    enum class Check { ok, malformed, checkDigitWrong };

    explicit LotCodeFormat(const Value& lotCodeRules);

    [[nodiscard]] const QString& pattern() const { return pattern_; }
    [[nodiscard]] int crcLength() const { return crcLength_; }

    // A new code. `nextByte` supplies the randomness: a seeded stream gives
    // the same codes on every start, the secure source fresh ones.
    [[nodiscard]] QString make(const std::function<quint8()>& nextByte) const;

    [[nodiscard]] Check check(const QString& code) const;

private:
    [[nodiscard]] bool _shapeMatches(const QString& code) const;

    QString pattern_;
    QString charList_;
    int crcLength_ = 1;
};

// A reproducible byte stream: HMAC-SHA256 of the seed over a label and a
// block counter.
class SeededBytes {
public:
    SeededBytes(QByteArray seed, QByteArray label)
        : seed_(std::move(seed)), label_(std::move(label)) {}
    [[nodiscard]] quint8 next();

private:
    QByteArray seed_;
    QByteArray label_;
    QByteArray block_;
    qsizetype used_ = 0;
    quint32 counter_ = 0;
};
