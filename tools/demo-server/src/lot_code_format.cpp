/*
 * Makes participation codes from a pattern and checks typed ones against it. make() fills the
 * placeholders from a byte source and then searches for check digits that agree with the CRC;
 * check() tests the shape first and the CRC second. SeededBytes is a byte source that repeats
 * itself for the same seed and label.
 */
#include "lot_code_format.h"

#include "core/crypt/primitives.h"
#include "core/protocol/s_utils.h"
#include "core/utils/checksum.h"

namespace {

// Leaves out I, O and 0. The order matters too: make() picks by index, so moving a character
// changes the codes a seeded stream gives.
const QString kDefaultCharList =
    QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789");
const QString kDigits = QStringLiteral("0123456789");
constexpr QChar kAny = u'#';
constexpr QChar kDigit = u'0';

bool isPlaceholder(QChar c) {
    return c == kAny || c == kDigit;
}

}  // namespace

LotCodeFormat::LotCodeFormat(const Value& rules)
    : pattern_(SUtils::mapValueTextForm(rules, "pattern")),
      charList_(SUtils::mapValueTextForm(rules, "char_list", kDefaultCharList)),
      crcLength_(int(SUtils::mapValueInt(rules, "crc_length", 1).toOptional().value_or(1))) {}

QString LotCodeFormat::make(const std::function<quint8()>& nextByte) const {
    const qsizetype length = pattern_.size();
    // An empty result means that the rules cannot give a code, so callers have to test for it.
    if (length == 0 || crcLength_ < 1 || crcLength_ > 3 || crcLength_ > length) {
        return {};
    }
    // Each try draws new characters; a try fails only when no choice of the
    // leading check digits gives a CRC that ends in them (with two or three
    // check digits), which the next draw cures.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString code = pattern_;
        for (qsizetype i = 0; i < length - crcLength_; ++i) {
            if (!isPlaceholder(pattern_[i])) {
                continue;
            }
            const QString& choices = pattern_[i] == kDigit ? kDigits : charList_;
            // With the 59 default characters, byte 200 gives index 200 % 59 = 23, the "a".
            // Separators are skipped above and use no byte.
            code[i] = choices[nextByte() % choices.size()];
        }
        const int leading = crcLength_ - 1;
        int combinations = 1;
        for (int i = 0; i < leading; ++i) {
            combinations *= 10;
        }
        for (int guess = 0; guess < combinations; ++guess) {
            const QString digits =
                leading == 0 ? QString()
                             : QStringLiteral("%1").arg(guess, leading, 10, QLatin1Char('0'));
            for (int i = 0; i < leading; ++i) {
                code[length - crcLength_ + i] = digits[i];
            }
            const QString crc = QString::number(crc32(code.left(length - 1).toUtf8()));
            // With three check digits, guess 7 is tried as "07". It fits if the CRC over all but
            // the last character ends in, say, "074": "07" matches, and the 4 becomes the last
            // character.
            if (crc.size() < crcLength_ || crc.right(crcLength_).left(leading) != digits) {
                continue;
            }
            code[length - 1] = crc.back();
            return code;
        }
    }
    return {};
}

LotCodeFormat::Check LotCodeFormat::check(const QString& code) const {
    if (!_shapeMatches(code)) {
        return Check::malformed;
    }
    return crcPass(crcLength_, int(pattern_.size()), code) ? Check::ok : Check::checkDigitWrong;
}

bool LotCodeFormat::_shapeMatches(const QString& code) const {
    if (pattern_.isEmpty() || code.size() != pattern_.size()) {
        return false;
    }
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar expected = pattern_[i];
        // The last crcLength_ places must hold digits even under "#": with pattern "##-##" and two
        // check digits, "ab-12" has the right shape and "ab-1c" does not.
        const bool checkDigit = i >= code.size() - crcLength_;
        if (!isPlaceholder(expected)) {
            if (code[i] != expected) {
                return false;
            }
        } else if (expected == kDigit || checkDigit) {
            if (!code[i].isDigit()) {
                return false;
            }
        } else if (!charList_.contains(code[i])) {
            return false;
        }
    }
    return true;
}

quint8 SeededBytes::next() {
    // True on the first call as well, as block_ starts empty. Each block has 32 bytes, so byte 33
    // comes from the label followed by "#1". Changing this message format would change every
    // seeded code.
    if (used_ >= block_.size()) {
        QByteArray message = label_;
        message.append('#').append(QByteArray::number(counter_++));
        block_ = primitives::hmacSha256(seed_, message);
        used_ = 0;
    }
    return quint8(block_[used_++]);
}
