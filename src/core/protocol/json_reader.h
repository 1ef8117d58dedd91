#pragma once
// Reads JSON documents of servers (the verification status documents) into
// Values. Nesting far beyond any document is refused while it is read: the
// walks over a Value (writing it out, copying it) recurse and would run out
// of stack on it.

#include "core/protocol/value.h"
#include "core/utils/result.h"

#include <QByteArray>

class JsonReader {
public:
    static constexpr int kMaxDepth = 1000;

    // The document of `utf8`; fails on text that is not JSON and on nesting
    // deeper than kMaxDepth.
    [[nodiscard]] static Result<Value> read(const QByteArray& utf8);
};
