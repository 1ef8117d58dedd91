#pragma once
// What every fuzz program shares: a quiet log and the input as text.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Sends the program's log nowhere; a log line per input would be most of the work.
void silenceLog();

// The input read as UTF-8, as the program reads texts from a server or a file.
[[nodiscard]] QString textOf(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
