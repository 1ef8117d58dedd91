/*
 * Checks which YAML texts are turned into which values, and which are refused with what error.
 * Most tests go through read(), which passes raw bytes to _toMap and gets a Result, or through
 * scalar(), which wraps a single value in a one-line map. They cover the kinds of scalars, maps,
 * lists and aliases, then the refusals: values without a plain form, bytes that aren't valid text,
 * and input that would grow or nest too far. The last tests use toMap, which returns an empty map
 * for a refused text and logs the reason.
 */
#include "core/protocol/yaml_converter.h"
#include "core/utils/log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>
#include "support/log_capture.h"

namespace {

// Takes a std::string so that NUL and bytes that aren't UTF-8 reach the reader unchanged. Despite
// the name of the function called, the value may also be a list.
Result<Value> read(const std::string& text) {
    return YamlConverter::_toMap(text);
}

// The value of "v" in the one-line map "v: <scalar>".
Value scalar(const std::string& yaml) {
    const Result<Value> map = read("v: " + yaml + "\n");
    // EXPECT and not ASSERT, because ASSERT returns without a value and so can't be used in a
    // function that has one. The two markers below make the caller's comparison fail as well and
    // show in its message what went wrong.
    EXPECT_TRUE(map.ok()) << yaml << ": " << map.error().toStdString();
    return map.ok() ? map->value("v", Value("<missing>")) : Value("<failed>");
}

TEST(YamlConverterTest, ResolvesPlainScalarsByTheCoreSchema) {
    // Only the exact spellings of the schema count: "nULL", "yes" and "0X1F" stay texts. A leading
    // zero doesn't mean octal, so "017" is 17, while "0o17" is 1 * 8 + 7 = 15. A hexadecimal
    // number takes no sign. An integer beyond the unsigned 64-bit range becomes a real number, as
    // 99999999999999999999 does, instead of failing or wrapping.
    const std::vector<std::pair<std::string, Value>> cases = {
        // none
        {"~", nullptr},
        {"null", nullptr},
        {"Null", nullptr},
        {"NULL", nullptr},
        {"", nullptr},
        {"nULL", "nULL"},
        // flags
        {"true", true},
        {"True", true},
        {"TRUE", true},
        {"false", false},
        {"FALSE", false},
        {"yes", "yes"},
        {"off", "off"},
        {"tRUE", "tRUE"},
        // integers
        {"42", 42},
        {"0042", 42},
        {"-17", -17},
        {"+5", 5},
        {"0x1F", 31},
        {"0x1f", 31},
        {"0o17", 15},
        {"0X1F", "0X1F"},
        {"-0x1F", "-0x1F"},
        {"017", 17},
        {"9223372036854775807", INT64_MAX},
        {"18446744073709551615", UINT64_MAX},
        {"99999999999999999999", 1e20},
        {"1_000", "1_000"},
        // reals
        {"2.5", 2.5},
        {"2.0", 2.0},
        {"-.5", -0.5},
        {"1.", 1.0},
        {"1e5", 1e5},
        {"1E+21", 1e21},
        {"+2.5e-3", 2.5e-3},
        {"1.e", "1.e"},
        {".", "."},
        {"NaN", "NaN"},
        {"Infinity", "Infinity"},
        // texts
        {"ballot", "ballot"},
        {"2024-05-03T14:07:09+02:00", "2024-05-03T14:07:09+02:00"},
        {"IV==:CT==", "IV==:CT=="},
        {"a # comment", "a"},
        {"multi\n  line", "multi line"},
    };
    for (const auto& [yaml, expected] : cases) {
        const Value value = scalar(yaml);
        EXPECT_EQ(value, expected) << "plain scalar [" << yaml << "]";
        // The kind is checked as well, so that "2.0" can't come back as the integer 2 unnoticed.
        EXPECT_EQ(value.type(), expected.type()) << "plain scalar [" << yaml << "]";
    }
}

TEST(YamlConverterTest, KeepsQuotedAndBlockScalarsAsTexts) {
    // Quotes and block forms switch off the guessing of types, and an explicit tag overrules the
    // quotes: '42' with !!int is a number again. An unknown tag and a lone "!" give the text as
    // written, and !!binary is not decoded. In "|2-" the digit fixes the indentation at two, so
    // two of the four blanks before "ind" belong to the text.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"\"0042\"", "0042"},
        {"'true'", "true"},
        {"\"~\"", "~"},
        {"''", ""},
        {"\".inf\"", ".inf"},
        {"\"Gut: \\\"ja\\\"\"", "Gut: \"ja\""},
        {"\"a\\\\b\\n\\x41\\u00e4\"", "a\\b\nA\xC3\xA4"},
        {"'it''s'", "it's"},
        {"|-\n  12\n  13", "12\n13"},
        {"|\n  12\n", "12\n"},
        {">-\n  a\n  b\n\n  c", "a b\nc"},
        {"|2-\n    ind\n  normal", "  ind\nnormal"},
        // explicit tags are honoured
        {"!!str 12", "12"},
        {"!!str true", "true"},
        {"!!int \"0x1F\"", 31},
        {"!!int '42'", 42},
        {"!!float 1", 1.0},
        {"!!bool 'TRUE'", true},
        {"!!null ''", nullptr},
        {"! 12", "12"},
        {"!custom 12", "12"},
        {"!!binary AAEC", "AAEC"},
    };
    for (const auto& [yaml, expected] : cases) {
        const Value value = scalar(yaml);
        EXPECT_EQ(value, expected) << "scalar [" << yaml << "]";
        EXPECT_EQ(value.type(), expected.type()) << "scalar [" << yaml << "]";
    }
}

// Texts are looked through eight bytes at a time for the line breaks and
// escapes that make a scalar more than its source: they count wherever they
// stand, in short and long texts.
TEST(YamlConverterTest, ReadsLineBreaksAndEscapesAnywhereInAScalar) {
    // The lengths lie around the borders of the eight-byte steps: 7, 8 and 17 characters with
    // nothing to find, then breaks and escapes at different distances from the start. With 16
    // letters before it, the break is the first byte after two full steps of the scalar. The last
    // case has bytes above 0x7F, which must not be mistaken for a break or an escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abcdefg", "abcdefg"},
        {"abcdefgh", "abcdefgh"},
        {"abcdefghijklmnopq", "abcdefghijklmnopq"},
        {"abcdefghij\n  klm", "abcdefghij klm"},
        {"abcdefghijklmnop\r  q", "abcdefghijklmnop q"},
        {"abcdefghijklmn\r\n  opq", "abcdefghijklmn opq"},
        {"\"abcdefgh\"", "abcdefgh"},
        {"\"abcdefghij\\tklm\"", "abcdefghij\tklm"},
        {"\"abcdefghijklmnop\\\"\"", "abcdefghijklmnop\""},
        {"\"abcdefghij\r  klm\"", "abcdefghij klm"},
        {"\"abcdefghijklmno\n\n  p\"", "abcdefghijklmno\np"},
        {"'abcdefgh'", "abcdefgh"},
        {"'abcdefghij''klm'", "abcdefghij'klm"},
        {"'abcdefghijklmnop'''", "abcdefghijklmnop'"},
        {"'abcdefghij\r  klm'", "abcdefghij klm"},
        {"Jürgen über ✓ abcdefgh", "Jürgen über ✓ abcdefgh"},
    };
    for (const auto& [yaml, expected] : cases) {
        EXPECT_EQ(scalar(yaml), Value(expected)) << "scalar [" << yaml << "]";
    }
}

// Single-quoted texts are read by the client itself (see yaml_converter.cpp):
// doubled quotes, also in long runs, and the folding of line breaks.
TEST(YamlConverterTest, ReadsSingleQuotedTextsWithQuotesAndLineBreaks) {
    // Two quotes stand for one, so the run of 40 gives 20. One line break becomes a blank, and of
    // several the first is dropped: three breaks leave two. Blanks and tabs around a break vanish,
    // but those next to the enclosing quotes are part of the text, as in '  Rand  '.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'a''b'", "a'b"},
        {"''''", "'"},
        {"'" + std::string(40, '\'') + "'", std::string(20, '\'')},
        {"'''x'' ''y'''", "'x' 'y'"},
        {"'  Rand  '", "  Rand  "},
        {"'eins  \n   zwei'", "eins zwei"},
        {"'eins\n\n  zwei'", "eins\nzwei"},
        {"'eins\n\n \n  zwei'", "eins\n\nzwei"},
        {"'eins\t\r\n  zwei'", "eins zwei"},
        {"'eins\r  zwei'", "eins zwei"},
        {"'eins\n  '", "eins "},
        {"'\n  zwei'", " zwei"},
        {"'es''s\n  ''ja'''", "es's 'ja'"},
        {"'Jürgen ✓'", "Jürgen ✓"},
        {"'eins zwei drei''s  \n\n   vier f''''nf  '", "eins zwei drei's\nvier f''nf  "},
    };
    for (const auto& [yaml, expected] : cases) {
        EXPECT_EQ(scalar(yaml), Value(expected)) << "scalar [" << yaml << "]";
    }
    // As a key, in a flow list and with an anchor.
    const Result<Value> map = read("'k''1': ['x''y', &a 'z''''']\nk2: *a\n");
    ASSERT_TRUE(map.ok()) << map.error().toStdString();
    EXPECT_EQ(*map, Value::parse(R"({"k'1": ["x'y", "z''"], "k2": "z''"})"));
}

// Literal and folded block texts are read by the client itself too (see
// yaml_scalar_text.h): indentation, folding, chomping, line ends.
TEST(YamlConverterTest, ReadsBlockTexts) {
    // "|" ends the text with a single break, "|-" with none, and "|+" keeps all empty lines at the
    // end. Under ">" lines are joined with a blank, except next to a line indented further, whose
    // breaks stay. A line of three blanks under an indentation of two is not empty: one blank is
    // left as text. CR and CRLF come out as "\n", and a missing final break is added for "|".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"v: |\n  eins\n   zwei\n\n  drei\n", "eins\n zwei\n\ndrei\n"},
        {"v: |-\n  eins\n\n\n", "eins"},
        {"v: |+\n  eins\n\n\n", "eins\n\n\n"},
        {"v: |+  # bleibt\n  eins\n\n  \nw: 1\n", "eins\n\n\n"},
        {"v: |\n\n  eins\n", "\neins\n"},
        {"v: |\n  eins  \n   \n", "eins  \n \n"},
        {"v: |\r\n  eins\r\n  zwei\r\n", "eins\nzwei\n"},
        {"v: |\n  eins", "eins\n"},
        {"v: |\nw: 1\n", ""},
        {"v: >\n  eins\n  zwei\n\n  drei\n   vier\n  fünf\n", "eins zwei\ndrei\n vier\nfünf\n"},
        {"v: >-\n  eins\n\n\n  zwei\n", "eins\n\nzwei"},
        {"v: >\n\n  eins\n  zwei\n", "\neins zwei\n"},
        {"v: >2\n   eins\n  zwei\n", " eins\nzwei\n"},
        {"v: |\r  eins zwei drei\r  vier\r\r", "eins zwei drei\nvier\n"},
        {"v: |+\r\n  eins zwei drei vier\r\n\r\n  \rw: 1\r\n", "eins zwei drei vier\n\n\n"},
        {"v: >\r  eins zwei drei\r  vier fünf\r\r  sechs\r", "eins zwei drei vier fünf\nsechs\n"},
    };
    for (const auto& [yaml, expected] : cases) {
        const Result<Value> parsed = read(yaml);
        ASSERT_TRUE(parsed.ok()) << yaml << ": " << parsed.error().toStdString();
        const Value value = parsed->value("v", Value("<missing>"));
        EXPECT_EQ(value, Value(expected)) << "block [" << yaml << "]";
    }
    // In a list; a last line with more blanks than the indentation is text.
    const Result<Value> listed = read("- |\n  eins\n\n  \n- |\n  zwei\n\n   ");
    ASSERT_TRUE(listed.ok()) << listed.error().toStdString();
    EXPECT_EQ(*listed, Value::array({"eins\n", "zwei\n\n \n"}));
    // A text indented no further than its key, with trailing empty lines,
    // made the library lose a buffer (the sanitized run of these tests
    // checks for leaks).
    EXPECT_TRUE(read("v:\n w: |\n c\n\n\n\n\n\n\n  ").ok());
}

TEST(YamlConverterTest, ReadsNestedMapsAndListsInOrder) {
    // The item with nothing behind its dash becomes null, and "- - inner" is a list within a list.
    // The keys of "Flow" are out of alphabetical order and share first letters, so sorting or
    // comparing only part of a key would show.
    const Result<Value> map = read(
        "Message-Type: event-list\n"
        "Zeta: 1\n"
        "Alpha:\n"
        "  - id: \"1\"\n"
        "    tags: [a, 2, {k: v}]\n"
        "    data:\n"
        "      nested: ~\n"
        "  - plain\n"
        "  -\n"
        "  - - inner\n"
        "Flow: {b: 1, a: [x], ab: 2, ac: 3}\n");
    ASSERT_TRUE(map.ok()) << map.error().toStdString();
    const Value expected =
        Value{{"Message-Type", "event-list"},
              {"Zeta", 1},
              {"Alpha", Value::array({Value{{"id", "1"},
                                            {"tags", Value::array({"a", 2, Value{{"k", "v"}}})},
                                            {"data", Value{{"nested", nullptr}}}},
                                      "plain", nullptr, Value::array({"inner"})})},
              {"Flow", Value{{"b", 1}, {"a", Value::array({"x"})}, {"ab", 2}, {"ac", 3}}}};
    EXPECT_EQ(*map, expected);
    // With sorted keys "Alpha" would come first. Signed messages depend on the order being kept.
    EXPECT_EQ(map->begin().key(), "Message-Type");
    EXPECT_EQ((++map->begin()).key(), "Zeta");  // insertion order, not sorted
}

// _toMap accepts a list at the top; it is toMap that refuses one, as the test of its log further
// down shows.
TEST(YamlConverterTest, KeepsATopLevelList) {
    const Result<Value> list = read("- a\n- b\n");
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(*list, Value::array({"a", "b"}));
}

TEST(YamlConverterTest, ReadsCarriageReturnLineEnds) {
    // The breaks within the block text must come out as plain "\n", and the value in front of a
    // CRLF must not keep the CR.
    const Result<Value> map = read("Signature: 'abc'\r\nText: |\r\n  l1\r\n\r\n  l2\r\nN: 3\r\n");
    ASSERT_TRUE(map.ok()) << map.error().toStdString();
    EXPECT_EQ(*map, (Value{{"Signature", "abc"}, {"Text", "l1\n\nl2\n"}, {"N", 3}}));
}

TEST(YamlConverterTest, ResolvesAnchorsAndAliases) {
    // An alias may also stand as a key if it refers to a text. The blank before the colon is
    // needed there, since a colon could otherwise belong to the alias name.
    const Result<Value> map = read("a: &x {k: [1, 2]}\nb: *x\nc: &s text\nd: *s\n*s : key\n");
    ASSERT_TRUE(map.ok()) << map.error().toStdString();
    EXPECT_EQ(*map, (Value{{"a", Value{{"k", Value::array({1, 2})}}},
                           {"b", Value{{"k", Value::array({1, 2})}}},
                           {"c", "text"},
                           {"d", "text"},
                           {"text", "key"}}));
}

// Comparing a piece of the message keeps the cases independent of the wording that follows "YAML
// error".
struct Rejected {
    std::string yaml;
    std::string errorPart;  // a piece of the error text
};

TEST(YamlConverterTest, RejectsWhatHasNoPlainValue) {
    const std::vector<Rejected> cases = {
        {"a: .inf\n", "the number .inf at line 1, column 4 is not finite"},
        {"a: -.Inf\n", "not finite"},
        {"a: [.NaN]\n", "not finite"},
        {"a: 1e999\n", "out of range"},
        {"a: !!float .nan\n", "not finite"},
        {"1: a\n", "the map key 1 at line 1, column 1 is not a text"},
        {"a:\n  true: x\n", "the map key true at line 2, column 3 is not a text"},
        {"~: x\n", "the map key null"},
        {": x\n", "the map key null"},
        {"2.5: x\n", "the map key 2.5"},
        {"? [a]\n: b\n", "a map key at line 1, column 3 is a list, not a text"},
        {"{a: 1}: x\n", "is a map, not a text"},
        {"a: 1\na: 2\n", "the map key 'a' appears twice"},
        {"ab: 1\nac: 2\nab: 3\n", "the map key 'ab' appears twice at line 3, column 5"},
        {"k: 1\nkk: 2\n\"\": 3\nk: 4\n", "the map key 'k' appears twice"},
        {"\"\": 1\nb: 2\n'': 3\n", "the map key '' appears twice"},
        {"a: b: c\n", "YAML error at line 1, column 5: "},
        {"a: \"open\n", "YAML error"},
        {"a:\n  - x\n y: z\n", "YAML error at line 3"},
        {"a: *nowhere\n", "unknown alias *nowhere"},
        {"a: !!int x1\n", "'x1' at line 1, column 10 is not a valid !!int"},
        {"a: !!bool yes\n", "not a valid !!bool"},
        {"a: 1\n---\nb: 2\n", "more than one YAML document"},
        {"just text", "Wrong Server Response, ist weder Liste noch Map"},
        {"42", "Wrong Server Response, ist weder Liste noch Map"},
        {"", "Wrong Server Response, ist weder Liste noch Map"},
        {"# only a comment\n", "Wrong Server Response, ist weder Liste noch Map"},
    };
    for (const Rejected& c : cases) {
        const Result<Value> result = read(c.yaml);
        // The message is put together only when the assertion fails, which is when there is a
        // value to dump.
        ASSERT_FALSE(result.ok()) << "accepted [" << c.yaml << "] as " << result->dump();
        EXPECT_NE(result.error().indexOf(QString::fromStdString(c.errorPart)), -1)
            << "[" << c.yaml << "] gave: " << result.error().toStdString();
    }
}

TEST(YamlConverterTest, RefusesTextThatIsNotUtf8OrHoldsControlCharacters) {
    // A directive with such bytes used to keep the reader busy for ever.
    EXPECT_FALSE(read("%\xff\n").ok());
    EXPECT_FALSE(read("%:\xff\xff\xff\xff ~\nb: true\n").ok());
    // A NUL after a tab in an explicit key made the library write through a
    // null pointer when the reader ended.
    const Result<Value> nul = read(std::string("? 1:\t\0\0", 8));
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error(), QStringLiteral("the text holds the control character U+0000 at byte 5"));
    EXPECT_FALSE(read("a: \x01\n").ok());
    EXPECT_FALSE(read("a: \x1b[31m\n").ok());
    // Tabs and every kind of line break stay allowed.
    EXPECT_TRUE(read("a:\t1\r\nb: \"x\ty\"\rc: 2\n").ok());
    // The first control character is named, also far into a text; a text that
    // is no UTF-8 is refused as that, wherever a control character stands.
    const Result<Value> late = read("a: abcdefghijklmnopqrstuvwxyz\n\x7f\x1f\n");
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error(),
              QStringLiteral("the text holds the control character U+001f at byte 31"));
    // The control character comes first, yet the error is about UTF-8: the final 0xC3 lacks its
    // second byte, and that takes precedence.
    EXPECT_EQ(read("a: \x01 abcdefghijklmnop \xc3\n").error(),
              QStringLiteral("the text is not UTF-8"));
}

// UTF-8 as Unicode defines it: no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no sequence cut short; at the start of a text and after
// more than a word of ASCII.
TEST(YamlConverterTest, RefusesExactlyTheTextsThatAreNotUtf8) {
    // The valid cases are mainly the lowest and highest sequences of a length and the neighbours
    // of the surrogate range. The invalid ones lie just beyond: E0 9F BF is overlong, ED A0 80 is
    // the first surrogate, and F4 90 80 80 would be U+110000.
    const struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"\xc2\x80", true},
        {"\xdf\xbf", true},
        {"\xe0\xa0\x80", true},
        {"\xed\x9f\xbf", true},
        {"\xee\x80\x80", true},
        {"\xef\xbf\xbf", true},
        {"\xf0\x90\x80\x80", true},
        {"\xf4\x8f\xbf\xbf", true},
        {"\x80", false},
        {"\xbf", false},
        {"\xc0\x80", false},
        {"\xc1\xbf", false},
        {"\xc2", false},
        {"\xc2x", false},
        {"\xe0\x9f\xbf", false},
        {"\xe2\x82", false},
        {"\xe2\x82x", false},
        {"\xed\xa0\x80", false},
        {"\xf0\x8f\xbf\xbf", false},
        {"\xf4\x90\x80\x80", false},
        {"\xf5\x80\x80\x80", false},
        {"\xff", false},
    };
    for (const auto& c : cases) {
        // In the first text the bytes are the very end, so a cut sequence meets the end of the
        // input. In the second they come after 16 letters and are followed by "q", so it meets an
        // ordinary letter.
        for (const std::string& text : {"v: " + c.bytes, "v: abcdefghijklmnop" + c.bytes + "q\n"}) {
            const Result<Value> result = read(text);
            // Compares the message and not ok(), because a text of valid UTF-8 may still be
            // refused for another reason.
            EXPECT_EQ(result.error() != QStringLiteral("the text is not UTF-8"), c.utf8)
                << text << ": " << result.error().toStdString();
        }
    }
}

TEST(YamlConverterTest, RefusesTabsBeforeIndicatorsWhereTheLibraryFreesAKeyTwice) {
    // Inside an explicit key, a tab after a value indicator and before another
    // indicator made the library free a key twice.
    const struct {
        std::string text;
        // True means refused with exactly the error looked for below. In the counterexamples the
        // character after the tab is no indicator, as in "-x" or a quoted "|", no tab stands
        // there, or the text has no explicit key. Where the explicit key stands doesn't matter: in
        // one case its "? " comes last, long after the tab.
        bool refused;
    } cases[] = {
        {"? a :\t|", true},
        {"? a : \t>+\n", true},
        {"- ? a :\t- x\n", true},
        {"? [a] :\t:x", true},
        {"? a:\n    c:\t|\n      text\n", true},
        {"? x\n: y\nd:\t? z\n", true},
        // The same tab without an explicit key, or before anything else.
        {"a:\t|\n  text\n", false},
        {"- a :\t- x\n", false},
        {"? a\n: b\nc:\t-x\n", false},
        {"? a :\t\"|\"\n", false},
        {"? a : |\n  text\n", false},
        // Far into a text, after other tabs, and with the "? " at its end.
        {"abcdefghijklmnop:\t\tx\n? abcdefghijklmnop : \t \t|\n", true},
        {"abcdefghijklmnop: \t- x\nq: r\n? ", true},
        {"abcdefghijklmnop:\t\t-x\n? abcdefghijklmnop : \t \t\"|\"\n", false},
    };
    for (const auto& c : cases) {
        const Result<Value> result = read(c.text);
        // A text with false may still fail with an ordinary YAML error; only this particular
        // refusal must not appear.
        EXPECT_EQ(!result.ok() && result.error().contains(QStringLiteral("cannot read safely")),
                  c.refused)
            << c.text << ": " << result.error().toStdString();
    }
}

TEST(YamlConverterTest, RejectsAliasBombs) {
    std::string yaml = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    // Each list holds ten aliases of the one before. "a" has 10 texts, "b" stands for 100, and "j"
    // would stand for 10 to the power of 10, from a text of ten short lines. The limit has to act
    // before the copies are made.
    for (char name = 'b'; name <= 'j'; ++name) {
        const std::string previous(1, char(name - 1));
        yaml += std::string(1, name) + ": &" + std::string(1, name) + " [*" + previous + ", *" +
                previous + ", *" + previous + ", *" + previous + ", *" + previous + ", *" +
                previous + ", *" + previous + ", *" + previous + ", *" + previous + ", *" +
                previous + "]\n";
    }
    const Result<Value> result = read(yaml);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().contains(QStringLiteral("aliases expand to too many nodes")))
        << result.error().toStdString();
}

// An alias copies as many nodes as its value holds, itself and the values in
// it; map keys are no nodes. A million copied nodes are allowed, one more not.
TEST(YamlConverterTest, CountsTheNodesThatAliasesCopy) {
    const auto text = [](int lastAliases) {
        // *a copies 1000 nodes, *b 1 + 1000 + 1 + 1000 = 2002, *s one:
        // 2 * 1000 + 498 * 2002 + 1000 + 4 = 1,000,000.
        std::string yaml = "a: &a [x";
        // Starts at 1 because the first entry is already written: 998 more make 999 entries, and
        // with the list itself 1000 nodes. The loops below count in the same way.
        for (int i = 1; i < 999; ++i) {
            yaml += ", x";
        }
        yaml += "]\nb: &b {k: *a, l: [*a]}\nc: [*b";
        for (int i = 1; i < 498; ++i) {
            yaml += ", *b";
        }
        yaml += "]\nd: [*a]\ne: &s x\nf: [*s";
        for (int i = 1; i < lastAliases; ++i) {
            yaml += ", *s";
        }
        return yaml + "]\n";
    };
    // Four aliases of the single text reach the limit of a million exactly, five exceed it by one.
    // As *s copies one node, the last list sets the total to the node.
    const Result<Value> allowed = read(text(4));
    ASSERT_TRUE(allowed.ok()) << allowed.error().toStdString();
    EXPECT_EQ((*allowed)["a"].size(), 999u);
    EXPECT_EQ((*allowed)["c"].size(), 498u);
    // Looks into the last copy, which has to be as complete as the original.
    EXPECT_EQ((*allowed)["c"][497]["l"][0], (*allowed)["a"]);
    const Result<Value> refused = read(text(5));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("aliases expand to too many nodes")))
        << refused.error().toStdString();
}

TEST(YamlConverterTest, RejectsNestingBeyondAThousandLevels) {
    const auto nested = [](int depth) {
        return "a: " + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + "\n";
    };
    // The map around the lists is a level too, so 999 brackets make exactly 1000 levels.
    EXPECT_TRUE(read(nested(999)).ok());
    // Far beyond the limit, so that a reader that followed the nesting by recursion to the end
    // would be in danger of running out of stack before it could report the error.
    const Result<Value> deep = read(nested(100'000));
    ASSERT_FALSE(deep.ok());
    EXPECT_TRUE(deep.error().contains(QStringLiteral("nests deeper than 1000 levels")))
        << deep.error().toStdString();
}

TEST(YamlConverterTest, RejectsListsAndMapsBeyondTenThousandEntries) {
    const auto list = [](int entries) {
        std::string yaml = "a:\n";
        for (int i = 0; i < entries; ++i) {
            // The dashes may stand at the indentation of the key "a", so these lines are still its
            // value.
            yaml += "- x\n";
        }
        return yaml;
    };
    const auto map = [](int entries) {
        std::string yaml;
        for (int i = 0; i < entries; ++i) {
            yaml += "k" + std::to_string(i) + ": 1\n";
        }
        return yaml;
    };
    EXPECT_TRUE(read(list(10'000)).ok());
    EXPECT_TRUE(read(map(10'000)).ok());
    // Naming std::pair for the first element is what lets the compiler deduce the type of the
    // second from its braces. 10,001 map entries are one more than allowed.
    for (const auto& [text, kind] : {std::pair{list(100'000), "list"}, {map(10'001), "map"}}) {
        const Result<Value> refused = read(text);
        ASSERT_FALSE(refused.ok()) << kind;
        EXPECT_TRUE(refused.error().contains(
            QStringLiteral("a %1 holds more than 10000 entries").arg(QLatin1String(kind))))
            << refused.error().toStdString();
    }
}

TEST(YamlConverterTest, ToMapGivesAnEmptyMapAndLogsWhenTheTextIsNoMap) {
    LogCapture log;
    EXPECT_EQ(YamlConverter::toMap(QStringLiteral("a: 1\nb: [x]\n")),
              (Value{{"a", 1}, {"b", {"x"}}}));
    EXPECT_EQ(YamlConverter::toMap(QStringLiteral("")), Value::object());
    EXPECT_EQ(YamlConverter::toMap(QStringLiteral(" \n\t\n")), Value::object());
    // Blank text in Unicode's sense counts as empty too: a no-break space and an ideographic
    // space. An empty answer is no error, so nothing is logged up to here.
    EXPECT_EQ(YamlConverter::toMap(QStringLiteral("\u00a0\u3000\r\n")), Value::object());
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'\n').toStdString();

    EXPECT_EQ(YamlConverter::toMap(QStringLiteral("- a\n- b")), Value::object());
    EXPECT_EQ(YamlConverter::toMap(QStringLiteral("a: b: c")), Value::object());
    EXPECT_EQ(YamlConverter::toMap(QStringLiteral("1: x")), Value::object());
    // The text itself stays out of the log (a damaged profile text holds its
    // encrypted keys); its length and first line break describe it.
    EXPECT_EQ(YamlConverter::toMap(QStringLiteral("a: geheim\nb: [")), Value::object());
    // The reports are searched as one text. Positions count from 0: "- a\n- b" has 7 characters
    // with its break at 3, and "a: geheim\nb: [" has 9 + 1 + 4 = 14 with its break at 9.
    const QString all = log.lines.join(u'\n');
    EXPECT_TRUE(all.contains(
        QStringLiteral("YamlConverter [ERROR]: toMap([text of 7 characters, first line break at "
                       "3]) => ERROR: the YAML text is a list")))
        << all.toStdString();
    EXPECT_TRUE(
        all.contains(QStringLiteral("toMap([text of 7 characters, first line break at "
                                    "none]) => ERROR: YAML error at line 1")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral(
        "toMap([text of 4 characters, first line break at none]) => ERROR: the map key 1")))
        << all.toStdString();
    EXPECT_TRUE(
        all.contains(QStringLiteral("toMap([text of 14 characters, first line break at 9])")))
        << all.toStdString();
    // Guards the rule above: the value from the damaged text must not appear in any of the
    // captured lines, including the error part.
    EXPECT_FALSE(all.contains(QStringLiteral("geheim"))) << all.toStdString();
}

TEST(YamlConverterTest, ReadsUtf8TextsFromQString) {
    // Goes from QString to the bytes of the reader and back, with letters that take two and three
    // bytes in UTF-8, once plain and once in quotes.
    const Value map = YamlConverter::toMap(QStringLiteral("Name: Jürgen ✓\nText: \"€\"\n"));
    EXPECT_EQ(toQString(map["Name"]), QStringLiteral("Jürgen ✓"));
    EXPECT_EQ(toQString(map["Text"]), QStringLiteral("€"));
}

}  // namespace
