#pragma once
// The dynamic value of message maps and parsed answers: none, flag, integer,
// real, text, list and insertion-ordered map (the order of the message lines).

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

using Value = nlohmann::ordered_json;

// The JSON text of a value. A text that is not valid UTF-8 (a YAML escape in
// an answer can make one) is written with U+FFFD instead of ending in an
// exception.
inline std::string jsonText(const Value& value, int indent = -1) {
    return value.dump(indent, ' ', false, Value::error_handler_t::replace);
}

// The text of a text value as QString; an empty string for any other kind.
inline QString toQString(const Value& value) {
    if (!value.is_string()) {
        return {};
    }
    const auto& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A text value from a QString.
inline Value toValue(const QString& text) {
    return Value(text.toStdString());
}
