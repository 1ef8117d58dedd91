#include "core/protocol/yaml_scalar_text.h"

#include <algorithm>
#include <vector>

namespace {

using std::string_view;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

struct Line {
    string_view text;
    bool broken = false;  // ends in a line break (the last line of a text may not)
};

// Lines split at "\n", "\r\n" and "\r"; the last one, after the last
// break, may be empty.
std::vector<Line> splitLines(string_view source) {
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n' || source[i] == '\r') {
            lines.push_back({source.substr(start, i - start), true});
            if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    lines.push_back({source.substr(start), false});
    return lines;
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
    std::vector<Line> lines = splitLines(source);
    std::string folded;
    size_t emptyLines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        string_view line = lines[i].text;
        const bool first = i == 0;
        const bool last = i + 1 == lines.size();
        if (!first) {
            while (!line.empty() && isBlank(line.front())) {
                line.remove_prefix(1);
            }
        }
        if (!last) {
            while (!line.empty() && isBlank(line.back())) {
                line.remove_suffix(1);
            }
        }
        if (!first && !last && line.empty()) {
            ++emptyLines;
            continue;
        }
        if (!first) {
            folded.append(emptyLines == 0 ? size_t(1) : emptyLines, emptyLines == 0 ? ' ' : '\n');
            emptyLines = 0;
        }
        folded.append(line);
    }

    std::string text;
    text.reserve(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) {
        text.push_back(folded[i]);
        if (folded[i] == '\'' && i + 1 < folded.size() && folded[i + 1] == '\'') {
            ++i;
        }
    }
    return text;
}

std::optional<std::string> block(bool literal, string_view header, string_view content) {
    const std::optional<BlockHeader> parsed = blockHeader(header, literal ? '|' : '>');
    if (!parsed || parsed->indentationGiven) {
        return std::nullopt;
    }
    const std::vector<Line> lines = splitLines(content);

    // The indentation is that of the first line with more than blanks.
    size_t indent = 0;
    for (const Line& line : lines) {
        const size_t text = line.text.find_first_not_of(' ');
        if (text != string_view::npos) {
            indent = text;
            break;
        }
        indent = std::max(indent, line.text.size());
    }
    // The last line with content: text, or more blanks than the indentation.
    std::optional<size_t> last;
    for (size_t i = lines.size(); i-- > 0;) {
        if (lines[i].text.size() > indent) {
            last = i;
            break;
        }
    }

    std::string text;
    if (last) {
        size_t emptyLines = 0;
        bool started = false;
        bool previousMoreIndented = false;
        for (size_t i = 0; i <= *last; ++i) {
            const string_view line =
                lines[i].text.size() > indent ? lines[i].text.substr(indent) : string_view();
            if (literal) {
                if (i > 0) {
                    text.push_back('\n');
                }
                text.append(line);
                continue;
            }
            if (line.empty()) {
                ++emptyLines;
                continue;
            }
            // Lines of folded text join with a blank; an empty line between
            // them is a line break, and lines indented further keep theirs.
            const bool moreIndented = isBlank(line.front());
            if (!started) {
                text.append(emptyLines, '\n');
            } else if (!previousMoreIndented && !moreIndented) {
                text.append(emptyLines == 0 ? size_t(1) : emptyLines, emptyLines == 0 ? ' ' : '\n');
            } else {
                text.append(emptyLines + 1, '\n');
            }
            text.append(line);
            started = true;
            previousMoreIndented = moreIndented;
            emptyLines = 0;
        }
    }

    const size_t firstTrailing = last ? *last + 1 : 0;
    const bool contentBroken = last && lines[*last].broken;
    switch (parsed->chomping) {
        case '-':
            break;
        case '+':
            if (contentBroken) {
                text.push_back('\n');
            }
            for (size_t i = firstTrailing; i < lines.size(); ++i) {
                if (lines[i].broken) {
                    text.push_back('\n');
                }
            }
            break;
        default:
            // Like the library, a text that ends at the end of the input
            // without a line break gets one too.
            if (last) {
                text.push_back('\n');
            }
            break;
    }
    return text;
}

}  // namespace YamlScalarText
