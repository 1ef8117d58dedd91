#pragma once
// The short text a user types, pastes or scans to name a server, optionally
// an event on it, and optionally the participation code to redeem:
// SERVER, EVENT.SERVER, CODE@SERVER or CODE@EVENT.SERVER.

#include <QString>

class ShortCode {
public:
    ShortCode() = default;
    explicit ShortCode(const QString& text);

    // Lower case.
    QString serverCode;
    // "#" followed by the event part, case kept.
    QString eventCode;
    QString lotCode;
};
