#pragma once
// The symbols of the voting list and the results screen, drawn as vectors
// (like the common controls' icons) so that they look the same everywhere.

#include "core/objects/status_icon.h"

#include <QColor>
#include <QIcon>

class VotingSymbols {
public:
    // Material's green and red, used for approval and the voted mark.
    static constexpr QRgb green = 0xFF4CAF50;
    static constexpr QRgb red = 0xFFF44336;
    static constexpr QRgb grey = 0xFF9E9E9E;

    // A ballot going into a box.
    [[nodiscard]] static QIcon ballotBox(QColor color);
    // A calendar crossed out: nothing to vote on.
    [[nodiscard]] static QIcon calendarBlocked(QColor color);
    // A filled disc with a check cut out of it.
    [[nodiscard]] static QIcon checkCircle(QColor color);
    // A voting's status symbol, in its own colour.
    [[nodiscard]] static QIcon status(const StatusIcon& icon);
    // An outlined thumb, pointing up or down.
    [[nodiscard]] static QIcon thumb(QColor color, bool up);
};
