/*
 * Checks the functions that read single values out of a decoded map. There are two families:
 * lenient reads, which fall back to a default, and typed reads, which return a Result and fail
 * when the value is of another kind. Missing and null entries count as absent in both and give the
 * default. Most tests share the constant map kMap; the log is captured where a read is expected to
 * warn or to stay silent.
 */
#include "core/protocol/s_utils.h"
#include "core/utils/log.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimeZone>

#include <string>
#include <vector>
#include "support/log_capture.h"

namespace {

// One entry for each kind of value, so that a read can be tried on the wrong kind too. "name" has
// blanks and a line break around it for the trimming, and "number-text" looks like a number but is
// a text.
const Value kMap =
    Value{{"name", "  Anna Beta \n"}, {"count", 3},         {"real", 2.5},
          {"none", nullptr},          {"flag", true},       {"list", Value::array({"a"})},
          {"map", Value{{"k", "v"}}}, {"number-text", "17"}};

TEST(SUtilsTest, MapValueTrimsTextsAndFallsBackToTheDefault) {
    // Has to exist before the reads whose warnings are counted.
    LogCapture log;
    EXPECT_EQ(SUtils::mapValue(kMap, "name", ""), "Anna Beta");
    EXPECT_EQ(SUtils::mapValue(kMap, "count", 0), 3);
    EXPECT_EQ(SUtils::mapValue(kMap, "list"), Value::array({"a"}));
    EXPECT_EQ(SUtils::mapValue(kMap, "missing", "n.a"), "n.a");
    EXPECT_EQ(SUtils::mapValue(kMap, "none", "n.a"), "n.a");
    EXPECT_TRUE(SUtils::mapValue(kMap, "missing").is_null());
    // Absent and null entries are normal in answers and leave no trace in the log; a warning is
    // kept for a value that isn't a map at all.
    EXPECT_TRUE(log.lines.isEmpty());

    EXPECT_EQ(SUtils::mapValue(Value::array({1}), "name", "d"), "d");
    EXPECT_EQ(SUtils::mapValue(Value("text"), "name", "d"), "d");
    // Stops here if a line is missing, since the lines are indexed next.
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(
        log.lines[0],
        QStringLiteral("\x1b[95mSUtils [WARNING]:  mapValue; map is not Map<StringDynamic> ([1])"
                       "\x1b[0m"));
    EXPECT_TRUE(log.lines[1].contains(QStringLiteral("map is not Map<StringDynamic> (text)")));
}

TEST(SUtilsTest, MapValueBoolIsTrueOnlyForTrueAndOne) {
    const Value map =
        Value{{"t", true},       {"f", false},          {"one", 1},       {"zero", 0}, {"two", 2},
              {"text-one", "1"}, {"text-true", "true"}, {"real-one", 1.0}};
    EXPECT_TRUE(SUtils::mapValueBool(map, "t"));
    EXPECT_TRUE(SUtils::mapValueBool(map, "one"));
    // The real number 1.0 and the texts "1" and "true" count as false: nothing is converted, only
    // the flag true and the integer 1 are accepted.
    for (const char* key : {"f", "zero", "two", "text-one", "text-true", "real-one", "missing"}) {
        EXPECT_FALSE(SUtils::mapValueBool(map, key)) << key;
    }
}

TEST(SUtilsTest, MapParseDateTimeReadsIsoTimes) {
    // Lies in a year that no case uses, so a default can't be mistaken for a parsed time.
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    const auto local = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
    };
    // An offset is converted to UTC: 14:07:09.25 at -05:30 becomes 19:37:09.250. Digits beyond
    // milliseconds are cut off, .123456 giving 123. A text without an offset is taken as local
    // time, and the integer 20240503 is read like the same digits as a text.
    const std::vector<std::pair<Value, QDateTime>> cases = {
        {"2024-05-03T14:07:09+02:00", utc(2024, 5, 3, 12, 7, 9)},
        {"2024-05-03 14:07:09Z", utc(2024, 5, 3, 14, 7, 9)},
        {"  2024-05-03T14:07:09.25-05:30 ", utc(2024, 5, 3, 19, 37, 9, 250)},
        {"2024-05-03T14:07:09.123456+0000", utc(2024, 5, 3, 14, 7, 9, 123)},
        {"2026-02-01T09:30:00.000", local(2026, 2, 1, 9, 30, 0)},
        {"2024-05-03", local(2024, 5, 3)},
        {"20240503T1407", local(2024, 5, 3, 14, 7)},
        {20240503, local(2024, 5, 3)},
        // no value, or a text that is no time: the default
        {nullptr, fallback},
        {"", fallback},
        {"gestern", fallback},
        {"2024-13-01", fallback},
        {"2024-02-30", fallback},
        {"2024-05-03T25:00:00", fallback},
        {2.5, fallback},
    };
    for (const auto& [value, expected] : cases) {
        const Result<QDateTime> time = SUtils::mapParseDateTime(Value{{"d", value}}, "d", fallback);
        ASSERT_TRUE(time.ok()) << value.dump();
        EXPECT_EQ(*time, expected)
            << value.dump() << " gave " << time->toString(Qt::ISODateWithMs).toStdString();
        // Two QDateTime values are equal when they mean the same moment. On a machine running in
        // UTC a local time would pass for a UTC one without this check.
        EXPECT_EQ(time->timeSpec(), expected.timeSpec()) << value.dump();
    }
    // Without a default the read still succeeds, but with an invalid time, so callers have to ask
    // isValid(). A flag or a list is an error instead, unlike the real number above, which gives
    // the default.
    EXPECT_FALSE(SUtils::mapParseDateTime(Value{}, "d").value().isValid());
    EXPECT_FALSE(SUtils::mapParseDateTime(Value{{"d", true}}, "d").ok());
    const Result<QDateTime> list = SUtils::mapParseDateTime(Value{{"d", Value::array()}}, "d");
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error(), QStringLiteral("the value of 'd' is a list, not a time"));
}

TEST(SUtilsTest, MapValueUrlDecodedDecodesPresentValues) {
    const Value map =
        Value{{"c", "AB%2BCD%20x%C3%A4+y"}, {"n", 42}, {"none", nullptr}, {"bad", "50%zz"}};
    // "%2B" becomes "+" and "%C3%A4" is decoded as the UTF-8 bytes of one letter, while a bare "+"
    // stays as it is and doesn't turn into a blank.
    EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "c", QStringLiteral("d")),
              QStringLiteral("AB+CD xä+y"));
    EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "n"), QStringLiteral("42"));
    // An invalid escape leaves the text unchanged and is no error.
    EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "bad"), QStringLiteral("50%zz"));
    EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "missing", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(SUtils::mapValueUrlDecoded(map, "none", QStringLiteral("d")), QStringLiteral("d"));
}

TEST(SUtilsTest, FormatDoubleWritesOneOrTwoDecimalsWithAComma) {
    // Rounded to two decimals, then a last zero is dropped but one decimal is kept: 0.999 becomes
    // 1,00 and then 1,0. A small negative number that rounds to zero loses its sign, and thousands
    // aren't grouped.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0,0"},     {2, "2,0"},         {2.5, "2,5"},       {1.257, "1,26"},
        {1.5, "1,5"},   {10.05, "10,05"},   {-1.234, "-1,23"},  {-0.001, "0,0"},
        {0.999, "1,0"}, {1234.5, "1234,5"}, {1e6, "1000000,0"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(SUtils::formatDouble(value), QString::fromUtf8(expected)) << value;
    }
}

TEST(SUtilsTest, TypedReadsFailOnValuesOfAnotherKind) {
    EXPECT_EQ(SUtils::mapValueText(kMap, "name").value(), QStringLiteral("Anna Beta"));
    EXPECT_EQ(SUtils::mapValueText(kMap, "missing", QStringLiteral("n.a")).value(),
              QStringLiteral("n.a"));
    EXPECT_EQ(SUtils::mapValueText(kMap, "count").error(),
              QStringLiteral("the value of 'count' is an integer, not a text"));

    EXPECT_EQ(SUtils::mapValueInt(kMap, "count").value(), 3);
    EXPECT_EQ(SUtils::mapValueInt(kMap, "none", 7).value(), 7);
    EXPECT_FALSE(SUtils::mapValueInt(kMap, "number-text").ok());
    EXPECT_FALSE(SUtils::mapValueInt(kMap, "real").ok());
    // Too large for a signed 64-bit integer: it has to fail and not wrap round to a negative
    // number.
    EXPECT_FALSE(SUtils::mapValueInt(Value{{"big", UINT64_MAX}}, "big").ok());

    EXPECT_EQ(SUtils::mapValueDouble(kMap, "real").value(), 2.5);
    // An integer is accepted as a real number, but not the other way round, as the failing read of
    // "real" above shows.
    EXPECT_EQ(SUtils::mapValueDouble(kMap, "count").value(), 3.0);
    EXPECT_FALSE(SUtils::mapValueDouble(kMap, "flag").ok());

    EXPECT_EQ(SUtils::mapValueList(kMap, "list").value(), Value::array({"a"}));
    EXPECT_EQ(SUtils::mapValueList(kMap, "missing").value(), Value::array());
    EXPECT_FALSE(SUtils::mapValueList(kMap, "map").ok());
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ(SUtils::mapValueMap(kMap, "map").value(), (Value{{"k", "v"}}));
    EXPECT_EQ(SUtils::mapValueMap(kMap, "none").value(), Value::object());
    EXPECT_FALSE(SUtils::mapValueMap(kMap, "list").ok());
}

TEST(SUtilsTest, TextFormWritesScalarsAsText) {
    EXPECT_EQ(SUtils::mapValueTextForm(kMap, "count"), QStringLiteral("3"));
    EXPECT_EQ(SUtils::mapValueTextForm(kMap, "real"), QStringLiteral("2.5"));
    EXPECT_EQ(SUtils::mapValueTextForm(kMap, "flag"), QStringLiteral("true"));
    EXPECT_EQ(SUtils::mapValueTextForm(kMap, "name"), QStringLiteral("Anna Beta"));
    EXPECT_EQ(SUtils::mapValueTextForm(kMap, "none", QStringLiteral("d")), QStringLiteral("d"));
    // The real number keeps its ".0" and so stays distinct from the integer 2.
    EXPECT_EQ(SUtils::textForm(Value(2.0)), QStringLiteral("2.0"));
    EXPECT_EQ(SUtils::textForm(Value(-std::numeric_limits<double>::infinity())),
              QStringLiteral("-Infinity"));
    // textForm writes null as a word, whereas the read by key above treats null as absent and
    // gives the default.
    EXPECT_EQ(SUtils::textForm(Value()), QStringLiteral("null"));
}

// A text of an answer that is not valid UTF-8 (a YAML escape can make one)
// is written out with a replacement character instead of ending the program.
TEST(SUtilsTest, TextFormOfAMapWithBrokenUtf8DoesNotThrow) {
    // The literal is split because "B" is a hexadecimal digit and would otherwise be taken into
    // the escape. The byte 0xBE can't stand alone in UTF-8.
    const Value map{{"Titel", std::string("A\xbe" "B")}};
    QString text;
    EXPECT_NO_THROW(text = SUtils::textForm(map));
    EXPECT_TRUE(text.contains(QStringLiteral("Titel"))) << text.toStdString();
}

}  // namespace
