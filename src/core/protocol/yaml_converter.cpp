#include "core/protocol/yaml_converter.h"

#include "core/protocol/yaml_byte_scan.h"
#include "core/protocol/yaml_scalar_text.h"

#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <libfyaml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using std::string_view;

const QString kTag = QStringLiteral("YamlConverter");

// Aliases copy their anchor's value; past this many copied nodes a text is
// taken for an alias bomb rather than a message.
constexpr size_t kAliasNodeBudget = 1'000'000;
// Messages nest a few levels; far deeper nesting is refused before it can
// exhaust the stack of the recursive walks over the result.
constexpr size_t kMaxDepth = 1000;
// The lists and maps of messages hold a few hundred entries at most; a far
// longer one is refused while it is read, before it fills the memory.
constexpr size_t kMaxEntries = 10'000;

QString qs(string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// ---- YAML 1.2 core schema -------------------------------------------------

bool isDigits(string_view s, bool (*accept)(char)) {
    if (s.empty()) {
        return false;
    }
    for (const char c : s) {
        if (!accept(c)) {
            return false;
        }
    }
    return true;
}

bool isDec(char c) {
    return c >= '0' && c <= '9';
}
bool isOct(char c) {
    return c >= '0' && c <= '7';
}
bool isHex(char c) {
    return isDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

string_view withoutSign(string_view s) {
    return !s.empty() && (s[0] == '+' || s[0] == '-') ? s.substr(1) : s;
}

bool isNullWord(string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

std::optional<bool> boolWord(string_view s) {
    if (s == "true" || s == "True" || s == "TRUE") {
        return true;
    }
    if (s == "false" || s == "False" || s == "FALSE") {
        return false;
    }
    return std::nullopt;
}

bool isDecimalInt(string_view s) {
    return isDigits(withoutSign(s), isDec);
}
bool isOctalInt(string_view s) {
    return s.size() > 2 && s.substr(0, 2) == "0o" && isDigits(s.substr(2), isOct);
}
bool isHexInt(string_view s) {
    return s.size() > 2 && s.substr(0, 2) == "0x" && isDigits(s.substr(2), isHex);
}

// [-+]? ( . [0-9]+ | [0-9]+ ( . [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isFiniteFloat(string_view s) {
    s = withoutSign(s);
    size_t pos = 0;
    size_t digits = 0;
    while (pos < s.size() && isDec(s[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        while (pos < s.size() && isDec(s[pos])) {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
            ++pos;
        }
        if (pos == s.size()) {
            return false;
        }
        while (pos < s.size() && isDec(s[pos])) {
            ++pos;
        }
    }
    return pos == s.size();
}

bool isNonFiniteWord(string_view s) {
    if (s == ".nan" || s == ".NaN" || s == ".NAN") {
        return true;
    }
    s = withoutSign(s);
    return s == ".inf" || s == ".Inf" || s == ".INF";
}

// Whether a plain scalar may read as none, a flag or a number: each of their
// words and numbers starts with one of these bytes, any other text stays one.
bool mayBeNoText(string_view s) {
    if (s.empty()) {
        return true;
    }
    switch (s[0]) {
        case '~':
        case 'n':
        case 'N':
        case 't':
        case 'T':
        case 'f':
        case 'F':
        case '+':
        case '-':
        case '.':
            return true;
        default:
            return isDec(s[0]);
    }
}

// The core schema's kinds of scalars, named after their tags; "plain" (a
// plain scalar without a tag) may be any of them.
enum class CoreKind { Any, Str, Null, Bool, Int, Float, Other };

CoreKind coreKind(string_view name) {
    if (name == "plain") {
        return CoreKind::Any;
    }
    if (name == "str") {
        return CoreKind::Str;
    }
    if (name == "null") {
        return CoreKind::Null;
    }
    if (name == "bool") {
        return CoreKind::Bool;
    }
    if (name == "int") {
        return CoreKind::Int;
    }
    return name == "float" ? CoreKind::Float : CoreKind::Other;
}

std::optional<double> toDouble(string_view s) {
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;  // out of range: 1e999 is as unusable as .inf
    }
    return value;
}

// An integer as int64 where it fits, else uint64; a decimal integer beyond both
// reads as a real, like every other number too large for an integer.
std::optional<Value> toInteger(string_view s) {
    int base = 10;
    string_view digits = s;
    if (isOctalInt(s) || isHexInt(s)) {
        base = s[1] == 'o' ? 8 : 16;
        digits = s.substr(2);
    } else if (!s.empty() && s[0] == '+') {
        digits = s.substr(1);
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    int64_t signedValue = 0;
    if (const auto read = std::from_chars(first, last, signedValue, base);
        read.ec == std::errc() && read.ptr == last) {
        return Value(signedValue);
    }
    uint64_t unsignedValue = 0;
    if (const auto read = std::from_chars(first, last, unsignedValue, base);
        read.ec == std::errc() && read.ptr == last) {
        return Value(unsignedValue);
    }
    if (base == 10) {
        if (const auto real = toDouble(s)) {
            return Value(*real);
        }
    }
    return std::nullopt;
}

// ---- building Values from parser events ------------------------------------

struct EventDeleter {
    fy_parser* parser;
    void operator()(fy_event* event) const { fy_parser_event_free(parser, event); }
};
using EventPtr = std::unique_ptr<fy_event, EventDeleter>;

struct ParserDeleter {
    void operator()(fy_parser* parser) const { fy_parser_destroy(parser); }
};

struct DiagDeleter {
    void operator()(fy_diag* diag) const { fy_diag_destroy(diag); }
};

string_view tokenText(fy_token* token) {
    size_t length = 0;
    const char* text = fy_token_get_text(token, &length);
    return text == nullptr ? string_view() : string_view(text, length);
}

QString where(fy_event* event) {
    const fy_mark* mark = fy_event_start_mark(event);
    if (mark == nullptr) {
        return {};
    }
    return QStringLiteral(" at line %1, column %2").arg(mark->line + 1).arg(mark->column + 1);
}

// Whether a flow scalar's source is its text as it stands: it keeps to one
// line and holds no `escape`, the byte that starts an escape in its style
// (a line break for a plain scalar, which has none).
bool sourceIsText(string_view source, char escape) {
    return YamlByteScan::findAnyOf(source, 0, '\n', '\r', escape) == string_view::npos;
}

class ValueBuilder {
public:
    // `input`: the text the parser reads, which events point into.
    explicit ValueBuilder(string_view input) : input_(input) {}

    // Consumes the event; an empty text means success.
    QString take(fy_event* event) {
        switch (event->type) {
            case FYET_DOCUMENT_START:
                if (++documents_ > 1) {
                    return QStringLiteral("the text holds more than one YAML document");
                }
                return {};
            case FYET_MAPPING_START:
                return open(event, true, event->mapping_start.anchor);
            case FYET_SEQUENCE_START:
                return open(event, false, event->sequence_start.anchor);
            case FYET_MAPPING_END:
            case FYET_SEQUENCE_END:
                return close(event);
            case FYET_SCALAR:
                return scalar(event);
            case FYET_ALIAS:
                return alias(event);
            default:
                return {};
        }
    }

    Value result() && { return std::move(root_); }

private:
    // A list item, or a map entry (whose value is none while only its key is read).
    struct Entry {
        std::string key;
        Value value;
    };

    // An open list or map. Its entries wait in `entries_` from `first` on,
    // so that each list and map is made once, at its end, in its final size.
    struct Frame {
        size_t first = 0;
        bool isMap = false;
        bool hasKey = false;
        // The nodes the value will hold, itself included, as aliases of it copy them.
        size_t nodes = 1;
        std::string anchor;
    };

    bool expectsKey() const {
        return !stack_.empty() && stack_.back().isMap && !stack_.back().hasKey;
    }

    // The entries of `frame` that are complete: a key without its value yet is not.
    size_t completeEntries(const Frame& frame) const {
        return entries_.size() - frame.first - (frame.hasKey ? 1 : 0);
    }

    QString open(fy_event* event, bool isMap, fy_token* anchor) {
        if (expectsKey()) {
            return QStringLiteral("a map key%1 is a %2, not a text")
                .arg(where(event), isMap ? QStringLiteral("map") : QStringLiteral("list"));
        }
        if (stack_.size() >= kMaxDepth) {
            return QStringLiteral("the text nests deeper than %1 levels%2")
                .arg(kMaxDepth)
                .arg(where(event));
        }
        Frame frame;
        frame.first = entries_.size();
        frame.isMap = isMap;
        if (anchor != nullptr) {
            frame.anchor = std::string(tokenText(anchor));
        }
        stack_.push_back(std::move(frame));
        return {};
    }

    QString close(fy_event* event) {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        const auto first = entries_.begin() + std::ptrdiff_t(frame.first);
        const auto last = first + std::ptrdiff_t(completeEntries(frame));
        Value value = frame.isMap ? Value::object() : Value::array();
        if (frame.isMap) {
            auto& entries = value.get_ref<Value::object_t&>();
            entries.reserve(size_t(last - first));
            for (auto entry = first; entry != last; ++entry) {
                entries.emplace_back(std::move(entry->key), std::move(entry->value));
            }
        } else {
            auto& items = value.get_ref<Value::array_t&>();
            items.reserve(size_t(last - first));
            for (auto entry = first; entry != last; ++entry) {
                items.push_back(std::move(entry->value));
            }
        }
        entries_.erase(first, entries_.end());
        if (!frame.anchor.empty()) {
            remember(frame.anchor, value, frame.nodes);
        }
        return put(std::move(value), frame.nodes, event);
    }

    // The source of a scalar as the library marks it: between the quotes,
    // or a block scalar's lines after its header.
    std::optional<string_view> sourceOf(fy_token* token) const {
        const fy_mark* start = fy_token_start_mark(token);
        const fy_mark* end = fy_token_end_mark(token);
        if (start == nullptr || end == nullptr || end->input_pos < start->input_pos ||
            size_t(end->input_pos) > input_.size()) {
            return std::nullopt;
        }
        return input_.substr(size_t(start->input_pos), size_t(end->input_pos - start->input_pos));
    }

    // The line that ends just before `source` starts (a block scalar's
    // header), without its line break; empty when none ends there.
    string_view headerLineBefore(string_view source) const {
        size_t end = size_t(source.data() - input_.data());
        if (end == 0 || (input_[end - 1] != '\n' && input_[end - 1] != '\r')) {
            return {};
        }
        --end;
        if (input_[end] == '\n' && end > 0 && input_[end - 1] == '\r') {
            --end;
        }
        size_t from = end;
        while (from > 0 && input_[from - 1] != '\n' && input_[from - 1] != '\r') {
            --from;
        }
        return input_.substr(from, end - from);
    }

    // The text of a scalar. A plain or quoted one that keeps to one line
    // without escapes is its source, which the library would only copy; the
    // library reads the other plain and double-quoted ones, the client's own
    // readers the other single-quoted ones and block texts into `own`.
    std::optional<string_view> textOf(fy_token* token, fy_scalar_style style,
                                      std::optional<std::string>& own) const {
        const std::optional<string_view> source = sourceOf(token);
        switch (style) {
            case FYSS_PLAIN:
            case FYSS_DOUBLE_QUOTED:
                if (source && sourceIsText(*source, style == FYSS_PLAIN ? '\n' : '\\')) {
                    return *source;
                }
                return tokenText(token);
            case FYSS_SINGLE_QUOTED:
                if (!source) {
                    return std::nullopt;
                }
                if (sourceIsText(*source, '\'')) {
                    return *source;
                }
                own = YamlScalarText::singleQuoted(*source);
                return *own;
            case FYSS_LITERAL:
            case FYSS_FOLDED:
                if (!source) {
                    return std::nullopt;
                }
                own = YamlScalarText::block(style == FYSS_LITERAL, headerLineBefore(*source),
                                            *source);
                return own ? std::optional<string_view>(*own) : tokenText(token);
            default:
                return tokenText(token);
        }
    }

    QString scalar(fy_event* event) {
        fy_token* token = event->scalar.value;
        const fy_scalar_style style = fy_token_scalar_style(token);
        std::optional<std::string> own;
        const std::optional<string_view> text = textOf(token, style, own);
        if (!text) {
            return QStringLiteral("a text%1 cannot be read").arg(where(event));
        }
        const string_view tag =
            event->scalar.tag != nullptr ? tokenText(event->scalar.tag) : string_view();
        std::optional<Value> typed;
        if (const QString error = resolve(*text, style == FYSS_PLAIN, tag, event, typed);
            !error.isEmpty()) {
            return error;
        }
        fy_token* anchor = event->scalar.anchor;
        if (!typed && expectsKey()) {
            // The common key, a text, goes straight into its entry.
            std::string key = own ? std::move(*own) : std::string(*text);
            if (anchor != nullptr) {
                remember(std::string(tokenText(anchor)), Value(key), 1);
            }
            if (innermostIsFull()) {
                return tooManyEntries(event);
            }
            return addKey(std::move(key));
        }
        Value value = typed ? std::move(*typed) : Value(own ? std::move(*own) : std::string(*text));
        if (anchor != nullptr) {
            remember(std::string(tokenText(anchor)), value, 1);
        }
        return put(std::move(value), 1, event);
    }

    QString alias(fy_event* event) {
        const std::string name(tokenText(event->alias.anchor));
        const auto found = anchors_.find(name);
        if (found == anchors_.end()) {
            return QStringLiteral("unknown alias *%1%2").arg(qs(name), where(event));
        }
        aliasNodes_ += found->second.nodes;
        if (aliasNodes_ > kAliasNodeBudget) {
            return QStringLiteral("aliases expand to too many nodes%1").arg(where(event));
        }
        return put(found->second.value, found->second.nodes, event);
    }

    void remember(const std::string& name, const Value& value, size_t nodes) {
        anchors_[name] = Anchored{value, nodes};
    }

    bool innermostIsFull() const { return completeEntries(stack_.back()) >= kMaxEntries; }

    QString tooManyEntries(fy_event* event) const {
        return QStringLiteral("a %1 holds more than %2 entries%3")
            .arg(stack_.back().isMap ? QStringLiteral("map") : QStringLiteral("list"))
            .arg(kMaxEntries)
            .arg(where(event));
    }

    QString addKey(std::string key) {
        entries_.push_back(Entry{std::move(key), Value()});
        stack_.back().hasKey = true;
        return {};
    }

    // `nodes`: how many nodes `value` holds, itself included.
    QString put(Value value, size_t nodes, fy_event* event) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return {};
        }
        if (innermostIsFull()) {
            return tooManyEntries(event);
        }
        Frame& top = stack_.back();
        if (!top.isMap) {
            entries_.push_back(Entry{std::string(), std::move(value)});
            top.nodes += nodes;
            return {};
        }
        if (!top.hasKey) {
            if (!value.is_string()) {
                return QStringLiteral("the map key %1%2 is not a text")
                    .arg(qs(jsonText(value)), where(event));
            }
            return addKey(std::move(value.get_ref<std::string&>()));
        }
        Entry& entry = entries_.back();
        const auto last = entries_.end() - 1;
        for (auto other = entries_.begin() + std::ptrdiff_t(top.first); other != last; ++other) {
            // Keys of one map mostly differ in their first byte already.
            if (other->key.size() == entry.key.size() &&
                (entry.key.empty() || other->key.front() == entry.key.front()) &&
                other->key == entry.key) {
                return QStringLiteral("the map key '%1' appears twice%2")
                    .arg(qs(entry.key), where(event));
            }
        }
        entry.value = std::move(value);
        top.hasKey = false;
        top.nodes += nodes;
        return {};
    }

    // What `text` reads as by its style and tag: none in `typed` when it stays
    // the text itself.
    static QString resolve(string_view text, bool plain, string_view tag, fy_event* event,
                           std::optional<Value>& typed) {
        static constexpr string_view kCore = "tag:yaml.org,2002:";
        if (tag.empty() && !plain) {
            return {};
        }
        string_view name;
        CoreKind kind = CoreKind::Any;
        if (!tag.empty()) {
            if (tag.substr(0, kCore.size()) != kCore) {
                return {};  // "!" and tags of other schemas keep the text
            }
            name = tag.substr(kCore.size());
            kind = coreKind(name);
        }
        const bool any = kind == CoreKind::Any;
        if (kind == CoreKind::Str || (any && !mayBeNoText(text))) {
            return {};
        }
        if (kind == CoreKind::Null || (any && isNullWord(text))) {
            typed = Value(nullptr);
            return {};
        }
        if (kind == CoreKind::Bool || any) {
            if (const auto flag = boolWord(text)) {
                typed = Value(*flag);
                return {};
            }
        }
        if (kind == CoreKind::Int || any) {
            if (isDecimalInt(text) || isOctalInt(text) || isHexInt(text)) {
                if (auto integer = toInteger(text)) {
                    typed = std::move(*integer);
                    return {};
                }
            }
        }
        if (kind == CoreKind::Float || any) {
            if (isNonFiniteWord(text)) {
                return QStringLiteral("the number %1%2 is not finite").arg(qs(text), where(event));
            }
            if (isFiniteFloat(text)) {
                if (const auto real = toDouble(text)) {
                    typed = Value(*real);
                    return {};
                }
                return QStringLiteral("the number %1%2 is out of range")
                    .arg(qs(text), where(event));
            }
        }
        if (any) {
            return {};
        }
        if (kind == CoreKind::Bool || kind == CoreKind::Int || kind == CoreKind::Float) {
            return QStringLiteral("'%1'%2 is not a valid !!%3")
                .arg(qs(text), where(event), qs(name));
        }
        return {};  // other core tags (!!binary, !!timestamp, ...) keep the text
    }

    struct Anchored {
        Value value;
        size_t nodes = 0;
    };

    std::vector<Frame> stack_;
    // The entries of every open list and map, the innermost's last.
    std::vector<Entry> entries_;
    Value root_;
    int documents_ = 0;
    std::unordered_map<std::string, Anchored> anchors_;
    size_t aliasNodes_ = 0;
    string_view input_;
};

QString parserError(fy_diag* diag) {
    void* iterator = nullptr;
    if (const fy_diag_error* error = fy_diag_errors_iterate(diag, &iterator)) {
        return QStringLiteral("YAML error at line %1, column %2: %3")
            .arg(error->line)
            .arg(error->column)
            .arg(QString::fromUtf8(error->msg));
    }
    return QStringLiteral("the text is not valid YAML");
}

// The single value of the YAML document in `utf8` (none for an empty one).
Result<Value> parse(string_view utf8) {
    fy_diag_cfg diagConfig{};
    fy_diag_cfg_default(&diagConfig);
    diagConfig.fp = nullptr;
    std::unique_ptr<fy_diag, DiagDeleter> diag(fy_diag_create(&diagConfig));
    if (!diag) {
        return Result<Value>::failure(QStringLiteral("the YAML reader could not be set up"));
    }
    fy_diag_set_collect_errors(diag.get(), true);

    fy_parse_cfg config{};
    config.flags =
        static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2 | FYPCF_JSON_NONE);
    config.diag = diag.get();
    std::unique_ptr<fy_parser, ParserDeleter> parser(fy_parser_create(&config));
    if (!parser || fy_parser_set_string(parser.get(), utf8.data(), utf8.size()) != 0) {
        return Result<Value>::failure(QStringLiteral("the YAML reader could not be set up"));
    }

    ValueBuilder builder(utf8);
    while (true) {
        EventPtr event(fy_parser_parse(parser.get()), EventDeleter{parser.get()});
        if (!event) {
            break;
        }
        if (const QString error = builder.take(event.get()); !error.isEmpty()) {
            return Result<Value>::failure(error);
        }
    }
    if (fy_parser_get_stream_error(parser.get())) {
        return Result<Value>::failure(parserError(diag.get()));
    }
    return std::move(builder).result();
}

bool isBlankOrBreak(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length of the UTF-8 sequence that starts `bytes` with a byte beyond
// ASCII; 0 when it is none: cut short, overlong, a surrogate or beyond U+10FFFF.
size_t utf8SequenceLength(const unsigned char* bytes, size_t available) {
    const unsigned char lead = bytes[0];
    size_t length = 0;
    // The range of the second byte; the later ones are 0x80 to 0xbf.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;
        high = lead == 0xed ? 0x9f : high;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < low || bytes[1] > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if ((bytes[i] & 0xc0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// The bytes that the check before libfyaml passes over: printable ASCII but
// "?", and line breaks.
constexpr std::array<bool, 256> kUncheckedBytes = [] {
    std::array<bool, 256> unchecked{};
    for (int byte = 0x20; byte < 0x80; ++byte) {
        unchecked[size_t(byte)] = byte != '?';
    }
    unchecked['\n'] = true;
    unchecked['\r'] = true;
    return unchecked;
}();

// Whether all bytes of `word` are unchecked ones.
bool isUncheckedWord(YamlByteScan::Word word) {
    using namespace YamlByteScan;
    const Word controls =
        asciiBytesBelow(word, 0x20) & ~bytesEqual(word, '\n') & ~bytesEqual(word, '\r');
    return (word & kHighBits) == 0 && controls == 0 && bytesEqual(word, '?') == 0;
}

// libfyaml frees a key twice when, inside an explicit key ("? "), a value
// indicator is followed by a tab and then by an indicator ("? a :\t|"); its
// parser is broken from then on. The check is lexical, so it may also refuse
// such a shape inside a text, but only in a document that has a "? " too.
// `tab` is a tab in the blanks that end at `blanksEnd`; the result is the
// byte of the value indicator before those blanks if the shape is there.
std::optional<size_t> valueIndicatorBeforeTab(string_view text, size_t tab, size_t blanksEnd) {
    size_t blanksStart = tab;
    while (blanksStart > 0 && text[blanksStart - 1] == ' ') {
        --blanksStart;
    }
    if (blanksStart == 0 || text[blanksStart - 1] != ':' || blanksEnd == text.size()) {
        return std::nullopt;
    }
    const char indicator = text[blanksEnd];
    const bool blockEntry =
        indicator == '-' && (blanksEnd + 1 == text.size() || isBlankOrBreak(text[blanksEnd + 1]));
    if (blockEntry || indicator == '|' || indicator == '>' || indicator == '?' ||
        indicator == ':') {
        return blanksStart - 1;
    }
    return std::nullopt;
}

// Why `text` must not reach libfyaml, in one pass over it; empty when it may.
// libfyaml loops for ever on a directive with bytes that are no UTF-8
// ("%\xff"). YAML allows no control characters but tab and line breaks, and
// libfyaml can fail on them at the very end, when it frees its parser (a NUL
// after a tab in an explicit key writes through a null pointer). Text that is
// no UTF-8 is refused first, wherever a control character stands.
QString refusal(string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::optional<size_t> control;
    bool mayHaveExplicitKey = false;
    std::optional<size_t> tabAfterValueIndicator;
    for (size_t i = 0; i < text.size();) {
        // Most of a text passes eight bytes at once; the rest is looked at
        // byte by byte.
        if (i + sizeof(YamlByteScan::Word) <= text.size() &&
            isUncheckedWord(YamlByteScan::wordAt(text.data() + i))) {
            i += sizeof(YamlByteScan::Word);
            continue;
        }
        for (const size_t stop = std::min(i + sizeof(YamlByteScan::Word), text.size()); i < stop;
             ++i) {
            const unsigned char byte = bytes[i];
            if (kUncheckedBytes[byte]) {
                continue;
            }
            if (byte >= 0x80) {
                const size_t length = utf8SequenceLength(bytes + i, text.size() - i);
                if (length == 0) {
                    return QStringLiteral("the text is not UTF-8");
                }
                i += length - 1;
            } else if (byte == '?') {
                mayHaveExplicitKey =
                    mayHaveExplicitKey || i + 1 == text.size() || isBlankOrBreak(text[i + 1]);
            } else if (byte == '\t') {
                size_t blanksEnd = i + 1;
                while (blanksEnd < text.size() &&
                       (text[blanksEnd] == ' ' || text[blanksEnd] == '\t')) {
                    ++blanksEnd;
                }
                if (!tabAfterValueIndicator) {
                    tabAfterValueIndicator = valueIndicatorBeforeTab(text, i, blanksEnd);
                }
                i = blanksEnd - 1;
            } else if (!control) {
                control = i;
            }
        }
    }
    if (control) {
        return QStringLiteral("the text holds the control character U+%1 at byte %2")
            .arg(bytes[*control], 4, 16, QLatin1Char('0'))
            .arg(*control);
    }
    if (mayHaveExplicitKey && tabAfterValueIndicator) {
        return QStringLiteral(
                   "the text holds an explicit key and, at byte %1, a tab between a value "
                   "indicator and an indicator, which the YAML reader cannot read safely")
            .arg(*tabAfterValueIndicator);
    }
    return {};
}

}  // namespace

bool YamlConverter::plainIsText(string_view text) {
    return !isNullWord(text) && !boolWord(text) && !isDecimalInt(text) && !isOctalInt(text) &&
           !isHexInt(text) && !isFiniteFloat(text) && !isNonFiniteWord(text);
}

bool YamlConverter::isDecimalNumber(string_view text) {
    return isFiniteFloat(text);
}

Result<Value> YamlConverter::_toMap(string_view utf8) {
    if (const QString refused = refusal(utf8); !refused.isEmpty()) {
        return Result<Value>::failure(refused);
    }
    Result<Value> parsed = parse(utf8);
    if (!parsed.ok()) {
        return parsed;
    }
    if (!parsed->is_object() && !parsed->is_array()) {
        return Result<Value>::failure(
            QStringLiteral("Wrong Server Response, ist weder Liste noch Map"));
    }
    return parsed;
}

Result<Value> YamlConverter::_toMap(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return _toMap(string_view(utf8.constData(), size_t(utf8.size())));
}

Value YamlConverter::toMap(const QString& text) {
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) {
        return Value::object();
    }
    Result<Value> converted = _toMap(text);
    QString error = converted.error();
    if (converted.ok() && !converted->is_object()) {
        error = QStringLiteral("the YAML text is a list, not a map");
    }
    if (!error.isEmpty()) {
        Log::e(kTag, QStringLiteral("toMap(") + redactedText(text) +
                         QStringLiteral(") => ERROR: ") + error);
        return Value::object();
    }
    return std::move(converted).value();
}
