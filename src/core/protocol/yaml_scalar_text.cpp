#include "core/protocol/yaml_scalar_text.h"

#include "core/protocol/yaml_byte_scan.h"

#include <algorithm>

namespace {

using std::string_view;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

struct Line {
    string_view text;
    bool broken = false;  // ends in a line break (the last line of a text does not)
};

// The line of `source` that starts at `pos`, which moves to the next one.
// Lines end at "\n", "\r\n" and "\r"; the last one, after the last break,
// may be empty.
Line nextLine(string_view source, size_t& pos) {
    const size_t start = pos;
    pos = std::min(YamlByteScan::findAnyOf(source, pos, '\n', '\r', '\n'), source.size());
    Line line{source.substr(start, pos - start), pos < source.size()};
    if (line.broken) {
        pos += source[pos] == '\r' && pos + 1 < source.size() && source[pos + 1] == '\n' ? 2 : 1;
    }
    return line;
}

// How a block scalar's header ends it: "-" strip, "+" keep, ' ' clip.
struct BlockHeader {
    char chomping = ' ';
    bool indentationGiven = false;
};

// The header of a block scalar: the first indicator in the line that stands
// at its start or after a blank and is followed only by the indentation and
// chomping indicators, blanks and a comment.
std::optional<BlockHeader> blockHeader(string_view line, char indicator) {
    for (size_t at = 0; at < line.size(); ++at) {
        if (line[at] != indicator || (at > 0 && !isBlank(line[at - 1]))) {
            continue;
        }
        BlockHeader header;
        size_t i = at + 1;
        bool valid = true;
        for (int k = 0; k < 2 && i < line.size() && !isBlank(line[i]); ++k, ++i) {
            const char c = line[i];
            if (c >= '1' && c <= '9' && !header.indentationGiven) {
                header.indentationGiven = true;
            } else if ((c == '-' || c == '+') && header.chomping == ' ') {
                header.chomping = c;
            } else {
                valid = false;
                break;
            }
        }
        if (!valid) {
            continue;
        }
        const size_t rest = line.find_first_not_of(" \t", i);
        if (rest == string_view::npos || (line[rest] == '#' && rest > i)) {
            return header;
        }
    }
    return std::nullopt;
}

}  // namespace

namespace YamlScalarText {

std::string singleQuoted(string_view source) {
    std::string text;
    text.reserve(source.size());
    size_t emptyLines = 0;
    size_t pos = 0;
    for (bool first = true;; first = false) {
        const Line line = nextLine(source, pos);
        string_view part = line.text;
        if (!first) {
            while (!part.empty() && isBlank(part.front())) {
                part.remove_prefix(1);
            }
        }
        if (line.broken) {
            while (!part.empty() && isBlank(part.back())) {
                part.remove_suffix(1);
            }
        }
        if (!first && line.broken && part.empty()) {
            ++emptyLines;
            continue;
        }
        if (!first) {
            text.append(emptyLines == 0 ? size_t(1) : emptyLines, emptyLines == 0 ? ' ' : '\n');
            emptyLines = 0;
        }
        // A doubled quote is one; the separator before a line keeps quotes
        // of two lines apart.
        for (size_t i = 0; i < part.size(); ++i) {
            text.push_back(part[i]);
            if (part[i] == '\'' && i + 1 < part.size() && part[i + 1] == '\'') {
                ++i;
            }
        }
        if (!line.broken) {
            return text;
        }
    }
}

std::optional<std::string> block(bool literal, string_view header, string_view content) {
    const std::optional<BlockHeader> parsed = blockHeader(header, literal ? '|' : '>');
    if (!parsed || parsed->indentationGiven) {
        return std::nullopt;
    }

    // The indentation is that of the first line with more than blanks.
    size_t indent = 0;
    for (size_t pos = 0; pos < content.size();) {
        const string_view line = nextLine(content, pos).text;
        const size_t text = line.find_first_not_of(' ');
        if (text != string_view::npos) {
            indent = text;
            break;
        }
        indent = std::max(indent, line.size());
    }

    // A line with content has text or more blanks than the indentation; the
    // lines after the last one are trailing and go by the chomping indicator.
    std::string text;
    text.reserve(content.size() + 1);
    bool hasContent = false;
    bool contentBroken = false;
    size_t contentEnd = 0;
    size_t trailingBreaks = 0;
    size_t emptyLines = 0;
    bool previousMoreIndented = false;
    size_t pos = 0;
    for (bool first = true;; first = false) {
        const Line line = nextLine(content, pos);
        const bool empty = line.text.size() <= indent;
        const string_view part = empty ? string_view() : line.text.substr(indent);
        if (literal) {
            // Every line but the first starts with a line break; trailing
            // lines are cut off again below.
            if (!first) {
                text.push_back('\n');
            }
            text.append(part);
        } else if (empty) {
            ++emptyLines;
        } else {
            // Lines of folded text join with a blank; an empty line between
            // them is a line break, and lines indented further keep theirs.
            const bool moreIndented = isBlank(part.front());
            if (!hasContent) {
                text.append(emptyLines, '\n');
            } else if (!previousMoreIndented && !moreIndented) {
                text.append(emptyLines == 0 ? size_t(1) : emptyLines, emptyLines == 0 ? ' ' : '\n');
            } else {
                text.append(emptyLines + 1, '\n');
            }
            text.append(part);
            previousMoreIndented = moreIndented;
            emptyLines = 0;
        }
        if (!empty) {
            hasContent = true;
            contentBroken = line.broken;
            contentEnd = text.size();
            trailingBreaks = 0;
        } else if (line.broken) {
            ++trailingBreaks;
        }
        if (!line.broken) {
            break;
        }
    }
    text.resize(contentEnd);

    switch (parsed->chomping) {
        case '-':
            break;
        case '+':
            text.append(size_t(contentBroken) + trailingBreaks, '\n');
            break;
        default:
            // Like the library, a text that ends at the end of the input
            // without a line break gets one too.
            if (hasContent) {
                text.push_back('\n');
            }
            break;
    }
    return text;
}

}  // namespace YamlScalarText
