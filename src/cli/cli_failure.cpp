/*
 * Throws the CliFailure that ends a command; server answers get ErrorMessage's text.
 */
#include "cli/cli_failure.h"

#include "core/objects/error_message.h"

#include <utility>

void failWith(int code, const QString& text) {
    throw CliFailure{code, text};
}

void failWith(ServerResponse response) {
    failWith(CliStatus::kFailed, ErrorMessage(std::move(response)).text);
}
