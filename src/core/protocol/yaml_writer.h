#pragma once
// Writes a message map as the YAML text of the message envelope and of the
// profile text. The form is fixed byte for byte: signatures are made over it.

#include "core/protocol/value.h"

#include <QString>

#include <string>

class YamlWriter {
public:
    // The text of `map`: one "Key: value" line per entry, nested maps and lists
    // indented by two spaces per level, no blank lines, one final line break.
    [[nodiscard]] static QString write(const Value& map);
    // The same text as UTF-8 bytes.
    [[nodiscard]] static std::string writeUtf8(const Value& map);

    // The plain form of a real: the shortest text that reads back as the same
    // number, with ".0" on whole numbers (2.0, 2.5, 1e+21), and the YAML words
    // .nan, .inf and -.inf for the non-finite ones.
    [[nodiscard]] static std::string formatReal(double value);

    // Whether a one-line text must be written in double quotes to read back as
    // the same text.
    [[nodiscard]] static bool needsQuoting(const std::string& text);
};
