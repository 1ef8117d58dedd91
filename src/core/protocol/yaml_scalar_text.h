#pragma once
// Scalar values read from their YAML source rather than from the YAML
// library: libfyaml 0.7.12 loses a buffer while it builds the text of some
// single-quoted scalars (runs of doubled quotes) and some block scalars
// (trailing empty lines), so a hostile answer full of them would grow the
// memory with every answer. Both readers take the source the library
// reports for the scalar, which it has already checked to be valid YAML.

#include <optional>
#include <string>
#include <string_view>

namespace YamlScalarText {

// The value of a single-quoted scalar from its source between the quotes:
// "''" is a quote, and line breaks fold as in every flow scalar (one break is
// a blank, each further one a line break; blanks around breaks go).
[[nodiscard]] std::string singleQuoted(std::string_view source);

// The value of a literal (`literal` true, "|") or folded (">") block scalar.
// `header` is the line that carries the indicator, without its line break;
// `content` runs from the line after it to the end of its trailing empty
// lines. None when the header gives the indentation in digits or cannot be
// found: that indentation counts from the enclosing node, which only the
// library knows.
[[nodiscard]] std::optional<std::string> block(bool literal, std::string_view header,
                                               std::string_view content);

}  // namespace YamlScalarText
