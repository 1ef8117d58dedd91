#pragma once
// A command's end with an exit status and the text for standard error.

#include <QString>

struct CliFailure {
    int code = 1;
    QString text;
};
