#pragma once
// A command's end with an exit status and the text for standard error.

#include "core/protocol/server_response.h"

#include <QString>

// The exit statuses of trelvo-cli.
namespace CliStatus {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kNoProfile = 3;
}  // namespace CliStatus

struct CliFailure {
    int code = CliStatus::kFailed;
    QString text;
};

// End the running command by throwing a CliFailure.
[[noreturn]] void failWith(int code, const QString& text);
// With the error bar's text of a failed answer and status 1.
[[noreturn]] void failWith(ServerResponse response);
