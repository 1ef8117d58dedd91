#pragma once
// YAML as a second server's library might write it, for the strict answer
// profile: keys in reverse order, nested blocks four spaces deeper,
// sequences of maps level with their key, flow collections for short maps
// and lists of scalars, texts plain, single- or double-quoted or as literal
// blocks in turn, truth values and nulls in their other spellings, and a
// comment now and then. Every text reads back as the same text.

#include "core/protocol/value.h"

#include <QString>

class StrictYaml {
public:
    // The map as one YAML document; with `marker` it begins with "---".
    [[nodiscard]] static QString write(const Value& map, bool marker = false);
};
