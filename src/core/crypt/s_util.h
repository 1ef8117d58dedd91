#pragma once
// Random identifiers of the program (answer ids, initial controller ids).

#include <QString>

class SUtil {
public:
    // A version 4 UUID from the secure random source: lowercase, 8-4-4-4-12.
    [[nodiscard]] static QString createUuid();
};
