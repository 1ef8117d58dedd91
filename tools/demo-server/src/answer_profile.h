#pragma once
// How the demo server words its answers. `full` answers as this project's
// client was first built against: every optional key, the writer's own YAML
// form. `strict` answers like a second, independent server: only what a
// client is owed and needs, and every free choice taken the other way (other
// YAML styles, key orders, date forms, lists without what may be fetched
// later). The README of the demo server lists each choice.

#include <QString>

#include <optional>

enum class AnswerProfile { full, strict };

[[nodiscard]] inline std::optional<AnswerProfile> answerProfileFromName(const QString& name) {
    if (name == u"full") {
        return AnswerProfile::full;
    }
    if (name == u"strict") {
        return AnswerProfile::strict;
    }
    return std::nullopt;
}

[[nodiscard]] inline QString answerProfileName(AnswerProfile profile) {
    return profile == AnswerProfile::strict ? QStringLiteral("strict") : QStringLiteral("full");
}
