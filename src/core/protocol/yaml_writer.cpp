#include "core/protocol/yaml_writer.h"

#include "core/protocol/yaml_converter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

using std::string_view;

// Byte length of the white space character that starts at `pos`, 0 if none.
// White space is what a trim removes: ASCII \t to \r and space, and the
// Unicode white space characters and the byte order mark (UTF-8 encoded).
size_t whitespaceAt(string_view s, size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b == ' ' || (b >= '\t' && b <= '\r')) {
        return 1;
    }
    if (b < 0x80) {
        return 0;
    }
    const string_view rest = s.substr(pos);
    const auto at = [&rest](size_t i) { return static_cast<unsigned char>(rest[i]); };
    if (rest.size() >= 2 && b == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) {
        return 2;
    }
    if (rest.size() < 3) {
        return 0;
    }
    const uint32_t three = (uint32_t(b) << 16) | (uint32_t(at(1)) << 8) | at(2);
    const bool space = three == 0xE19A80                            // U+1680
                       || (three >= 0xE28080 && three <= 0xE2808A)  // U+2000..U+200A
                       || three == 0xE280A8 || three == 0xE280A9    // U+2028, U+2029
                       || three == 0xE280AF || three == 0xE2819F    // U+202F, U+205F
                       || three == 0xE38080 || three == 0xEFBBBF;   // U+3000, U+FEFF
    return space ? 3 : 0;
}

// Byte length of the white space character that ends just before `end`.
size_t whitespaceBefore(string_view s, size_t end) {
    for (size_t len = 1; len <= 3 && len <= end; ++len) {
        const auto b = static_cast<unsigned char>(s[end - len]);
        const bool lead = b < 0x80 || b >= 0xC0;
        if (lead) {
            return whitespaceAt(s, end - len) == len ? len : 0;
        }
    }
    return 0;
}

string_view trimLeft(string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t len = whitespaceAt(s, pos);
        if (len == 0) {
            break;
        }
        pos += len;
    }
    return s.substr(pos);
}

string_view trimRight(string_view s) {
    size_t end = s.size();
    while (end > 0) {
        const size_t len = whitespaceBefore(s, end);
        if (len == 0) {
            break;
        }
        end -= len;
    }
    return s.substr(0, end);
}

string_view trim(string_view s) {
    return trimRight(trimLeft(s));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What a number reader of the other side accepts: a decimal integer, a
// hexadecimal integer with "0x", a decimal number with optional sign, fraction
// and exponent, or NaN / Infinity with optional sign.
bool parsesAsNumber(string_view s) {
    if (s.empty()) {
        return false;
    }
    if (YamlConverter::isDecimalNumber(s)) {
        return true;
    }
    if (s[0] == '+' || s[0] == '-') {
        s.remove_prefix(1);
    }
    if (s == "NaN" || s == "Infinity") {
        return true;
    }
    if (s.size() > 2 && s.substr(0, 2) == "0x") {
        const string_view digits = s.substr(2);
        return std::all_of(digits.begin(), digits.end(), isHexDigit);
    }
    return false;
}

constexpr std::array<string_view, 16> kQuoteTriggers = {": ", "[", "]", "{",  "}", ">", "!", "*",
                                                        "&",  "|", "%", " #", "`", "@", ",", "?"};

// A complete YAML single-quoted scalar ('...' with inner quotes doubled). The
// program builds such texts on purpose, an event reference such as '#abc',
// so that the peer reads the text between the quotes: they stay as they are.
bool isSingleQuotedScalar(string_view t) {
    if (t.size() < 2 || t.front() != '\'' || t.back() != '\'') {
        return false;
    }
    const string_view inner = t.substr(1, t.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\'') {
            if (i + 1 >= inner.size() || inner[i + 1] != '\'') {
                return false;
            }
            ++i;
        }
    }
    return true;
}

// Beyond the triggers above, a plain scalar must not start with these
// indicators, nor end with a colon, or it would not read back as the text.
bool breaksPlainForm(string_view t) {
    const char first = t.front();
    if (first == '\'' && isSingleQuotedScalar(t)) {
        return false;
    }
    if (first == '#' || first == '\'' || first == '"') {
        return true;
    }
    const bool followedByBlank = t.size() == 1 || t[1] == ' ' || t[1] == '\t';
    if ((first == '-' || first == ':') && followedByBlank) {
        return true;
    }
    return t.back() == ':' || t.find(":\t") != string_view::npos ||
           t.find("\t#") != string_view::npos;
}

// Characters that neither a plain scalar nor a literal block can carry:
// control characters other than tab and line feed, a carriage return that does
// not end a line, DEL, the C1 controls, U+2028/U+2029 and U+FFFE/U+FFFF.
bool needsEscapes(string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == '\r') {
            if (i + 1 >= s.size() || s[i + 1] != '\n') {
                return true;
            }
            continue;
        }
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) {
            return true;
        }
        if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            return true;
        }
        if (b == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80' &&
            (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
            return true;
        }
        if (b == 0xEF && i + 2 < s.size() && s[i + 1] == '\xBF' &&
            (s[i + 2] == '\xBE' || s[i + 2] == '\xBF')) {
            return true;
        }
    }
    return false;
}

void appendHexEscape(std::string& out, char prefix, uint32_t value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '\\';
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHex[(value >> shift) & 0xF];
    }
}

// Double-quoted style: the quote and the backslash get a backslash; line
// breaks and control characters become escapes so that the line stays one.
void appendQuoted(std::string& out, string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((b < 0x20 && c != '\t') || b == 0x7F) {
            appendHexEscape(out, 'x', b, 2);
        } else if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
            appendHexEscape(out, 'x', static_cast<unsigned char>(s[i + 1]), 2);
            ++i;
        } else if (b == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80' &&
                   (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
            out += s[i + 2] == '\xA8' ? "\\L" : "\\P";
            i += 2;
        } else if (b == 0xEF && i + 2 < s.size() && s[i + 1] == '\xBF' &&
                   (s[i + 2] == '\xBE' || s[i + 2] == '\xBF')) {
            appendHexEscape(out, 'u', s[i + 2] == '\xBE' ? 0xFFFE : 0xFFFF, 4);
            i += 2;
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendIndent(std::string& out, int level) {
    out.append(size_t(2 * level), ' ');
}

// "|" keeps the final line break, "|-" strips it. When the first line that
// survives the final pass starts with a space, the content indentation (two
// more than the parent's) is given explicitly, or the reader would take that
// line's deeper indentation for the block's.
void appendLiteral(std::string& out, string_view text, int level) {
    out += '|';
    const string_view firstContent = trimLeft(text);
    const size_t lineStart = text.rfind('\n', text.size() - firstContent.size());
    const size_t firstLine = lineStart == string_view::npos ? 0 : lineStart + 1;
    if (text[firstLine] == ' ') {
        out += '2';
    }
    if (text.back() != '\n') {
        out += '-';
    }
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        out += '\n';
        appendIndent(out, level);
        out.append(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

void appendText(std::string& out, const std::string& text, int level) {
    const string_view trimmed = trim(text);
    if (trimmed.empty()) {
        return;  // the final pass would cut it anyway
    }
    if (needsEscapes(text)) {
        appendQuoted(out, text);
        return;
    }
    if (trimmed.find('\n') != string_view::npos) {
        appendLiteral(out, text, level);
        return;
    }
    if (YamlWriter::needsQuoting(text) || text.find('\n') != std::string::npos) {
        appendQuoted(out, text);
        return;
    }
    out += text;
}

void appendInteger(std::string& out, auto value) {
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    out.append(buffer.data(), end);
}

void appendValue(std::string& out, const Value& value, int level);

void appendMap(std::string& out, const Value& map, int level) {
    bool first = true;
    for (const auto& [key, item] : map.items()) {
        if (!first) {
            out += '\n';
            appendIndent(out, level);
        }
        first = false;
        out += key;
        out += ':';
        if (item.is_object() && !item.empty()) {
            out += '\n';
            appendIndent(out, level + 1);
        } else {
            out += ' ';
        }
        appendValue(out, item, level + 1);
    }
}

void appendList(std::string& out, const Value& list, int level) {
    if (list.empty()) {
        return;
    }
    out += '\n';
    bool first = true;
    for (const Value& item : list) {
        if (!first) {
            out += '\n';
        }
        first = false;
        appendIndent(out, level);
        out += "- ";
        appendValue(out, item, level + 1);
    }
    out += '\n';
}

void appendValue(std::string& out, const Value& value, int level) {
    switch (value.type()) {
        case Value::value_t::object:
            appendMap(out, value, level);
            break;
        case Value::value_t::array:
            appendList(out, value, level);
            break;
        case Value::value_t::string:
            appendText(out, value.get_ref<const std::string&>(), level);
            break;
        case Value::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Value::value_t::number_integer:
            appendInteger(out, value.get<int64_t>());
            break;
        case Value::value_t::number_unsigned:
            appendInteger(out, value.get<uint64_t>());
            break;
        case Value::value_t::number_float:
            out += YamlWriter::formatReal(value.get<double>());
            break;
        default:  // none, and kinds a message never holds
            break;
    }
}

// Cut trailing white space from every line, drop the lines left empty, and end
// with one line break.
std::string finalPass(const std::string& raw) {
    std::string out;
    out.reserve(raw.size() + 1);
    const string_view all(raw);
    size_t pos = 0;
    while (pos <= all.size()) {
        const size_t end = std::min(all.find('\n', pos), all.size());
        const string_view line = trimRight(all.substr(pos, end - pos));
        if (!line.empty()) {
            out.append(line);
            out += '\n';
        }
        pos = end + 1;
    }
    if (out.empty()) {
        out += '\n';
    }
    return out;
}

}  // namespace

std::string YamlWriter::formatReal(double value) {
    if (std::isnan(value)) {
        return ".nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? ".inf" : "-.inf";
    }
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    std::string text(buffer.data(), end);
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

bool YamlWriter::needsQuoting(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    const string_view trimmed = trim(text);
    if (parsesAsNumber(trimmed) || text == "true" || text == "false") {
        return true;
    }
    for (const string_view trigger : kQuoteTriggers) {
        if (text.find(trigger) != std::string::npos) {
            return true;
        }
    }
    if (trimmed.empty()) {
        return false;
    }
    return !YamlConverter::plainIsText(trimmed) || breaksPlainForm(trimmed);
}

std::string YamlWriter::writeUtf8(const Value& map) {
    std::string raw;
    appendValue(raw, map, 0);
    return finalPass(raw);
}

QString YamlWriter::write(const Value& map) {
    const std::string text = writeUtf8(map);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
