#pragma once
// Lets GoogleTest print a QString in its failure messages as quoted text
// instead of as bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
