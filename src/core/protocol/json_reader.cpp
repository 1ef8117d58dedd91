/*
 * Parses UTF-8 JSON into a Value without exceptions. A callback watches the depth while the parser
 * runs, and the outcome is then sorted into too deep, not JSON, or the document.
 */
#include "core/protocol/json_reader.h"

#include <QString>

Result<Value> JsonReader::read(const QByteArray& utf8) {
    bool tooDeep = false;
    // Everything from the first level too deep on is dropped unread, so the
    // document never holds it.
    const Value::parser_callback_t guard = [&tooDeep](int depth, Value::parse_event_t event,
                                                      Value&) {
        const bool opens = event == Value::parse_event_t::object_start ||
                           event == Value::parse_event_t::array_start;
        // The outermost container opens at depth 0, so depths 0 to 999 pass and the 1001st level
        // is refused.
        if (opens && depth >= kMaxDepth) {
            tooDeep = true;
        }
        return !tooDeep;
    };
    Value document = Value::parse(utf8.constData(), utf8.constData() + utf8.size(), guard, false);
    // Tested before is_discarded, because the callback's refusals can discard the whole document
    // too.
    if (tooDeep) {
        return Result<Value>::failure(
            QStringLiteral("the document nests deeper than %1 levels").arg(kMaxDepth));
    }
    if (document.is_discarded()) {
        return Result<Value>::failure(QStringLiteral("the text is not JSON"));
    }
    return document;
}
