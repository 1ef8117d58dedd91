#pragma once
// What a link handed to the program carries: the short code of a
// participation code, from a "trelvo://open?c=CODE@EVENT.SERVER" link or as
// the bare code.

#include "core/utils/result.h"

#include <QString>

struct UrlParams {
    QString shortCode;

    // "{shortCode: CODE}", for the log.
    [[nodiscard]] QString toString() const;

    // Reads a link: cut before an (encoded) "#/", the parameter "c" of its
    // query decoded twice ("+" as a blank the first time), else the whole
    // cut text. Fails for a text that is not ASCII.
    [[nodiscard]] static Result<UrlParams> fromString(const QString& text);
};
