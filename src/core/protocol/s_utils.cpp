/*
 * Reads single values out of parsed server maps and turns them into Qt types or display text. Most
 * readers go through mapValue, which folds a missing key, a null and a map of the wrong kind into
 * the default; the typed readers then only have to tell null from a wrong kind, which wrongKind
 * reports with the key. mapValueUrlDecoded looks the key up itself. textForm gives the plain text
 * that the time and text readers build on. Nothing is kept between calls.
 */
#include "core/protocol/s_utils.h"

#include "core/protocol/yaml_writer.h"
#include "core/utils/log.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <exception>

namespace {

const QString kTag = QStringLiteral("SUtils");

QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

QString kindName(const Value& value) {
    switch (value.type()) {
        case Value::value_t::string:
            return QStringLiteral("a text");
        case Value::value_t::boolean:
            return QStringLiteral("a flag");
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
            return QStringLiteral("an integer");
        case Value::value_t::number_float:
            return QStringLiteral("a real number");
        case Value::value_t::array:
            return QStringLiteral("a list");
        case Value::value_t::object:
            return QStringLiteral("a map");
        default:
            return QStringLiteral("none");
    }
}

template <typename T>
Result<T> wrongKind(std::string_view key, const Value& value, const QString& expected) {
    return Result<T>::failure(QStringLiteral("the value of '%1' is %2, not %3")
                                  .arg(keyText(key), kindName(value), expected));
}

// Gives -1 for a character that is no hex digit, which percentDecoded uses to recognise a real
// escape before it computes with the digits.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// %XX escapes decoded as UTF-8 bytes; a "%" that starts no escape stays as it is.
QString percentDecoded(const QString& text) {
    // Decoding works on bytes, because one character may be spread over several escapes: %C3%A4
    // becomes the two bytes of "ä" and is only turned back into text at the end.
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Both digits must exist and be hex, so the "%" in "100%" or "%4" is copied as it stands.
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 &&
            hexValue(in[i + 2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, the letter "A"; the loop then skips the two
            // digits.
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return QString::fromUtf8(out);
}

}  // namespace

Value SUtils::mapValue(const Value& map, std::string_view key, const Value& defaultValue) {
    if (!map.is_object()) {
        Log::w(kTag, QStringLiteral("mapValue; map is not Map<StringDynamic> (") + textForm(map) +
                         QStringLiteral(")"));
        return defaultValue;
    }
    try {
        const auto found = map.find(key);
        if (found == map.end() || found->is_null()) {
            return defaultValue;
        }
        if (found->is_string()) {
            return toValue(toQString(*found).trimmed());
        }
        return *found;
    } catch (const std::exception& error) {
        Log::w(kTag, QStringLiteral("mapValue; error: ") + QString::fromUtf8(error.what()));
        return defaultValue;
    }
}

bool SUtils::mapValueBool(const Value& map, std::string_view key) {
    const Value value = mapValue(map, key, false);
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // Only integers are compared with 1, so the real 1.0 and the text "1" or "true" read as false.
    if (value.is_number_integer()) {
        return value == 1;
    }
    return false;
}

Result<QDateTime> SUtils::mapParseDateTime(const Value& map, std::string_view key,
                                           const QDateTime& defaultValue) {
    const Value value = mapValue(map, key);
    if (value.is_null()) {
        return defaultValue;
    }
    if (!value.is_string() && !value.is_number()) {
        return wrongKind<QDateTime>(key, value, QStringLiteral("a time"));
    }
    // Text that does not parse gives the default, not a failure; only a wrong kind fails. A number
    // such as 20240115 becomes text first and then parses as the compact form of 2024-01-15.
    return parseDateTime(textForm(value)).value_or(defaultValue);
}

QString SUtils::mapValueUrlDecoded(const Value& map, std::string_view key,
                                   const QString& defaultValue) {
    if (!map.is_object()) {
        return defaultValue;
    }
    // Looked up directly and not through mapValue, so blanks around the text survive.
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return defaultValue;
    }
    return percentDecoded(textForm(*found));
}

QString SUtils::formatDouble(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    }
    // Starts from two fixed decimals and drops at most one zero, so one decimal always remains: 2
    // gives "2.00", then "2.0"; 1.257 gives "1.26" and loses nothing.
    QString text = QString::number(value, 'f', 2);
    if (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    // A small negative number rounds to a signed zero: -0.001 gives "-0.00", then "-0.0", and must
    // not be shown with a minus.
    if (text == QStringLiteral("-0.0")) {
        text = QStringLiteral("0.0");
    }
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

Result<QString> SUtils::mapValueText(const Value& map, std::string_view key,
                                     const QString& defaultValue) {
    const Value value = mapValue(map, key);
    if (value.is_null()) {
        return defaultValue;
    }
    if (!value.is_string()) {
        return wrongKind<QString>(key, value, QStringLiteral("a text"));
    }
    return toQString(value);
}

Result<qint64> SUtils::mapValueInt(const Value& map, std::string_view key, qint64 defaultValue) {
    const Value value = mapValue(map, key);
    if (value.is_null()) {
        return defaultValue;
    }
    // Has to come before the integer test, which unsigned numbers pass as well: a value above
    // INT64_MAX would otherwise be converted to qint64 and come out as a different number.
    if (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX)) {
        return Result<qint64>::failure(
            QStringLiteral("the value of '%1' is too large").arg(keyText(key)));
    }
    if (!value.is_number_integer()) {
        return wrongKind<qint64>(key, value, QStringLiteral("an integer"));
    }
    return value.get<qint64>();
}

Result<double> SUtils::mapValueDouble(const Value& map, std::string_view key, double defaultValue) {
    const Value value = mapValue(map, key);
    if (value.is_null()) {
        return defaultValue;
    }
    // Integers pass too and are converted; beyond 2^53 a double can no longer hold each of them
    // exactly.
    if (!value.is_number()) {
        return wrongKind<double>(key, value, QStringLiteral("a number"));
    }
    return value.get<double>();
}

Result<Value> SUtils::mapValueList(const Value& map, std::string_view key) {
    const Value value = mapValue(map, key);
    if (value.is_null()) {
        return Value::array();
    }
    if (!value.is_array()) {
        return wrongKind<Value>(key, value, QStringLiteral("a list"));
    }
    return value;
}

Result<Value> SUtils::mapValueMap(const Value& map, std::string_view key) {
    const Value value = mapValue(map, key);
    if (value.is_null()) {
        return Value::object();
    }
    if (!value.is_object()) {
        return wrongKind<Value>(key, value, QStringLiteral("a map"));
    }
    return value;
}

QString SUtils::mapValueTextForm(const Value& map, std::string_view key,
                                 const QString& defaultValue) {
    const Value value = mapValue(map, key);
    return value.is_null() ? defaultValue : textForm(value);
}

QString SUtils::textForm(const Value& value) {
    switch (value.type()) {
        case Value::value_t::string:
            return toQString(value);
        // Reals are written here and not as JSON, which has no notation for NaN and the
        // infinities.
        case Value::value_t::number_float: {
            const double real = value.get<double>();
            if (std::isnan(real)) {
                return QStringLiteral("NaN");
            }
            if (std::isinf(real)) {
                return real > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
            }
            return QString::fromStdString(YamlWriter::formatReal(real));
        }
        default:
            return QString::fromStdString(jsonText(value));
    }
}

std::optional<QDateTime> SUtils::parseDateTime(const QString& text) {
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the whole zone, and 9 to 11
    // the sign, hours and minutes of its offset. A zone can only follow a time.
    static const QRegularExpression kIso(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = kIso.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // A group that took no part in the match is empty and reads as 0, so a date alone means
    // midnight and "+02" means "+02:00".
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Brings the fraction to exactly three digits, the milliseconds: "5" becomes "5000" and then
    // "500", while "123456" is cut to "123".
    const QString fraction = (match.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(number(4), number(5), number(6), fraction.toInt());
    // The pattern only checks the digits' layout; a month 13 or an hour 25 gets this far and is
    // refused here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (match.captured(8).isEmpty()) {
        return QDateTime(date, time, Qt::LocalTime);
    }
    const int sign = match.captured(9) == QStringLiteral("-") ? -1 : 1;
    // With "Z" the offset groups are empty, which makes the offset 0.
    const int offset = sign * (number(10) * 3600 + number(11) * 60);
    // The written time is ahead of UTC by the offset, so the offset is taken off: 12:00+02:00
    // gives 7200 seconds and 10:00 UTC, 12:00-05:30 gives -19800 and 17:30 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}
