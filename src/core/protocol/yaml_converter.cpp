#include "core/protocol/yaml_converter.h"

#include "core/protocol/yaml_scalar_text.h"

#include "core/utils/log.h"
#include "core/utils/redacted_code.h"

#include <QByteArrayView>

#include <libfyaml.h>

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

size_t countNodes(const Value& value) {
    size_t count = 1;
    if (value.is_structured()) {
        for (const Value& item : value) {
            count += countNodes(item);
        }
    }
    return count;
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
    struct Frame {
        Value value;
        std::string key;
        bool hasKey = false;
        std::string anchor;
    };

    bool expectsKey() const {
        return !stack_.empty() && stack_.back().value.is_object() && !stack_.back().hasKey;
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
        frame.value = isMap ? Value::object() : Value::array();
        if (anchor != nullptr) {
            frame.anchor = std::string(tokenText(anchor));
        }
        stack_.push_back(std::move(frame));
        return {};
    }

    QString close(fy_event* event) {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (!frame.anchor.empty()) {
            remember(frame.anchor, frame.value);
        }
        return put(std::move(frame.value), event);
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

    QString scalar(fy_event* event) {
        fy_token* token = event->scalar.value;
        const fy_scalar_style style = fy_token_scalar_style(token);
        std::optional<std::string> ownText;
        if (style == FYSS_SINGLE_QUOTED || style == FYSS_LITERAL || style == FYSS_FOLDED) {
            const std::optional<string_view> source = sourceOf(token);
            if (!source) {
                return QStringLiteral("a text%1 cannot be read").arg(where(event));
            }
            if (style == FYSS_SINGLE_QUOTED) {
                ownText = YamlScalarText::singleQuoted(*source);
            } else {
                ownText = YamlScalarText::block(style == FYSS_LITERAL, headerLineBefore(*source),
                                                *source);
            }
        }
        const string_view text = ownText ? string_view(*ownText) : tokenText(token);
        const bool plain = style == FYSS_PLAIN;
        const string_view tag =
            event->scalar.tag != nullptr ? tokenText(event->scalar.tag) : string_view();
        Value value;
        if (const QString error = resolve(text, plain, tag, event, value); !error.isEmpty()) {
            return error;
        }
        if (event->scalar.anchor != nullptr) {
            remember(std::string(tokenText(event->scalar.anchor)), value);
        }
        return put(std::move(value), event);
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
        return put(found->second.value, event);
    }

    void remember(const std::string& name, const Value& value) {
        anchors_[name] = Anchored{value, countNodes(value)};
    }

    QString put(Value value, fy_event* event) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return {};
        }
        Frame& top = stack_.back();
        if (top.value.size() >= kMaxEntries) {
            return QStringLiteral("a %1 holds more than %2 entries%3")
                .arg(top.value.is_array() ? QStringLiteral("list") : QStringLiteral("map"))
                .arg(kMaxEntries)
                .arg(where(event));
        }
        if (top.value.is_array()) {
            top.value.push_back(std::move(value));
            return {};
        }
        if (!top.hasKey) {
            if (!value.is_string()) {
                return QStringLiteral("the map key %1%2 is not a text")
                    .arg(qs(jsonText(value)), where(event));
            }
            top.key = std::move(value.get_ref<std::string&>());
            top.hasKey = true;
            return {};
        }
        top.hasKey = false;
        auto& entries = top.value.get_ref<Value::object_t&>();
        const auto [entry, added] = entries.emplace(std::move(top.key), std::move(value));
        if (!added) {
            return QStringLiteral("the map key '%1' appears twice%2")
                .arg(qs(entry->first), where(event));
        }
        return {};
    }

    static QString resolve(string_view text, bool plain, string_view tag, fy_event* event,
                           Value& out) {
        static constexpr string_view kCore = "tag:yaml.org,2002:";
        if (tag.empty() && !plain) {
            out = std::string(text);
            return {};
        }
        string_view kind;
        if (tag.empty()) {
            kind = "plain";
        } else if (tag.substr(0, kCore.size()) == kCore) {
            kind = tag.substr(kCore.size());
        } else {
            out = std::string(text);  // "!" and tags of other schemas keep the text
            return {};
        }
        const bool any = kind == "plain";
        if (kind == "str") {
            out = std::string(text);
            return {};
        }
        if (kind == "null" || (any && isNullWord(text))) {
            out = nullptr;
            return {};
        }
        if (kind == "bool" || any) {
            if (const auto flag = boolWord(text)) {
                out = *flag;
                return {};
            }
        }
        if (kind == "int" || any) {
            if (isDecimalInt(text) || isOctalInt(text) || isHexInt(text)) {
                if (auto integer = toInteger(text)) {
                    out = std::move(*integer);
                    return {};
                }
            }
        }
        if (kind == "float" || any) {
            if (isNonFiniteWord(text)) {
                return QStringLiteral("the number %1%2 is not finite").arg(qs(text), where(event));
            }
            if (isFiniteFloat(text)) {
                if (const auto real = toDouble(text)) {
                    out = *real;
                    return {};
                }
                return QStringLiteral("the number %1%2 is out of range")
                    .arg(qs(text), where(event));
            }
        }
        if (any) {
            out = std::string(text);
            return {};
        }
        if (kind == "bool" || kind == "int" || kind == "float") {
            return QStringLiteral("'%1'%2 is not a valid !!%3")
                .arg(qs(text), where(event), qs(kind));
        }
        out = std::string(text);  // other core tags (!!binary, !!timestamp, ...) keep the text
        return {};
    }

    struct Anchored {
        Value value;
        size_t nodes = 0;
    };

    std::vector<Frame> stack_;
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

// libfyaml frees a key twice when, inside an explicit key ("? "), a value
// indicator is followed by a tab and then by an indicator ("? a :\t|"); its
// parser is broken from then on. The check is lexical, so it may also refuse
// such a shape inside a text, but only in a document that has a "? " too.
// Returns the byte of the value indicator.
std::optional<size_t> tabBeforeIndicatorNearExplicitKey(string_view text) {
    bool mayHaveExplicitKey = false;
    for (size_t i = 0; i < text.size() && !mayHaveExplicitKey; ++i) {
        mayHaveExplicitKey =
            text[i] == '?' && (i + 1 == text.size() || isBlankOrBreak(text[i + 1]));
    }
    if (!mayHaveExplicitKey) {
        return std::nullopt;
    }
    for (size_t colon = text.find(':'); colon != string_view::npos;
         colon = text.find(':', colon + 1)) {
        size_t next = colon + 1;
        bool tab = false;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
            tab = tab || text[next] == '\t';
            ++next;
        }
        if (!tab || next == text.size()) {
            continue;
        }
        const char indicator = text[next];
        const bool blockEntry =
            indicator == '-' && (next + 1 == text.size() || isBlankOrBreak(text[next + 1]));
        if (blockEntry || indicator == '|' || indicator == '>' || indicator == '?' ||
            indicator == ':') {
            return colon;
        }
    }
    return std::nullopt;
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
    // libfyaml loops for ever on a directive with bytes that are no UTF-8
    // ("%\xff"), so such text never reaches it.
    if (!QByteArrayView(utf8.data(), qsizetype(utf8.size())).isValidUtf8()) {
        return Result<Value>::failure(QStringLiteral("the text is not UTF-8"));
    }
    // YAML allows no control characters but tab and line breaks, and libfyaml
    // can fail on them at the very end, when it frees its parser (a NUL after
    // a tab in an explicit key writes through a null pointer).
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            return Result<Value>::failure(
                QStringLiteral("the text holds the control character U+%1 at byte %2")
                    .arg(byte, 4, 16, QLatin1Char('0'))
                    .arg(i));
        }
    }
    if (const auto colon = tabBeforeIndicatorNearExplicitKey(utf8)) {
        return Result<Value>::failure(
            QStringLiteral("the text holds an explicit key and, at byte %1, a tab between a "
                           "value indicator and an indicator, which the YAML reader cannot "
                           "read safely")
                .arg(*colon));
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
    if (text.trimmed().isEmpty()) {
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
