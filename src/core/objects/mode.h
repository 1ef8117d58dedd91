#pragma once
// The role of an account: one per redeemed participation code (event), or the
// profile's own identity (wallet). The profile text writes it as "Mode.<name>".

#include <QString>

enum class Mode { event, wallet };

[[nodiscard]] inline QString modeToText(Mode mode) {
    return mode == Mode::wallet ? QStringLiteral("Mode.wallet") : QStringLiteral("Mode.event");
}

// Anything that is not exactly a known mode's text reads as an event account:
// an unreadable mode must not turn an event record into a second profile identity.
[[nodiscard]] inline Mode modeFromText(const QString& text) {
    return text == QStringLiteral("Mode.wallet") ? Mode::wallet : Mode::event;
}
