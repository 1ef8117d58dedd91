#pragma once
// Reads a password without showing it: from the terminal with echo off, or
// as one line of standard input. Never from the command line or environment.

#include "core/utils/secret_bytes.h"

#include <QString>

#include <optional>

namespace PasswordPrompt {

// Whether standard input is a terminal.
[[nodiscard]] bool stdinIsTerminal();
// One line of standard input without its line end; none at the end of input.
[[nodiscard]] std::optional<PwdBytes> readLine();
// Shows `prompt` on standard error and reads a line with echo switched off;
// none when standard input is no terminal.
[[nodiscard]] std::optional<PwdBytes> readHidden(const QString& prompt);
// A visible answer to a question on the terminal (yes/no prompts).
[[nodiscard]] std::optional<QString> readVisible(const QString& prompt);

}  // namespace PasswordPrompt
