/*
 * Checks YamlWriter by comparing its output with literal texts and with stored vector files, and
 * by reading the output back through YamlConverter. Most tests build a map, or put one value under
 * the key "K", and compare the full text, so spacing, quoting and the final line break count. The
 * two envelope tests cut white space from both ends first. Entries come out in the order they were
 * added, so the order of the assignments in a test is part of what it expects. The last test
 * closes the loop: values go through writer and reader and must come back equal, apart from line
 * ends that are normalised first.
 */
#include "core/protocol/yaml_writer.h"
#include "core/protocol/yaml_converter.h"
#include "support/vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string write(const Value& map) {
    return YamlWriter::writeUtf8(map);
}

// The line written for the single entry "K" holding `value`.
std::string line(const Value& value) {
    // The result keeps the line break at its end, and a multi-line text or a container gives more
    // than one line. Callers therefore add "\n" to what they expect.
    Value map = Value::object();
    map["K"] = value;
    return write(map);
}

// Cuts white space at both ends, as signedBody() does with the stored text. Without the same cut
// on both sides the comparison would fail on the writer's final line break alone.
std::string trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

// The quotes carry the type: the id is the text "1" and is written quoted, while the vote is the
// number 2 and stays bare. The second list entry has no vote, and its key is simply absent from
// the output rather than written empty.
TEST(YamlWriterTest, WritesTheSevenLineBallotExample) {
    Value map = Value::object();
    map["Message-Type"] = "ballot";
    map["Event-Id"] = "e1";
    map["Votes"] = Value::array({Value{{"id", "1"}, {"vote", 2}}, Value{{"id", "2"}}});
    map["To"] = "vote.example.org";

    EXPECT_EQ(write(map),
              "Message-Type: ballot\n"
              "Event-Id: e1\n"
              "Votes:\n"
              "  - id: \"1\"\n"
              "    vote: 2\n"
              "  - id: \"2\"\n"
              "To: vote.example.org\n");
    // The QString form and the UTF-8 form must give the same text; the other tests use one or the
    // other.
    EXPECT_EQ(YamlWriter::write(map).toStdString(), write(map));
}

// The signed envelope texts of the vectors, without their Signature line.
std::string signedBody(const char* section) {
    // The expected text is itself read with YamlConverter, so a fault in the reader can make the
    // envelope tests fail although the writer is unchanged.
    const Value vectors = YamlConverter::toMap(
        QString::fromUtf8(vectors::fileBytes(QStringLiteral("envelope.yaml"))));
    const std::string text = vectors[section]["signed"].get<std::string>();
    const size_t firstBreak = text.find('\n');
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // first line is the Signature line before it is dropped. It is an EXPECT because the fatal
    // ASSERT macros need a function that returns void.
    EXPECT_EQ(text.rfind("Signature: '", 0), 0U);
    // Keeps what follows the first line break. If the text had none, npos + 1 would wrap to 0 and
    // the whole text would be returned, so the comparison in the caller would run against the
    // uncut text.
    return QString::fromStdString(text.substr(firstBreak + 1)).trimmed().toStdString();
}

// Both envelope tests enter this under Public-Key, so it has to agree character for character with
// the key in the vector texts.
const char* kPublicKey =
    "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURqFIPAJiTCnVHSLfdy0PvdaDb86DSY4GvTrpKmOqptOag==";

// The keys must be added in the order of the stored envelope, because the writer keeps insertion
// order and the texts are compared as a whole.
TEST(YamlWriterTest, WritesTheBallotEnvelopeOfTheVectors) {
    Value votes = Value::array();
    votes.push_back(Value{{"id", "1"}, {"vote", 2}, {"comment", "Gut: \"ja\""}});
    // Null and the empty text both leave just the key with its colon, so the written form does not
    // tell them apart.
    votes.push_back(Value{{"id", "2"}, {"vote", nullptr}, {"comment", ""}});
    // A text of several lines becomes a literal block, and the blank line between the two
    // paragraphs is not written.
    votes.push_back(Value{{"id", "3"}, {"vote", -100}, {"comment", "Zeile 1\n\nZeile 2"}});
    Value map = Value::object();
    map["Message-Type"] = "ballot";
    map["Event-Id"] = "e1";
    map["Voting-Id"] = "17";
    map["Votes"] = votes;
    // The "#" after a space would start a YAML comment and cut the value short, so this text has
    // to come out in quotes.
    map["Comment"] = "Alles #1, danke";
    map["To"] = "vote.example.org";
    map["From"] = "u1@vote.example.org";
    map["Public-Key"] = kPublicKey;

    EXPECT_EQ(trimmed(YamlWriter::write(map)), signedBody("ballot"));
}

TEST(YamlWriterTest, WritesTheParticipantDetailsEnvelopeOfTheVectors) {
    Value map = Value::object();
    map["Message-Type"] = "participant-details-request";
    map["Participant-Id"] = "u1";
    // The colons here are not followed by a space, so the time stamp needs no quotes.
    map["Date"] = "2026-01-15T08:00:00+00:00";
    map["To"] = "vote.example.org";
    map["From"] = "u1@vote.example.org";
    map["Public-Key"] = kPublicKey;

    EXPECT_EQ(trimmed(YamlWriter::write(map)), signedBody("participant_details_request"));
}

// The profile text of the vectors was written by the same rules: reading it
// and writing it again gives it back byte for byte.
TEST(YamlWriterTest, RewritesTheProfileTextOfTheVectorsUnchanged) {
    const QByteArray file = vectors::fileBytes(QStringLiteral("profile-text.txt"));
    // The text before the profile ends with a line of dashes. The profile starts after the line
    // break that closes that line; the ASSERT below stops the test if the cut lands elsewhere.
    const qsizetype dashes = file.indexOf("# ------");
    const QByteArray profile = file.mid(file.indexOf('\n', dashes) + 1);
    ASSERT_TRUE(profile.startsWith("WALLET:\n"));

    const Value map = YamlConverter::toMap(QString::fromUtf8(profile));
    // The "7" must be read as text, not as a number. Otherwise it would be written back without
    // quotes and the comparison below would fail.
    EXPECT_EQ(map["SERVER"][0]["ACCOUNTS"][0]["VOTINGS"], Value::array({"a", "7"}));
    // Nothing is trimmed here, so the final line break has to match too.
    EXPECT_EQ(write(map), profile.toStdString());
}

// Used for the quoting and the block cases. In the block cases `expected` spans several lines;
// only the last line break is left out, and the loops add it.
struct TextCase {
    const char* text;
    const char* expected;  // the whole written line, without its line break
};

// Quotes depend on position and spelling, not just on a character being present: "a#b" stays bare
// but "Alles #1" is quoted, and "0x1F" is quoted but "0X1F" is not. A line break alone does not
// make a block either: "\nDanke" has only one line with content, so it is quoted and the break is
// escaped. When a rule changes, the bare cases matter as much as the quoted ones, since they pin
// down where quoting stops.
TEST(YamlWriterTest, QuotesExactlyTheTextsThatNeedIt) {
    const std::vector<TextCase> cases = {
        // written as they are
        {"ballot", "K: ballot"},
        {"2024-05-03T14:07:09+02:00", "K: 2024-05-03T14:07:09+02:00"},
        {"hTv+iCcdM9dQidvwoT9Y+hiYz6qBggtsugFOy+qE8KG9PLyx1JqwchM/uFGedVhmtBDk/Yz+Zy6pM5ZOmoiiNQ==",
         "K: "
         "hTv+iCcdM9dQidvwoT9Y+hiYz6qBggtsugFOy+qE8KG9PLyx1JqwchM/uFGedVhmtBDk/"
         "Yz+Zy6pM5ZOmoiiNQ=="},
        {"QUFBQUFBQUFBQUFBQUFBQQ==:Y2lwaGVy", "K: QUFBQUFBQUFBQUFBQUFBQQ==:Y2lwaGVy"},
        {"https://demo.example/beta", "K: https://demo.example/beta"},
        {"Mode.wallet", "K: Mode.wallet"},
        {"a#b", "K: a#b"},
        {"it's", "K: it's"},
        {"g2/e9", "K: g2/e9"},
        {"0X1F", "K: 0X1F"},
        {"yes", "K: yes"},
        {"-x", "K: -x"},
        {"1.2.3", "K: 1.2.3"},
        {"Anna ", "K: Anna"},  // trailing white space is cut
        // numbers in every form the rule names, with white space around them
        {"123", "K: \"123\""},
        {"0042", "K: \"0042\""},
        {"-17", "K: \"-17\""},
        {"+2.5", "K: \"+2.5\""},
        {".5", "K: \".5\""},
        {"1.", "K: \"1.\""},
        {"1e-5", "K: \"1e-5\""},
        {"2.5E+3", "K: \"2.5E+3\""},
        {"0x1F", "K: \"0x1F\""},
        {"-0x1f", "K: \"-0x1f\""},
        {"NaN", "K: \"NaN\""},
        {"-Infinity", "K: \"-Infinity\""},
        {" 42 ", "K: \" 42 \""},
        {"true", "K: \"true\""},
        {"false", "K: \"false\""},
        // the listed character sequences
        {"Event: A, B", "K: \"Event: A, B\""},
        {"u1@vote.example.org", "K: \"u1@vote.example.org\""},
        {"Alles #1", "K: \"Alles #1\""},
        {"[x]", "K: \"[x]\""},
        {"a]", "K: \"a]\""},
        {"{x}", "K: \"{x}\""},
        {"a}", "K: \"a}\""},
        {">x", "K: \">x\""},
        {"Hallo!", "K: \"Hallo!\""},
        {"a*b", "K: \"a*b\""},
        {"a&b", "K: \"a&b\""},
        {"a|b", "K: \"a|b\""},
        {"50%", "K: \"50%\""},
        {"`x`", "K: \"`x`\""},
        {"a,b", "K: \"a,b\""},
        {"Wer?", "K: \"Wer?\""},
        // the quote and the backslash inside quotes
        {"Gut: \"ja\"", "K: \"Gut: \\\"ja\\\"\""},
        {"C:\\ dir, x", "K: \"C:\\\\ dir, x\""},
        // texts that would otherwise read back as something else or not at all
        {"null", "K: \"null\""},
        {"~", "K: \"~\""},
        {"True", "K: \"True\""},
        {" true", "K: \" true\""},
        {".inf", "K: \".inf\""},
        {".NaN", "K: \".NaN\""},
        {"0o17", "K: \"0o17\""},
        {"#1", "K: \"#1\""},
        {"- x", "K: \"- x\""},
        {"-", "K: \"-\""},
        {"Hinweis:", "K: \"Hinweis:\""},
        // a complete single-quoted scalar is the program's own event
        // reference: it goes out as it is; a broken one is quoted
        {"'#abc'", "K: '#abc'"},
        {"'it''s'", "K: 'it''s'"},
        {"'x", "K: \"'x\""},
        {"'a'b'", "K: \"'a'b'\""},
        {"\"x", "K: \"\\\"x\""},
        {"a\tb", "K: a\tb"},
        {"a\t#b", "K: \"a\t#b\""},
        {"\nDanke", "K: \"\\nDanke\""},
        {"Danke\r\n", "K: \"Danke\\r\\n\""},
        {"bell\a", "K: \"bell\\x07\""},
        {"a\rb", "K: \"a\\rb\""},
    };
    for (const TextCase& c : cases) {
        // The brackets in the message make leading and trailing white space of a failing text
        // visible.
        EXPECT_EQ(line(c.text), std::string(c.expected) + "\n") << "text: [" << c.text << "]";
    }
}

// Texts of only spaces or line breaks count as empty, since surrounding white space is cut. The
// form is one-way: a bare key reads back as null, whichever of these values it came from.
TEST(YamlWriterTest, WritesEmptyValuesAsTheBareKey) {
    for (const Value& empty :
         {Value(), Value(""), Value("   "), Value("\n \n"), Value::array(), Value::object()}) {
        EXPECT_EQ(line(empty), "K:\n") << empty.dump();
    }
}

// Numbers and flags go out without quotes, which is what separates 12 from the text "12". A whole
// floating-point value keeps its ".0", and 0.1 + 0.2 keeps all 17 significant digits, because a
// shorter form would read back as a different double. The two integer limits cover both the
// unsigned and the signed 64-bit range.
TEST(YamlWriterTest, WritesNumbersAndFlagsBare) {
    const std::vector<std::pair<Value, std::string>> cases = {
        {12, "12"},
        {-100, "-100"},
        {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {2.5, "2.5"},
        {2.0, "2.0"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-07"},
        {true, "true"},
        {false, "false"},
        {std::numeric_limits<double>::quiet_NaN(), ".nan"},
        {-std::numeric_limits<double>::infinity(), "-.inf"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(line(value), "K: " + text + "\n") << value.dump();
    }
}

// The header records the end of the text: "|" when it ends with a line break, "|-" when it does
// not. Blank lines and spaces at line ends are dropped, and "\r\n" counts as one break. A reader
// takes the indentation from the first line, so for "    code\ntext" it would assume six spaces
// and "text", at two, would fall outside the block; the digit in "|2-" fixes the indentation at
// two.
TEST(YamlWriterTest, WritesMultiLineTextsAsLiteralBlocks) {
    const std::vector<TextCase> cases = {
        {"Zeile 1\nZeile 2", "K: |-\n  Zeile 1\n  Zeile 2"},
        {"Zeile 1\nZeile 2\n", "K: |\n  Zeile 1\n  Zeile 2"},
        {"Absatz 1\n\nAbsatz 2\n", "K: |\n  Absatz 1\n  Absatz 2"},
        {"# Titel\n\n- Punkt: 1, \"x\"\n- Punkt 2  ",
         "K: |-\n  # Titel\n  - Punkt: 1, \"x\"\n  - Punkt 2"},
        {"a\r\nb\r\n", "K: |\n  a\n  b"},
        {"\n\na\nb", "K: |-\n  a\n  b"},
        // a first line indented deeper than the rest names the indentation
        {"    code\ntext", "K: |2-\n      code\n  text"},
        {"\n  x\ny\n", "K: |2\n    x\n  y"},
        // a control character forces the quoted form with escapes
        {"a\nb\x01", "K: \"a\\nb\\x01\""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(line(c.text), std::string(c.expected) + "\n") << "text: [" << c.text << "]";
    }
}

// Each level goes two spaces deeper. A map in a list starts on the line of its dash, with its
// further keys aligned under the first, while a list in a list leaves the dash alone and starts on
// the next line. An empty map in a list leaves a bare dash. Block lines are counted from their
// key: TEXT stands at eight spaces, so its lines stand at ten.
TEST(YamlWriterTest, IndentsNestedMapsAndLists) {
    Value map = Value::object();
    map["WALLET"] =
        Value{{"NAME", "Anna"}, {"INNER", Value{{"A", 1}, {"B", Value::array({1, 2})}}}};
    map["SERVER"] = Value::array(
        {Value{{"URL", "u"}, {"ACCOUNTS", Value::array({Value{{"ID", "x"}, {"TEXT", "l1\nl2"}}})}},
         Value::array({"a", "b"}), Value::object(), "c"});

    EXPECT_EQ(write(map),
              "WALLET:\n"
              "  NAME: Anna\n"
              "  INNER:\n"
              "    A: 1\n"
              "    B:\n"
              "      - 1\n"
              "      - 2\n"
              "SERVER:\n"
              "  - URL: u\n"
              "    ACCOUNTS:\n"
              "      - ID: x\n"
              "        TEXT: |-\n"
              "          l1\n"
              "          l2\n"
              "  -\n"
              "    - a\n"
              "    - b\n"
              "  -\n"
              "  - c\n");
}

// Even with no entries the output ends with a line break and is not an empty string.
TEST(YamlWriterTest, WritesAnEmptyMapAsOneLineBreak) {
    EXPECT_EQ(write(Value::object()), "\n");
}

// Everything the writer writes reads back as the same values; only the losses
// the text form has on purpose (blank lines, surrounding white space, empty
// containers) are left out of these maps.
TEST(YamlWriterTest, WrittenTextsReadBackAsTheSameValues) {
    // The key "blocks" has a meaning in the loop below: its entries must be texts, and their line
    // ends are normalised before comparing. Entries under "texts" are compared unchanged, so
    // "a\rb" and "trail\n" must survive exactly, which they do through escapes in quotes.
    const std::vector<Value> maps = {
        Value{{"Message-Type", "ballot"},
              {"Event-Id", "e1"},
              {"Votes", Value::array({Value{{"id", "1"}, {"vote", 2}, {"comment", "Gut: \"ja\""}},
                                      Value{{"id", "2"}, {"vote", nullptr}},
                                      Value{{"id", "3"}, {"vote", -100}, {"comment", "a\nb"}}})},
              {"Comment", "Alles #1, danke"}},
        Value{{"texts", Value::array({"123",
                                      "0x1F",
                                      "0o17",
                                      "1e5",
                                      ".5",
                                      "NaN",
                                      "-Infinity",
                                      "true",
                                      "False",
                                      "null",
                                      "~",
                                      "NULL",
                                      ".inf",
                                      "-.INF",
                                      "0042",
                                      "yes",
                                      "2024-05-03T14:07:09+02:00",
                                      "IV==:CT==",
                                      "u1@host",
                                      "a: b",
                                      "x #y",
                                      "#x",
                                      "- x",
                                      "-",
                                      "?",
                                      "x:",
                                      "'q",
                                      "\"q",
                                      "back\\slash",
                                      "tab\tin",
                                      "a\t#b",
                                      "---",
                                      "...",
                                      "%x",
                                      "*x",
                                      "&x",
                                      "!x",
                                      "|x",
                                      ">x",
                                      "{}",
                                      "[]",
                                      "@x",
                                      "`x",
                                      "\nlead",
                                      "trail\n",
                                      "ctl\x01",
                                      "a\rb",
                                      "ä ö ü ß €",
                                      "l\xC2\x85x"})}},
        Value{{"numbers", Value::array({0, -1, 42, std::numeric_limits<int64_t>::max(),
                                        std::numeric_limits<uint64_t>::max(), 2.5, 2.0, -0.5, 1e21,
                                        1.5e-7, 0.1 + 0.2, 123456789.125})},
              {"flags", Value::array({true, false})},
              {"none", nullptr}},
        Value{{"blocks",
               Value::array({"l1\nl2", "l1\nl2\n", "  ind\nl2", "a\n  b\n    c", "# h\n- x\n",
                             "x: y\nz", "\"q\"\n'r'", "tab\tx\ny", "---\n...\n", "a\r\nb"})}},
        Value{{"nested",
               Value{{"map", Value{{"deeper", Value{{"list", Value::array({Value::array(
                                                                 {1, Value{{"k", "v"}}})})}}}}},
                     {"after", "x"}}},
              {"list", Value::array({Value{{"a", Value{{"b", 1}}}, {"c", Value::array({"d"})}}})}},
    };
    const auto normalised = [](const std::string& text) {
        // what reading gives for the line ends the writer turns into "\n"
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // Drops a "\r" only directly before "\n", so "a\r\nb" becomes "a\nb" while a lone "\r"
            // stays. The length check keeps a "\r" at the very end from being compared with a
            // character past the text.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                continue;
            }
            out += text[i];
        }
        return out;
    };
    for (const Value& map : maps) {
        const std::string text = write(map);
        const Result<Value> read = YamlConverter::_toMap(text);
        // Must be fatal, because the value is dereferenced below and exists only when reading
        // succeeded. The message shows the reader's error together with the written text.
        ASSERT_TRUE(read.ok()) << read.error().toStdString() << "\n" << text;
        // A copy, so that the line ends can be adjusted without touching the map that was written.
        Value expected = map;
        if (expected.contains("blocks")) {
            for (Value& block : expected["blocks"]) {
                block = normalised(block.get<std::string>());
            }
        }
        // Compares types as well as content: the text "123" coming back as the number 123 would
        // fail here.
        EXPECT_EQ(*read, expected) << text;
    }
}

}  // namespace
