#pragma once
// How participation codes and the code field's text appear in the log: never
// the code itself, only its length.

#include <QString>

#include <optional>

inline QString redactedCode(const std::optional<QString>& code) {
    if (!code) {
        return QStringLiteral("null");
    }
    return QStringLiteral("[redacted, %1 characters]").arg(code->size());
}
