#pragma once
// Looking through YAML texts eight bytes at a time: most of a text is
// printable ASCII in which the reader's checks find nothing to stop at.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace YamlByteScan {

using Word = uint64_t;

constexpr Word kEachByte = 0x0101010101010101;
constexpr Word kHighBits = 0x8080808080808080;

inline Word wordAt(const char* bytes) {
    Word word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bit of each byte of `word` that is `c`, and of no other.
constexpr Word bytesEqual(Word word, char c) {
    const Word x = word ^ (kEachByte * uint8_t(c));
    return ~(((x & ~kHighBits) + ~kHighBits) | x | ~kHighBits);
}

// The high bit of each byte of `word` below `limit` (at most 0x80), and of no
// other, for a word without bytes beyond ASCII.
constexpr Word asciiBytesBelow(Word word, uint8_t limit) {
    return ~(word + kEachByte * uint8_t(0x80 - limit)) & kHighBits;
}

// Where the first `a`, `b` or `c` in `text` from `from` on stands; npos when none does.
inline size_t findAnyOf(std::string_view text, size_t from, char a, char b, char c) {
    const auto found = [&](Word word) {
        return (bytesEqual(word, a) | bytesEqual(word, b) | bytesEqual(word, c)) != 0;
    };
    size_t i = from;
    while (i + sizeof(Word) <= text.size() && !found(wordAt(text.data() + i))) {
        i += sizeof(Word);
    }
    // Less than a word left: the last word, which overlaps words already
    // looked at, tells whether the rest holds one.
    if (i + sizeof(Word) > text.size() && text.size() - from >= sizeof(Word) &&
        !found(wordAt(text.data() + text.size() - sizeof(Word)))) {
        return std::string_view::npos;
    }
    for (; i < text.size(); ++i) {
        if (text[i] == a || text[i] == b || text[i] == c) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace YamlByteScan
